// A host file under examination.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/numbers.h"
#include "base/riff.h"
#include "platform/file.h"

namespace ko {

// To the probes a failed read looks like the end of the file; the failure is reported once and kept for the verdict.
// Small reads come from a window of the file held in memory, so that walking a list of short records costs a system
// call for every window and not for every record.
class TrackFile {
 public:
  explicit TrackFile(const HostPath& path) : path_(path) {}

  ResultCode Open();

  const HostPath& path() const { return path_; }
  uint64_t size() const { return size_; }
  ResultCode readResult() const { return readResult_; }

  // As much of the range as the file holds.
  ByteVector Read(uint64_t offset, size_t count);
  // The same in the window, where it stays until the next read.
  Bytes View(uint64_t offset, size_t count);

  template <Plain T>
  std::optional<T> Load(uint64_t offset) {
    return LoadAt<T>(View(offset, sizeof(T)));
  }

 private:
  static constexpr size_t kWindowSize = 64 * kKiB;

  ByteVector ReadFromFile(uint64_t offset, size_t count);

  const HostPath& path_;
  File file_;
  uint64_t size_ = 0;
  ResultCode readResult_ = ResultCode::Ok;
  ByteVector window_;
  uint64_t windowOffset_ = 0;
};

}  // namespace ko
