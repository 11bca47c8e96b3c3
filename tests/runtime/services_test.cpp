/*
 * Exercises the services beneath the API one at a time: error mapping, path and wildcard handling,
 * slot memory, temporary files and the log file. Tests that touch the disk work in a TempDir, and
 * those that expect complaints collect them in a MessageLog. Several pair a misuse with a check
 * that the object, or a file nearby, is unharmed afterwards.
 */
#include <gmock/gmock.h>

#include "runtime/log_file.h"
#include "runtime/names.h"
#include "runtime/object_memory.h"
#include "runtime/temp_file.h"
#include "support/message_log.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

TEST(DeviceStatus, MapsToItsResult) {
  const MessageLog messages;
  const std::pair<uint32_t, uint32_t> cases[] = {{0x0F00, 0},   {0x0FFF, 8},   {0x0F05, 100},   {0x0F1C, 203},
                                                 {0x4FF00, 4},  {0x053A, 102}, {0x5BFF02, 603}, {0x010204, 101},
                                                 {0x0800, 210}, {0x0117, 100}, {0x030C, 206}};
  for (const auto& [status, result] : cases) EXPECT_EQ(Raw(FsMapError(DevStatus{status})), result) << status;
  // The statuses above must map silently. The one below counts as unknown and is both reported and
  // turned into Internal.
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(FsMapError(DevStatus{0x0F28}), ResultCode::Internal);
  EXPECT_TRUE(messages.Contains("Unknown error number detected in FsMapError()"));
}

TEST(VolumePath, IsNormalised) {
  // Empty and single-dot parts vanish, also at the start, while .. is kept. A trailing separator
  // survives after a name, but a lone one leaves nothing.
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {{uR"(\\.\dir\\sub\.\file)", uR"(dir\sub\file)"},
                                                                       {uR"(dir\.)", u"dir"},
                                                                       {uR"(dir\)", uR"(dir\)"},
                                                                       {uR"(..\.a)", uR"(..\.a)"},
                                                                       {u".", u""},
                                                                       {uR"(\)", u""}};
  // Shared by the cases, so each call must replace what the one before left.
  std::u16string normalized;
  for (const auto& [path, expected] : cases) {
    EXPECT_OK(NormalizePath(path, normalized));
    EXPECT_EQ(normalized, expected);
  }
  EXPECT_EQ(NormalizePath(std::u16string(1024, u'a'), normalized), ResultCode::PathTooLong);
}

