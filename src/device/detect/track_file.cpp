#include "device/detect/track_file.h"

#include "runtime/report.h"

namespace ko {

ResultCode TrackFile::Open() {
  KO_TRY(CheckFile(file_.Open(path_), MsgId::FileOpen, path_));
  return CheckFile(file_.GetSize(size_), MsgId::FileOpen, path_);
}

ByteVector TrackFile::Read(uint64_t offset, size_t count) {
  if (Failed(readResult_) || offset >= size_) return {};
  ByteVector bytes(count);
  readResult_ = CheckFile(file_.ReadAt(offset, bytes, count), MsgId::FileRead, path_);
  bytes.resize(Failed(readResult_) ? 0 : count);
  return bytes;
}

}  // namespace ko
