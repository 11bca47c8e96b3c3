#include "runtime/temp_file.h"

#include "base/numbers.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The cache is direct-mapped: page n lives in slot n modulo the count. Records are mostly met in the order in which
// they were made, or a directory's worth at a time, and both suit that.
constexpr uint32_t kPageBytes = 16 * kKiB;

constexpr size_t kPrefixLength = 3;
// A separator, the prefix and the unique part.
constexpr size_t kNameLength = 14;

ResultCode Misuse(const char* method) { return ReportInternalError(Format("Bad request in TempFile::%s()", method)); }

}  // namespace

TempFile::TempFile(uint32_t cacheBytes) : cachedPages_(std::max(cacheBytes / kPageBytes, uint32_t{1})) {}

ResultCode TempFile::AssignTempDirAndPrefix(const HostPath& directory, std::string_view prefix) {
  if (open_) return ResultCode::Busy;
  Close();
  if (!prefix.empty()) prefix_ = prefix.substr(0, kPrefixLength);

  const HostPath place = directory.empty() ? CsGetTempPath() : directory;
  if (place.empty()) {
    ReportInternalError("Unable to get temporary working directory from system");
    return ResultCode::DiskFull;
  }
  if (!place.Fits(kHostPathSize - kNameLength)) return ResultCode::NameTooLong;
  if (Failed(file_.CreateTemporary(place, prefix_, path_))) {
    ReportInternalError("Unable to create temporary file");
    return ResultCode::DiskFull;
  }
  return ResultCode::Ok;
}

void TempFile::Close(bool deleteFile) {
  open_ = false;
  end_ = 0;
  freed_.clear();
  fileSize_ = 0;
  pages_.clear();
  if (!HasName()) return;
  if (deleteFile) {
    // Which deletes it: its name is only for messages, and may belong to another file by now.
    Ignore(file_.Close());
    path_ = {};
  } else {
    Ignore(file_.SetSize(0));
  }
}

ResultCode TempFile::AllocVariableRecord(uint32_t size, uint32_t& offset) {
  offset = kNoRecord;
  if (!HasName() || size > UINT32_MAX - end_) return Misuse("AllocVariableRecord");
  pages_.resize(cachedPages_);
  open_ = true;
  // The smallest that is large enough; what it has left is given back again.
  if (const auto fit = freed_.lower_bound(size); size != 0 && fit != freed_.end()) {
    const auto [length, start] = *fit;
    freed_.erase(fit);
    if (length > size) freed_.emplace(length - size, start + size);
    offset = start;
    return ResultCode::Ok;
  }
  offset = std::exchange(end_, end_ + size);
  return ResultCode::Ok;
}

ResultCode TempFile::ReadVariableRecord(uint32_t offset, MutableBytes buffer) {
  return Holds(offset, buffer.size()) ? ReadRaw(offset, buffer) : Misuse("ReadVariableRecord");
}

ResultCode TempFile::WriteVariableRecord(uint32_t offset, Bytes bytes) {
  return Holds(offset, bytes.size()) ? WriteRaw(offset, bytes) : Misuse("WriteVariableRecord");
}

ResultCode TempFile::FreeVariableRecord(uint32_t offset, uint32_t size) {
  if (!open_) return ResultCode::Ok;
  if (!Holds(offset, size)) return Misuse("FreeVariableRecord");
  if (size == 0) return ResultCode::Ok;
  // The next record here must not find this one's bytes.
  KO_TRY(ForEachPiece(offset, size, [](Page& page, MutableBytes piece) {
    FillBytes(piece);
    page.dirty = true;
  }));
  if (offset + size == end_) {
    end_ = offset;
  } else {
    freed_.emplace(size, offset);
  }
  return ResultCode::Ok;
}

ResultCode TempFile::CreateCopyOfFile(const HostPath& destination) {
  if (!HasName()) return Misuse("CreateCopyOfFile");

  MsgId step = MsgId::FileCreate;
  ResultCode reading = ResultCode::Ok;
  const FileError error = WriteWholeFile(destination, [&](File& file) {
    step = MsgId::FileWrite;
    ByteVector buffer(kPageBytes);
    for (uint64_t offset = 0; offset < end_; offset += buffer.size()) {
      const MutableBytes piece = Slice(MutableBytes(buffer), 0, end_ - offset);
      if (reading = ReadRaw(static_cast<uint32_t>(offset), piece); Failed(reading)) return FileError::Io;
      KO_TRY(file.Write(piece));
    }
    step = MsgId::FileClose;
    return FileError::Ok;
  });
  return Failed(reading) ? reading : CheckFile(error, step, destination);
}

template <class Visit>
ResultCode TempFile::ForEachPiece(uint32_t offset, size_t size, Visit visit) {
  while (size > 0) {
    const uint32_t number = offset / kPageBytes;
    Page& page = pages_[number % cachedPages_];
    if (page.number != number) KO_TRY(LoadPage(number, page));
    const MutableBytes piece = Slice(MutableBytes(page.bytes), offset % kPageBytes, size);
    visit(page, piece);
    offset += static_cast<uint32_t>(piece.size());
    size -= piece.size();
  }
  return ResultCode::Ok;
}

ResultCode TempFile::ReadRaw(uint32_t offset, MutableBytes buffer) {
  return ForEachPiece(offset, buffer.size(),
                      [&](Page&, Bytes piece) { buffer = buffer.subspan(CopyBytes(buffer, piece)); });
}

ResultCode TempFile::WriteRaw(uint32_t offset, Bytes bytes) {
  return ForEachPiece(offset, bytes.size(), [&](Page& page, MutableBytes piece) {
    bytes = bytes.subspan(CopyBytes(piece, bytes));
    page.dirty = true;
  });
}

// Puts the page in the place of the one that the slot holds. When that cannot be written it stays, so nothing is lost.
ResultCode TempFile::LoadPage(uint32_t number, Page& page) {
  if (page.dirty) {
    const uint64_t place = uint64_t{page.number} * kPageBytes;
    KO_TRY(CheckFile(file_.WriteAt(place, page.bytes), MsgId::FileWrite, path_));
    fileSize_ = std::max(fileSize_, place + kPageBytes);
    page.dirty = false;
  }
  page.number = Page::kNone;
  page.bytes.resize(kPageBytes);

  if (const uint64_t place = uint64_t{number} * kPageBytes; place < fileSize_) {
    size_t count = 0;
    KO_TRY(CheckFile(file_.ReadAt(place, page.bytes, count), MsgId::FileRead, path_));
    if (count != kPageBytes) {
      ReportFileMessage(MsgId::FileRead, path_);
      return ResultCode::FileRead;
    }
  } else {
    FillBytes(page.bytes);
  }
  page.number = number;
  return ResultCode::Ok;
}

}  // namespace ko