TEST(Wildcards, MatchWithoutBacktrackingForEver) {
  // *BC needs a second try: the first BC in ABCBC is not at the end, so the star has to grow from
  // A to ABC.
  for (const auto* pattern : {u"A*", u"A?CBC", u"*", u"*BC", u"A*C**", u"?????"})
    EXPECT_TRUE(MatchWildcardW(u"ABCBC", pattern));
  for (const auto* pattern : {u"", u"a*", u"*B", u"ABCBC?", u"A*D*"}) EXPECT_FALSE(MatchWildcardW(u"ABCBC", pattern));
  // The b never occurs. A matcher that retries every star would go through a vast number of ways
  // to split the 255 letters before giving up.
  EXPECT_FALSE(MatchWildcardW(std::u16string(255, u'a'), u"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST(ObjectMemory, GivesDistinctAlignedSlotsAndReturnsEmptyBlocks) {
  ObjectMemoryPool pool;
  std::vector<uint64_t*> slots(5000);
  // 48 bytes are six words, each filled with the slot's index. Overlapping slots would overwrite
  // each other's first or last word, which the loop below compares.
  for (size_t i = 0; i < slots.size(); ++i) std::fill_n(slots[i] = static_cast<uint64_t*>(pool.AllocSlot(48)), 6, i);
  EXPECT_EQ(pool.blockCount(), 4U);
  for (size_t i = 0; i < slots.size(); ++i) {
    ASSERT_TRUE(slots[i][0] == i && slots[i][5] == i && reinterpret_cast<uintptr_t>(slots[i]) % 16 == 0) << i;
    pool.FreeSlot(slots[i]);
  }
  // One block is kept even when no slot is in use.
  EXPECT_EQ(pool.blockCount(), 1U);
}

TEST(ObjectMemory, ReportsASecondDeleteAndAForeignAddressAndStaysSound) {
  const MessageLog messages;
  ObjectMemoryPool pool;
  auto* slot = static_cast<char*>(pool.AllocSlot(40));
  uint64_t foreign = 0;
  // An address inside a slot, one on the stack, a proper free and a repeated one: three of the
  // four are reported.
  for (void* address : std::initializer_list<void*>{slot + 8, &foreign, slot, slot}) pool.FreeSlot(address);
  EXPECT_EQ(messages.messages().size(), 3U);
  // Had the second delete put the slot on the free list twice, both calls would return the same
  // address.
  EXPECT_NE(pool.AllocSlot(40), pool.AllocSlot(40));
}

TEST(TempFile, KeepsRecordsFarBeyondItsCacheAndLeavesNothingBehind) {
  const TempDir dir;
  {
    TempFile file;
    ASSERT_OK(file.AssignTempDirAndPrefix(dir.Host(), "ZUMO"));
    const ByteVector all = RandomBytes(10'000'000);
    // The file grows by 5,000 bytes a record, so 2,000 records end exactly at the 10,000,000 bytes
    // of the data and subspan stays in range.
    for (uint32_t offset = 0; file.size() < all.size();) {
      ASSERT_OK(file.AllocVariableRecord(5000, offset));
      ASSERT_OK(file.WriteVariableRecord(offset, Bytes(all).subspan(offset, 5000)));
    }
    // A file already in use refuses a new folder and prefix.
    EXPECT_EQ(file.AssignTempDirAndPrefix(dir.Host(), ""), ResultCode::Busy);
    ASSERT_OK(file.CreateCopyOfFile(dir.Host("copy")));
    EXPECT_TRUE(ReadFileBytes(dir / "copy") == all);
  }
  // The inner block has destroyed the TempFile, so just the copy may remain.
  EXPECT_THAT(dir.List(), testing::ElementsAre("copy"));
}

TEST(TempFile, ARecordGivenBackIsAllocatedAgainAsZeros) {
  const TempDir dir;
  TempFile file;
  ASSERT_OK(file.AssignTempDirAndPrefix(dir.Host(), "IFN"));
  uint32_t first = 0;
  uint32_t last = 0;
  ASSERT_OK(file.AllocVariableRecord(128, first));
  ASSERT_OK(file.AllocVariableRecord(128, last));
  ASSERT_OK(file.WriteVariableRecord(first, TextBytes("a name")));
  ASSERT_OK(file.WriteVariableRecord(last, TextBytes("another name")));
  ASSERT_OK(file.FreeVariableRecord(first, 128));
  ASSERT_OK(file.FreeVariableRecord(last, 128));

  // The last shortens the file; the one before it is taken again by records of its size or less.
  EXPECT_EQ(file.size(), last);
  uint32_t again = 0;
  // Takes 100 of the 128 free bytes and leaves 28. The next 100 do not fit there and go to the
  // end, and the 28 after that fill the gap exactly.
  ASSERT_OK(file.AllocVariableRecord(100, again));
  EXPECT_EQ(again, first);
  ASSERT_OK(file.AllocVariableRecord(100, again));
  EXPECT_EQ(again, last);
  ASSERT_OK(file.AllocVariableRecord(28, again));
  EXPECT_EQ(again, first + 100);
  // Filled with ones so that the zeros must come from the file. The 228 bytes are the first 128
  // and the 100 after them, where both names once stood.
  ByteVector record(256, 1);
  ASSERT_OK(file.ReadVariableRecord(first, MutableBytes(record).first(228)));
  EXPECT_TRUE(IsAllZero(Bytes(record).first(228)));
}

TEST(TempFile, MisuseIsReportedAndHarmsNoOtherFile) {
  const MessageLog messages;
  const TempDir dir;
  dir.Write("precious", "kept");
  TempFile file;
  // No folder was assigned, so there is nothing to copy. The request must fail before the target
  // is opened, or its content would be lost.
  EXPECT_EQ(file.CreateCopyOfFile(dir.Host("precious")), ResultCode::Internal);
  EXPECT_TRUE(messages.Contains("Bad request in TempFile::CreateCopyOfFile()"));
  EXPECT_EQ(ReadFileText(dir / "precious"), "kept");
  EXPECT_EQ(file.AssignTempDirAndPrefix(dir.Host("missing"), ""), ResultCode::DiskFull);
}

TEST(LogFile, StartsWithOneMarkAndCutsLongTextsBetweenCharacters) {
  const TempDir dir;
  // A log that does not exist has no encoding yet, which differs from one that is not in UTF-8.
  EXPECT_FALSE(IsLogInUtf8(dir.Host("log")).has_value());
  WriteLogLine(dir.Host("log"), true, MsgSeverity::Warning, u"two\nlines");
  WriteLogLine(dir.Host("log"), true, MsgSeverity{7}, std::u16string(4000, u'a') + std::u16string(100, u'€'));
  EXPECT_EQ(IsLogInUtf8(dir.Host("log")), true);

  const std::string log = ReadFileText(dir / "log");
  EXPECT_THAT(log, testing::StartsWith("\xEF\xBB\xBF##WARNING: ('runtime_tests"));
  EXPECT_THAT(log, HasSubstr(")\r\ntwo\r\nlines\r\n##Unknown Code: ("));
  // 4,000 letters and 31 euro signs of 3 bytes make 4,093 bytes. A 32nd sign would make 4,096, so
  // the text ends before it and not inside it.
  EXPECT_THAT(log, EndsWith(ConvertUtf16ToUtf8(std::u16string(4000, u'a') + std::u16string(31, u'€') + u"\r\n")));
}

}  // namespace
}  // namespace ko::test
