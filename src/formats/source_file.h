// A host file that a video format reads. Every failure is reported with the path, and whatever goes wrong once the file
// is open is FileRead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "platform/file.h"

namespace ko {

class SourceFile {
 public:
  SourceFile() = default;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();

  ResultCode Open(const HostPath& path);

  const HostPath& path() const { return path_; }
  // When it was opened.
  uint64_t size() const { return size_; }

  // `count` is less than asked for only at the end of the file.
  ResultCode ReadAt(uint64_t offset, MutableBytes buffer, size_t& count);
  ResultCode ReadExactly(uint64_t offset, MutableBytes buffer);
  // The same without a message, for any thread; the caller reports.
  FileError ReadQuietly(uint64_t offset, MutableBytes buffer, size_t& count) {
    return file_.ReadAt(offset, buffer, count);
  }

 private:
  HostPath path_;
  File file_;
  uint64_t size_ = 0;
};

// For a file that cannot be read, or no longer holds what was laid out for it; FileRead.
ResultCode ReportUnreadableSource(const HostPath& path);

}  // namespace ko
