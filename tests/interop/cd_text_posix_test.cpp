/*
 * Checks with libcdio's parser that the CD-Text packs the library builds from a sample album can
 * be understood by others. The group becomes packs, the packs are parsed, and single fields are
 * then compared in English and in German. A language has to be selected before its fields are
 * read.
 */
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <gtest/gtest.h>

#include "support/cd_text_samples.h"

namespace ko::test {
namespace {

TEST(CdTextInterop, LibcdioReadsOurPacks) {
  const auto packs = NewStruct<koCdTextPacks>();
  ASSERT_TRUE(KoCdTextGetFromGroup(nullptr, nullptr, TwoLanguageAlbum().get(), packs.get()));
  const std::unique_ptr<cdtext_t, void (*)(cdtext_t*)> text(cdtext_init(), cdtext_destroy);
  ASSERT_EQ(cdtext_data_init(text.get(), packs->Data, packs->nData), 0);

  ASSERT_TRUE(cdtext_select_language(text.get(), CDTEXT_LANGUAGE_ENGLISH));
  // Track 0 stands for the disc as a whole; 1 and up are its tracks.
  EXPECT_STREQ(cdtext_get_const(text.get(), CDTEXT_FIELD_TITLE, 0), "Songs from the northern sea coast, volume two");
  EXPECT_STREQ(cdtext_get_const(text.get(), CDTEXT_FIELD_PERFORMER, 5), "Ed");
  EXPECT_STREQ(cdtext_get_const(text.get(), CDTEXT_FIELD_DISCID, 0), "ORV-0001-2024-A");
  EXPECT_STREQ(cdtext_get_const(text.get(), CDTEXT_FIELD_UPC_EAN, 0), "4006381333931");
  EXPECT_STREQ(cdtext_get_const(text.get(), CDTEXT_FIELD_ISRC, 1), "DEORV2400001");
  EXPECT_EQ(cdtext_get_genre(text.get()), CDTEXT_GENRE_WORLD_MUSIC);
  EXPECT_EQ(cdtext_get_last_track(text.get()), 5);

  ASSERT_TRUE(cdtext_select_language(text.get(), CDTEXT_LANGUAGE_GERMAN));
  // Comes back as UTF-8, so the umlaut shows that the character set was converted too.
  EXPECT_STREQ(cdtext_get_const(text.get(), CDTEXT_FIELD_TITLE, 4), "Zwölf");
}

}  // namespace
}  // namespace ko::test
