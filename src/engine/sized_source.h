// The host files from which items take their user bytes while they are written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/numbers.h"
#include "engine/zone_data.h"
#include "platform/file.h"

namespace ko {

class FsVolume;

// A file of a known size, read whole as one version: a file that was written to between being opened and having its
// last byte read fails as one whose size changed. Where errors are tolerated, it turns into zeros at the first one.
class SizedSource {
 public:
  SizedSource(const HostPath& path, uint64_t size, SourceErrors errors, FsVolume& volume)
      : path_(path), remaining_(size), errors_(errors), volume_(volume) {}
  ~SizedSource() { Close(); }

  uint64_t remaining() const { return remaining_; }

  ResultCode Open();
  // Fills the buffer, or `length` bytes of it when the file has no more left.
  ResultCode Read(MutableBytes buffer, size_t& length);
  // Has the zone take the pieces that Read would give, as long as its medium copies them without reading them. The
  // last piece is left to Read, which tells whether the file has grown.
  ResultCode SendCopies(Window window, FsVolumeZone& zone);

 private:
  // A smaller file gains less from being copied than the copy costs in waiting for what was written before.
  static constexpr uint64_t kSmallestCopiedFile = 8 * kMiB;

  // At the last byte: whether anything wrote to the file since it was opened.
  FileError CheckVersion(bool& rewritten) const;
  ResultCode Tolerate(ResultCode result);
  void Close();

  const HostPath& path_;
  uint64_t offset_ = 0;
  uint64_t remaining_;
  SourceErrors errors_;
  FsVolume& volume_;
  File file_;
  FileVersion opened_;
};

// Sends user bytes sector by sector, the last filled up with zeros. 2,336-byte sectors get a data subheader.
ResultCode SendUserData(Window window, FsVolumeZone& zone, Bytes data, uint8_t fileNumber = 0);

}  // namespace ko
