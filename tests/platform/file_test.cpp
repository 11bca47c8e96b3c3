/*
 * Checks files and folder listings against a real temporary folder: a file is changed through File
 * or WriteWholeFile and then read back, partly by helpers that do not go through File. The
 * refusals matter as much as the successes, since a refused or failed write must leave the old
 * contents in place.
 */
#include "platform/file.h"

#include <gmock/gmock.h>

#include "support/results.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using testing::ElementsAre;
using testing::Field;

TEST(File, CreatingEmptiesALongerFileAndAReadStopsAtTheEnd) {
  const TempDir dir;
  dir.Write("日本", "a longer text");
  File file;
  ASSERT_OK(file.Create(dir.Host("日本")));
  ASSERT_OK(file.Write(TextBytes("abcd")));
  // Offset 1 and length 2, so "abcd" keeps its first and last byte. The expected text needs its
  // explicit length because of the zeros in it.
  ASSERT_OK(file.ZeroRange(1, 2));
  ByteVector buffer(10);
  size_t count = 0;
  ASSERT_OK(file.ReadAt(0, buffer, count));
  EXPECT_EQ(AsText(buffer).substr(0, count), std::string_view("a\0\0d", 4));
  EXPECT_EQ(file.Open(dir.Host("missing")), FileError::NotFound);
}

TEST(File, ASecondSoleWriterIsRefusedAndDestroysNothingWhileReadersAreWelcome) {
  const TempDir dir;
  File first;
  ASSERT_OK(first.Create(dir.Host("image"), FileAccess::SoleWriter));
  ASSERT_OK(first.Write(TextBytes("recorded")));
  File second;
  // Create empties a file, so the refusal has to come before that: the text is still there
  // afterwards.
  EXPECT_EQ(second.Create(dir.Host("image"), FileAccess::SoleWriter), FileError::AccessDenied);
  EXPECT_EQ(ReadFileText(dir / "image"), "recorded");
  ASSERT_OK(first.Close());
  EXPECT_OK(second.Open(dir.Host("image"), FileAccess::SoleWriter));
}

TEST(File, AWholeFileIsReplacedOnlyWhenAllOfItWasWritten) {
  const TempDir dir;
  dir.Write("project", "old");
  const auto replace = [&](FileError outcome) {
    // The write itself succeeds, and outcome then stands in for a later failure.
    return WriteWholeFile(dir.Host("project"),
                          [&](File& file) { return FirstFailure(file.Write(TextBytes("new")), outcome); });
  };
  EXPECT_EQ(replace(FileError::DiskFull), FileError::DiskFull);
  EXPECT_EQ(ReadFileText(dir / "project"), "old");
  EXPECT_OK(replace(FileError::Ok));
  EXPECT_EQ(ReadFileText(dir / "project"), "new");
  // No temporary file is left beside it, after the failure or the success.
  EXPECT_THAT(dir.List(), ElementsAre("project"));
}

TEST(Directory, IsListedInOrderWithItsDots) {
  const TempDir dir;
  dir.Write("b", "12345");
  dir.MakeDirectory("a");
  std::vector<HostFindData> entries;
  ASSERT_OK(DosDirList(dir.Host(), entries));
  const auto named = [](const char* name) { return Field(&HostFindData::name, name); };
  ASSERT_THAT(entries, ElementsAre(named("."), named(".."), named("a"), named("b")));
  EXPECT_TRUE(entries[2].IsDirectory());
  EXPECT_EQ(entries[3].size, 5U);

  HostFindData entry;
  ASSERT_OK(DosDirGetFileInformation(dir.Host("a/"), entry));
  EXPECT_EQ(entry.name, "a");
}

}  // namespace
}  // namespace ko::test
