#include "device/detect/track_file.h"

#include <algorithm>

#include "runtime/report.h"

namespace ko {

ResultCode TrackFile::Open() {
  KO_TRY(CheckFile(file_.Open(path_), MsgId::FileOpen, path_));
  return CheckFile(file_.GetSize(size_), MsgId::FileOpen, path_);
}

ByteVector TrackFile::Read(uint64_t offset, size_t count) {
  if (count > kWindowSize) return Failed(readResult_) || offset >= size_ ? ByteVector() : ReadFromFile(offset, count);
  const Bytes bytes = View(offset, count);
  return {bytes.begin(), bytes.end()};
}

Bytes TrackFile::View(uint64_t offset, size_t count) {
  if (Failed(readResult_) || offset >= size_) return {};
  // The window holds the range, or all that the file has from the offset on.
  const uint64_t windowEnd = windowOffset_ + window_.size();
  const bool held = offset >= windowOffset_ && (offset + count <= windowEnd || windowEnd == size_);
  if (!held) {
    window_ =
        ReadFromFile(offset, static_cast<size_t>(std::min<uint64_t>(std::max(count, kWindowSize), size_ - offset)));
    windowOffset_ = offset;
  }
  return Slice(Bytes(window_), offset - windowOffset_, count);
}

ByteVector TrackFile::ReadFromFile(uint64_t offset, size_t count) {
  ByteVector bytes(count);
  readResult_ = CheckFile(file_.ReadAt(offset, bytes, count), MsgId::FileRead, path_);
  bytes.resize(Failed(readResult_) ? 0 : count);
  return bytes;
}

}  // namespace ko
