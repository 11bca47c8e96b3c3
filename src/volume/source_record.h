// Where the bytes of a file come from. A volume may hold very many files, so the description lives in the volume's
// temporary record file and only its place stays in memory.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>

#include "base/result.h"
#include "platform/file.h"
#include "runtime/temp_file.h"

namespace ko {

// A host file as the volume sees it: FileAttributes::Offline marks one that may become unreadable.
koObjectInfo DescribeSource(const FileInformation& source);

// The record keeps the length of its path, so that this keeps no more than the record's place and file.
class SourceRecord {
 public:
  explicit SourceRecord(TempFile& records) : records_(records.number()) {}
  SourceRecord(const SourceRecord&) = delete;
  SourceRecord& operator=(const SourceRecord&) = delete;
  ~SourceRecord();

  bool IsStored() const { return offset_ != TempFile::kNoRecord; }

  // Once. Keeps the path, which may be empty, and the attributes and times of `info`.
  ResultCode Store(const HostPath& path, const koObjectInfo& info);
  // Sets the attributes and times of `info`, and `path` unless that is null.
  ResultCode Load(koObjectInfo& info, HostPath* path) const;

 private:
  TempFile& records() const { return TempFile::WithNumber(records_); }

  uint32_t offset_ = TempFile::kNoRecord;
  TempFile::Number records_;
};

}  // namespace ko
