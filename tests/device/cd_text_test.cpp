/*
 * Turns albums into CD-Text packs and packs back into texts, checking both directions and what
 * each refuses. The fixture carries one path: group_ is encoded into packs_, and packs_ is decoded
 * into decoded_. Tests follow it whole, compare the packs byte for byte, or put packs of their own
 * in the middle. Encode and Decode leave their outcome in result_.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "base/bytes.h"
#include "support/cd_text_samples.h"
#include "support/message_log.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using Pack = std::array<uint8_t, KO_CDTEXT_PACK_SIZE>;

class CdText : public testing::Test {
 protected:
  KoResult Encode() {
    KoCdTextGetFromGroup(nullptr, &result_, group_.get(), packs_.get());
    return result_;
  }

  KoResult Decode() {
    KoCdTextGetFromPacks(nullptr, &result_, packs_.get(), decoded_.get());
    return result_;
  }

  // The length follows nData, so SetPacks has to set the count before it copies. Bytes behind the
  // last whole pack are left out.
  std::span<Pack> packs() { return {reinterpret_cast<Pack*>(packs_->Data), packs_->nData / sizeof(Pack)}; }

  void SetPacks(const std::vector<Pack>& given) {
    packs_->nData = static_cast<uint32_t>(given.size() * sizeof(Pack));
    std::ranges::copy(given, packs().begin());
  }

  MessageLog log_;
  KoResult result_ = KO_OK;
  std::unique_ptr<koCdTextGroup> group_ = TwoLanguageAlbum();
  std::unique_ptr<koCdTextGroup> decoded_ = NewStruct<koCdTextGroup>();
  std::unique_ptr<koCdTextPacks> packs_ = NewStruct<koCdTextPacks>();
};

// Turns a null entry into a visible word, so that the comparison sees contents instead of
// addresses and tells a missing text from an empty one.
std::vector<std::string> Texts(const char* const (&strings)[KO_CDTEXT_MAX_TRACK + 1]) {
  std::vector<std::string> texts;
  for (const char* text : strings) texts.emplace_back(text ? text : "(none)");
  return texts;
}

TEST_F(CdText, SurvivesEncodingAndDecodingInAnyOrderOfPacks) {
  ASSERT_EQ(Encode(), KO_OK);
  // Each pack arrives twice, first in reverse and then in order, so decoding has to go by the
  // sequence numbers and drop the duplicates.
  std::vector<Pack> shuffled(packs().rbegin(), packs().rend());
  shuffled.insert(shuffled.end(), packs().begin(), packs().end());
  SetPacks(shuffled);
  ASSERT_EQ(Decode(), KO_OK);

  ASSERT_EQ(decoded_->nBlocks, 2u);
  for (const int number : {0, 1}) {
    const koCdTextBlock& given = group_->Blocks[number];
    const koCdTextBlock& got = decoded_->Blocks[number];
    EXPECT_EQ(
        std::tie(got.Flags, got.FirstTrack, got.LastTrack, got.Language, got.CopyFlags, got.GenreCode),
        std::tie(given.Flags, given.FirstTrack, given.LastTrack, given.Language, given.CopyFlags, given.GenreCode));
    EXPECT_EQ(Texts(got.Title), Texts(given.Title));
    EXPECT_EQ(Texts(got.Performer), Texts(given.Performer));
    EXPECT_EQ(Texts(got.UpcIsrc), Texts(given.UpcIsrc));
    EXPECT_STREQ(got.DiscId, given.DiscId);
    EXPECT_STREQ(got.GenreText, given.GenreText);
    EXPECT_TRUE(EqualBytes(AsBytes(got.Toc), AsBytes(given.Toc)));
    EXPECT_TRUE(EqualBytes(AsBytes(got.TocTimes), AsBytes(given.TocTimes)));
    EXPECT_TRUE(EqualBytes(AsBytes(got.Toc2), AsBytes(given.Toc2)));
  }
  EXPECT_STREQ(decoded_->Blocks[0].GenreName, "World Music");
}

TEST_F(CdText, BuildsPacksByteForByte) {
  group_->nBlocks = 1;
  group_->Blocks[0] = {.Flags = KO_CDTEXT_TITLE | KO_CDTEXT_SIZE_INFO,
                       .FirstTrack = 1,
                       .LastTrack = 2,
                       .Language = kEnglishCode,
                       .Title = {"abcdefghijklmnopqrstuvwxy", nullptr, "C"}};
  ASSERT_EQ(Encode(), KO_OK);
  // A pack is 4 header bytes, 12 of payload and 2 of checksum. The 25 letters spill 'y' into a
  // third pack, whose fourth byte says 15 although 24 letters went before, as the position stops
  // there. The null title of track 1 becomes a lone zero before 'C'. The size packs count 3 title
  // packs and 3 of their own, then give 5 as the last sequence number and 9 as the language.
  const std::vector<Pack> expected = {
      Pack{0x80, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 0x40, 0x71},
      Pack{0x80, 0, 1, 12, 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 0xD9, 0x31},
      Pack{0x80, 0, 2, 15, 'y', 0, 0, 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0x2E, 0xEE},
      Pack{0x8F, 0, 3, 0, 0, 1, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0xCD, 0x81},
      Pack{0x8F, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 0, 0, 0, 0x8F, 0x5A},
      Pack{0x8F, 2, 5, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0x80}};
  EXPECT_EQ(std::vector(packs().begin(), packs().end()), expected);
}

TEST_F(CdText, RefusesGroupsThatPacksCannotHoldNamingTheCause) {
  // The text alone fills 254 packs, its terminator starts another and the size information takes
  // 3: at least 258, while a one-byte sequence number tells only 256 apart.
  const std::string longText(size_t{254} * KO_CDTEXT_PAYLOAD_SIZE, 'x');
  struct Case {
    std::function<void(koCdTextBlock&)> spoil;
    KoResult expected;
    std::string message;
  };
  const Case cases[] = {
      {[](koCdTextBlock& block) { block.Flags = KO_CDTEXT_TITLE; }, KO_ERR_BAD_PARAMETER,
       "\"koCdTextGroup::Blocks[1].Flags\" is bad: it lacks KO_CDTEXT_SIZE_INFO"},
      {[](koCdTextBlock& block) { block.LastTrack = 255; }, KO_ERR_BAD_PARAMETER, "koCdTextPacks::Data"},
      {[&](koCdTextBlock& block) { block.Title[0] = longText.c_str(); }, KO_ERR_BAD_PARAMETER, "koCdTextPacks::Data"},
      {[](koCdTextBlock& block) { block.Title[2] = reinterpret_cast<const char*>(16); }, KO_ERR_BAD_POINTER, ""},
  };
  for (const auto& [spoil, expected, message] : cases) {
    group_ = TwoLanguageAlbum();
    spoil(group_->Blocks[1]);
    log_.Clear();
    EXPECT_EQ(Encode(), expected) << message;
    EXPECT_NE(packs_->nData, 0u);
    EXPECT_TRUE(log_.Contains(message));
    if (message.find("Flags") != std::string::npos) {
      EXPECT_FALSE(log_.Contains("koCdTextPacks::Data"));
    }
  }

  // The group still holds the unreadable title of the last case, so the count must be refused
  // before that text is touched.
  group_->nBlocks = KO_CDTEXT_MAX_BLOCKS + 1;
  EXPECT_EQ(Encode(), KO_ERR_BAD_PARAMETER);
  EXPECT_TRUE(log_.Contains("koCdTextGroup::nBlocks"));
}

TEST_F(CdText, DecodesPacksWithoutSizeInformationAndPadsWhereOneIsLost) {
  // The upper half of the fourth byte is the block, the lower half the number of characters
  // already sent: 0x29 is block 2 with nine. "One and" has seven, so two spaces stand in for the
  // loss. The highest block number is 2, hence three blocks, the first of them all zero.
  SetPacks({{0x80, 0, 0, 0x20, 'D', 'i', 's', 'c', 0, 'O', 'n', 'e', ' ', 'a', 'n', 'd'},
            {0x80, 1, 2, 0x29, 'e', 'n', 'd'}});
  ASSERT_EQ(Decode(), KO_OK);
  ASSERT_EQ(decoded_->nBlocks, 3u);
  EXPECT_TRUE(IsAllZero(AsBytes(decoded_->Blocks[0])));
  EXPECT_STREQ(decoded_->Blocks[2].Title[0], "Disc");
  EXPECT_STREQ(decoded_->Blocks[2].Title[1], "One and  end");
  EXPECT_EQ(decoded_->Blocks[2].Title[2], nullptr);
}

TEST_F(CdText, TextsThatOverflowThePoolAreRefused) {
  std::vector<Pack> chains(KO_CDTEXT_MAX_PACKS);
  // No payload byte is zero, so no text ends by itself, and position 0 makes each pack claim to
  // start one.
  for (size_t i = 0; i < chains.size(); ++i) {
    chains[i].fill('x');
    std::ranges::copy(std::array<uint8_t, 4>{0x86, 0, static_cast<uint8_t>(i), 0}, chains[i].begin());
  }
  SetPacks(chains);
  EXPECT_EQ(Decode(), KO_ERR_BAD_PARAMETER);
}

TEST_F(CdText, RandomPacksGiveOnlyStringsInsideThePool) {
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    packs_->nData = static_cast<uint32_t>(CopyBytes(packs_->Data, RandomBytes(seed * 1090, seed)));
    for (Pack& pack : packs()) {
      pack[0] = 0x80 | (pack[0] & 0x0F);
      // Odd seeds turn about a fifth of the bytes into terminators, which gives many short texts;
      // even seeds keep the long runs.
      if (seed % 2)
        std::ranges::replace_if(
            std::span(pack).subspan(1), [](uint8_t byte) { return byte > 200; }, 0);
    }
    ASSERT_EQ(Decode(), KO_OK);
    for (const koCdTextBlock& block : decoded_->Blocks) {
      for (const char* text : block.Title) {
        // The strict comparison demands that the terminator lies inside the pool too.
        ASSERT_TRUE(!text || (text >= decoded_->TextPool && text + strlen(text) < std::end(decoded_->TextPool)));
      }
    }
    KoCdTextGetFromGroup(nullptr, &result_, decoded_.get(), packs_.get());
    ASSERT_THAT(result_, testing::AnyOf(KO_OK, KO_ERR_BAD_PARAMETER));
  }
}

TEST_F(CdText, NamesLanguages) {
  koCdTextLang language = {.StructLength = sizeof language};
  for (const auto& [code, name] : {std::pair<uint8_t, const char*>{0x09, "English"}, {0x7F, "Amharic"}, {0x30, ""}}) {
    ASSERT_TRUE(KoCdTextGetLanguageName(nullptr, nullptr, code, &language));
    EXPECT_EQ(language.Code, code);
    EXPECT_STREQ(language.Name, name);
  }
}

}  // namespace
}  // namespace ko::test
