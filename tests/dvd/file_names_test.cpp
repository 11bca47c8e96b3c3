// The names of an HD DVD title set's files, and their places among them.
#include "formats/dvd/file_names.h"

#include <gtest/gtest.h>

namespace ko::dvd {
namespace {

TEST(HdFileNames, EachNameOfASetHasItsPlaceInTheSetsOrder) {
  for (const uint32_t titleSet : {0U, 1U, 42U, kMaxHdTitleSets}) {
    std::optional<HdFilePlace> last;
    size_t names = 0;
    const FileSetFiles files = HdVideoFiles(titleSet);
    for (const FileGroup* group : files.groups()) {
      for (const std::u16string& name : group->names) {
        const std::optional<HdFilePlace> place = HdFilePlaceOf(name);
        ASSERT_TRUE(place.has_value()) << titleSet << " " << names;
        EXPECT_EQ(place->titleSet, titleSet);
        if (last) {
          EXPECT_LT(*last, *place) << titleSet << " " << names;
        }
        last = place;
        ++names;
      }
    }
    EXPECT_EQ(names, titleSet == 0 ? 101U : 200U);
  }
}

TEST(HdFileNames, OtherNamesHaveNoPlace) {
  for (const std::u16string_view name :
       {u"HV000T01.EVO", u"HV001T00.EVO", u"HV001M00.EVO", u"HV001I02.IFO", u"HV001M01.IFO", u"HV001T01.BUP",
        u"HV001T1.EVO", u"HV001T01.EVOB", u"HVX01T01.EVO", u"HV001X01.EVO", u"HV001T0A.EVO", u"HV001T01_EVO"}) {
    EXPECT_FALSE(HdFilePlaceOf(name).has_value()) << std::string(name.begin(), name.end());
  }
}

}  // namespace
}  // namespace ko::dvd
