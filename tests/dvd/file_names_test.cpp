// The names of the files of a DVD's, an HD DVD's and a DVD-Audio disc's title sets, and their places among them.
#include "formats/dvd/file_names.h"

#include <gtest/gtest.h>

namespace ko::dvd {
namespace {

std::vector<std::u16string> NamesOf(std::initializer_list<FileSetFiles> sets) {
  std::vector<std::u16string> names;
  for (const FileSetFiles& files : sets) {
    for (const FileGroup* group : files.groups()) names.insert(names.end(), group->names.begin(), group->names.end());
  }
  return names;
}

// Set 0 is the manager, or for DVD-Audio all three managers.
struct SetFiles {
  const char* name;
  std::vector<std::u16string> (*names)(uint32_t titleSet);
  std::optional<FilePlace> (*placeOf)(std::u16string_view name);
  std::vector<uint32_t> titleSets;
  std::vector<size_t> counts;  // of names in each of those sets
};

const SetFiles kSetFiles[] = {
    {"Video",
     [](uint32_t set) { return NamesOf({VideoFiles(set)}); },
     VideoFilePlaceOf,
     {0, 1, 42, kMaxTitleSets, 100, 12345},
     {3, 12, 12, 12, 12, 12}},
    {"HdVideo",
     [](uint32_t set) { return NamesOf({HdVideoFiles(set)}); },
     HdFilePlaceOf,
     {0, 1, 42, kMaxHdTitleSets},
     {101, 200, 200, 200}},
    {"Audio",
     [](uint32_t set) {
       return set == 0 ? NamesOf({SimpleAudioManagerFiles(), AudioManagerFiles(), AudioStillSetFiles()})
                       : NamesOf({AudioTitleSetFiles(set)});
     },
     AudioFilePlaceOf,
     {0, 1, 9, 42, 100},
     {7, 11, 11, 11, 11}},
};

TEST(SetFileNames, EachNameOfASetHasItsPlaceInTheSetsOrder) {
  for (const SetFiles& kind : kSetFiles) {
    for (size_t set = 0; set < kind.titleSets.size(); ++set) {
      const uint32_t titleSet = kind.titleSets[set];
      const std::vector<std::u16string> names = kind.names(titleSet);
      std::optional<FilePlace> last;
      for (size_t index = 0; index < names.size(); ++index) {
        const std::optional<FilePlace> place = kind.placeOf(names[index]);
        ASSERT_TRUE(place.has_value()) << kind.name << " " << titleSet << " " << index;
        EXPECT_EQ(place->titleSet, titleSet);
        if (last) {
          EXPECT_LT(*last, *place) << kind.name << " " << titleSet << " " << index;
        }
        last = place;
      }
      EXPECT_EQ(names.size(), kind.counts[set]) << kind.name << " " << titleSet;
    }
  }
}

TEST(SetFileNames, OtherNamesHaveNoPlace) {
  for (const std::u16string_view name :
       {u"HV000T01.EVO", u"HV001T00.EVO", u"HV001M00.EVO", u"HV001I02.IFO", u"HV001M01.IFO", u"HV001T01.BUP",
        u"HV001T1.EVO", u"HV001T01.EVOB", u"HVX01T01.EVO", u"HV001X01.EVO", u"HV001T0A.EVO", u"HV001T01_EVO"}) {
    EXPECT_FALSE(HdFilePlaceOf(name).has_value()) << std::string(name.begin(), name.end());
  }
  // A set's number is written with two digits at least, and with no zero in front of more; a title set's number is
  // not 0, and its information file and backup are its file 0.
  for (const std::u16string_view name :
       {u"VIDEO_TS.AOB", u"VIDEO_TS.IFO.", u"VIDEO_TS_IFO", u"VTS_1_0.IFO", u"VTS_001_0.IFO", u"VTS_00_0.IFO",
        u"VTS_01_1.IFO", u"VTS_01_2.BUP", u"VTS_01_0.AOB", u"VTS_01_10.VOB", u"VTS_01_A.VOB", u"VTS_0A_1.VOB",
        u"VTS_01-1.VOB", u"VTS_01_1_VOB", u"VTS_01_1.VOBS", u"VTS_4294967297_0.IFO", u"ATS_01_0.IFO"}) {
    EXPECT_FALSE(VideoFilePlaceOf(name).has_value()) << std::string(name.begin(), name.end());
  }
  for (const std::u16string_view name :
       {u"AUDIO_PP.VOB", u"AUDIO_PP.BUP", u"AUDIO_TS.AOB", u"AUDIO_SV.IFO.", u"ATS_01_0.AOB", u"ATS_01_1.VOB",
        u"ATS_01_1.IFO", u"ATS_00_1.AOB", u"ATS_1_1.AOB", u"VTS_01_1.AOB", u"VIDEO_TS.IFO"}) {
    EXPECT_FALSE(AudioFilePlaceOf(name).has_value()) << std::string(name.begin(), name.end());
  }
}

}  // namespace
}  // namespace ko::dvd
