// The description of a source lives in the record file; only its place stays in memory.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "support/results.h"
#include "support/temp_dir.h"
#include "volume/source_record.h"

namespace ko::test {
namespace {

TEST(SourceRecord, GivesBackExactlyWhatItTookAndReadsBackWhatItStored) {
  const TempDir dir;
  TempFile records;
  ASSERT_OK(records.AssignTempDirAndPrefix(dir.Host(), "CFN"));

  const std::vector<std::string> paths = {"", "/a", std::string(300, 'p'), "/some/folder/file.dat"};
  std::vector<std::unique_ptr<SourceRecord>> stored;
  for (size_t i = 0; i < paths.size(); ++i) {
    koObjectInfo info{};
    info.Attributes = static_cast<uint32_t>(i + 1);
    info.LastWriteTime = {.Low = static_cast<uint32_t>(i), .High = 7};
    stored.push_back(std::make_unique<SourceRecord>(records));
    ASSERT_OK(stored.back()->Store(HostPath(paths[i]), info));
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    koObjectInfo info{};
    HostPath path;
    ASSERT_OK(stored[i]->Load(info, &path));
    EXPECT_EQ(path.text(), paths[i]);
    EXPECT_EQ(info.Attributes, i + 1);
    EXPECT_EQ(info.LastWriteTime.Low, i);
  }

  // One from the middle leaves a hole that the next of its size fills; the last ones shorten the file to nothing.
  const uint32_t size = records.size();
  stored[2].reset();
  stored[2] = std::make_unique<SourceRecord>(records);
  ASSERT_OK(stored[2]->Store(HostPath(std::string(300, 'q')), koObjectInfo{}));
  EXPECT_EQ(records.size(), size);
  while (!stored.empty()) stored.pop_back();
  EXPECT_EQ(records.size(), 0U);
}

}  // namespace
}  // namespace ko::test
