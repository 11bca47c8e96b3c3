/*
 * Checks the lowest helpers against fixed results, each test with input of its own. Checksums meet
 * published values, dates go to a file time and back, and a reader and a linked list are driven
 * step by step. The inputs sit at edges such as an empty span or the end of a buffer.
 */
#include <gtest/gtest.h>

#include "base/byte_reader.h"
#include "base/crc16.h"
#include "base/endian.h"
#include "base/file_time.h"
#include "base/list.h"
#include "base/md5.h"
#include "platform/text.h"

namespace ko::test {
namespace {

TEST(Crc16, GivesThePublishedCheckValueHoweverTheBytesAreSplit) {
  const Bytes digits = TextBytes("123456789");
  // The first part's checksum seeds the second. Splits 0 and 9 also show that an empty part leaves
  // the seed alone.
  for (size_t split = 0; split <= digits.size(); ++split) {
    EXPECT_EQ(Crc16(digits.subspan(split), Crc16(digits.first(split))), 0x31C3) << split;
  }
}

TEST(Md5, GivesThePublishedDigestsOnBothSidesOfThePaddingLimit) {
  // Padding takes at least 9 bytes: 55 + 9 fills one 64-byte block, while 56 needs a second.
  const std::pair<size_t, std::string_view> cases[] = {{0, "d41d8cd98f00b204e9800998ecf8427e"},
                                                       {55, "ef1772b6dff9a122358552954ad0df65"},
                                                       {56, "3b0c8ac703f828b04c6c197006d17218"},
                                                       {64, "014842d480b571495a4a0363793f7367"},
                                                       {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"}};
  for (const auto& [length, expected] : cases) {
    std::string digest;
    for (const uint8_t byte : Md5Buffer(TextBytes(std::string(length, 'a')))) digest += Format("%02x", byte);
    EXPECT_EQ(digest, expected) << length;
  }
}

TEST(ByteReader, ReadsInEitherOrderAndStaysFailedPastTheEnd) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  ByteReader reader(bytes);
  EXPECT_EQ(reader.Read<Le16>(), 0x0201);
  EXPECT_EQ(reader.Read<Be24>(), 0x030405U);
  EXPECT_TRUE(reader.ok());
  // Only one byte is left, so the read gives 0 and fails the reader for good.
  EXPECT_EQ(reader.Read<Be16>(), 0);
  reader.Seek(0);
  EXPECT_FALSE(reader.ok());
  // Four bytes from this offset wrap round to 2, which would look like a place inside the array.
  EXPECT_FALSE(LoadAt<Le32>(bytes, UINT64_MAX - 1));
}

TEST(FileTime, ConvertsCalendarDatesAndRefusesThoseThatDoNotExist) {
  EXPECT_EQ(CsSystemTimeToFileTime({1970, 1, 1}), kUnixEpoch);
  for (const CalendarTime time : {CalendarTime{1601, 1, 1}, {2024, 2, 29, 23, 59, 59, 999}, {30827, 12, 31}}) {
    EXPECT_EQ(CsFileTimeToSystemTime(CsSystemTimeToFileTime(time).value()), time);
  }
  // Month 257 would pass for January if it were cut to a byte.
  for (const CalendarTime time : {CalendarTime{1600, 12, 31}, {2100, 2, 29}, {2024, 257, 1}, {2024, 1, 1, 24}}) {
    EXPECT_FALSE(CsSystemTimeToFileTime(time)) << time.year;
  }
  EXPECT_FALSE(CsFileTimeToSystemTime(kNoFileTime));
}

TEST(List, ElementsMoveWhenInsertedAgainAndLeaveWhenDestroyed) {
  struct Letter : ListLink<> {
    explicit Letter(char letter) : value(letter) {}
    char value;
  };
  List<Letter> list;
  const auto spelling = [&] {
    std::string text;
    for (const Letter& letter : list) text += letter.value;
    return text;
  };
  Letter a('a');
  Letter b('b');
  list.PushBack(a);
  list.PushBack(b);
  {
    Letter c('c');
    list.InsertBefore(&b, c);
    // c is linked already, so this must unlink it first instead of listing it twice.
    list.InsertAfter(&a, c);
    EXPECT_EQ(spelling(), "acb");
    list.PushFront(b);
    EXPECT_EQ(spelling(), "bac");
  }
  EXPECT_EQ(spelling(), "ba");
  EXPECT_EQ(list.Next(a), nullptr);
}

}  // namespace
}  // namespace ko::test
