// CD-Text as a host would fill it in.
#pragma once

#include <kodeon/cdtext.h>

#include <memory>

namespace ko::test {

// A zeroed structure that is too large for the stack, with its length set.
template <class T>
std::unique_ptr<T> NewStruct() {
  auto structure = std::make_unique<T>();
  structure->StructLength = sizeof(T);
  return structure;
}

inline constexpr uint8_t kGermanCode = 0x08;
inline constexpr uint8_t kEnglishCode = 0x09;
inline constexpr uint8_t kWorldMusicCode = 28;

// Five tracks, in English with every kind of pack and in German with titles only.
inline std::unique_ptr<koCdTextGroup> TwoLanguageAlbum() {
  auto group = NewStruct<koCdTextGroup>();
  group->nBlocks = 2;
  group->Blocks[0] = {
      .Flags = KO_CDTEXT_TITLE | KO_CDTEXT_PERFORMER | KO_CDTEXT_DISC_ID | KO_CDTEXT_GENRE | KO_CDTEXT_TOC |
               KO_CDTEXT_TOC2 | KO_CDTEXT_UPC_ISRC | KO_CDTEXT_SIZE_INFO,
      .FirstTrack = 1,
      .LastTrack = 5,
      .Language = kEnglishCode,
      .Title = {"Songs from the northern sea coast, volume two", "Tide", "Eleven char", "", "Twelve chars", "Ebb"},
      .Performer = {"The Harbour Choir", "Ann", "Bo", "Cy", "Di", "Ed"},
      .DiscId = "ORV-0001-2024-A",
      .GenreText = "Shanties and ballads",
      .UpcIsrc = {"4006381333931", "DEORV2400001", "", "", "", "DEORV2400005"},
      .GenreCode = kWorldMusicCode,
      .Toc = {.FirstTrack = 1, .LastTrack = 5, .LeadOut = {20, 1, 74}},
      .TocTimes = {{0, 2, 0}, {4, 0, 1}, {8, 0, 2}, {12, 0, 3}, {16, 0, 4}},
      .Toc2 = {{{0, 2, 7}, 1}, {{1, 2, 9}, 4}},
  };
  group->Blocks[1] = {
      .Flags = KO_CDTEXT_TITLE | KO_CDTEXT_SIZE_INFO,
      .FirstTrack = 1,
      .LastTrack = 5,
      .Language = kGermanCode,
      .CopyFlags = 3,
      .Title = {"Lieder von der K\xFCste", "Flut", "Elf", "Drei", "Zw\xF6lf", "Ebbe"},
  };
  return group;
}

}  // namespace ko::test
