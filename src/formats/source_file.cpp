/*
 * Wraps a host file so that failures to open, size, read or close it are reported with its path.
 */
#include "formats/source_file.h"

#include "runtime/report.h"

namespace ko {

SourceFile::~SourceFile() {
  // A destructor can return nothing, so a failed close is only reported.
  if (file_.IsOpen()) Ignore(CheckFile(file_.Close(), MsgId::FileClose, path_));
}

ResultCode SourceFile::Open(const HostPath& path) {
  // Set before opening, so that path() names the file even if that fails.
  path_ = path;
  KO_TRY(CheckFile(file_.Open(path), MsgId::FileOpen, path));
  return Failed(file_.GetSize(size_)) ? ReportUnreadableSource(path_) : ResultCode::Ok;
}

ResultCode SourceFile::ReadAt(uint64_t offset, MutableBytes buffer, size_t& count) {
  return Failed(file_.ReadAt(offset, buffer, count)) ? ReportUnreadableSource(path_) : ResultCode::Ok;
}

ResultCode SourceFile::ReadExactly(uint64_t offset, MutableBytes buffer) {
  size_t count = 0;
  KO_TRY(ReadAt(offset, buffer, count));
  // A short read is a failure here, unlike in ReadAt.
  return count == buffer.size() ? ResultCode::Ok : ReportUnreadableSource(path_);
}

ResultCode ReportUnreadableSource(const HostPath& path) {
  ReportFileMessage(MsgId::FileRead, path);
  return ResultCode::FileRead;
}

}  // namespace ko
