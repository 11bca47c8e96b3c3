#include "device/detect/track_file.h"

#include <algorithm>

#include "base/numbers.h"
#include "runtime/report.h"

namespace ko {

ResultCode TrackFile::Open() {
  KO_TRY(CheckFile(file_.Open(path_), MsgId::FileOpen, path_));
  return CheckFile(file_.GetSize(size_), MsgId::FileOpen, path_);
}

ByteVector TrackFile::Read(uint64_t offset, size_t count) {
  constexpr size_t kWindowSize = 64 * kKiB;
  if (Failed(readResult_) || offset >= size_) return {};
  if (count > kWindowSize) return ReadFromFile(offset, count);
  // The window holds the range, or all that the file has from the offset on.
  const uint64_t windowEnd = windowOffset_ + window_.size();
  const bool held = offset >= windowOffset_ && (offset + count <= windowEnd || windowEnd == size_);
  if (!held) {
    window_ = ReadFromFile(offset, static_cast<size_t>(std::min<uint64_t>(kWindowSize, size_ - offset)));
    windowOffset_ = offset;
  }
  const Bytes bytes = Slice(Bytes(window_), static_cast<size_t>(offset - windowOffset_), count);
  return {bytes.begin(), bytes.end()};
}

ByteVector TrackFile::ReadFromFile(uint64_t offset, size_t count) {
  ByteVector bytes(count);
  readResult_ = CheckFile(file_.ReadAt(offset, bytes, count), MsgId::FileRead, path_);
  bytes.resize(Failed(readResult_) ? 0 : count);
  return bytes;
}

}  // namespace ko
