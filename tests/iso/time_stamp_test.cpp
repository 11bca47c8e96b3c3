/*
 * Round-trips times through the long and short ISO 9660 forms, and checks which values end up
 * unset or adjusted.
 */
#include "support/message_log.h"
#include "test_volume.h"

namespace ko::test {
namespace {

TEST(IsoTimeStamp, RecordsLocalTimeUnderTheOffsetItWrites) {
  const struct {
    ZoneOffset offset;
    std::string_view digits;
    // 20 minutes become one quarter, so the clock moves by 15, to 03:19. 14 hours would be 56
    // quarters; -40 gives the same clock time a day earlier.
    int quarterHours;
  } cases[] = {
      {60, "2024010204040567", 4}, {-210, "2024010123340567", -14},       {14 * 60, "2024010117040567", -40},
      {20, "2024010203190567", 1}, {std::nullopt, "2024010203040567", 0},
  };
  for (const auto& [offset, digits, quarterHours] : cases) {
    const IsoTimeStamp stamp(kFileTime + 678 * kTicksPerMillisecond, offset);
    const IsoLongTime stored = stamp.StoreLong();
    EXPECT_EQ(AsText(AsBytes(stored.digits)), digits);
    EXPECT_EQ(stored.quarterHours, quarterHours);
    // 678 ms are cut to 67 hundredths; the short form keeps whole seconds.
    EXPECT_EQ(IsoTimeStamp::ParseLong(stored).time(), kFileTime + 670 * kTicksPerMillisecond);
    EXPECT_EQ(IsoTimeStamp::ParseShort(stamp.StoreShort()).time(), kFileTime);
  }
}

TEST(IsoTimeStamp, WhatCannotBeSaidIsLeftUnspecifiedSilently) {
  const MessageLog log;
  // The short form counts years from 1900 in one byte, so 2155 is its last.
  for (const FileTime time : {FileTime{0}, kNoFileTime, *CsSystemTimeToFileTime({2156, 6, 1})}) {
    EXPECT_TRUE(IsAllZero(AsBytes(IsoTimeStamp(time, -60).StoreShort())));
  }
  EXPECT_FALSE(IsoTimeStamp::ParseLong(IsoTimeStamp().StoreLong()).IsSet());
  EXPECT_FALSE(IsoTimeStamp::ParseShort({124, 2, 31}).IsSet());
  // Month and day 0 are raised to 1, hour 99 is lowered to 23.
  EXPECT_EQ(IsoTimeStamp::ParseShort({124, 0, 0, 99}).time(), CsSystemTimeToFileTime({2024, 1, 1, 23}));
  EXPECT_TRUE(log.empty()) << log.text();
}

}  // namespace
}  // namespace ko::test
