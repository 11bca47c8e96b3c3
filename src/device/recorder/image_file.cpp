/*
 * Wraps the platform's file calls for an image that other processes may hold open. Nearly every
 * operation goes through Check, which repeats it while the file is in use, turns the error into a
 * DevStatus and reports a failure. Changes set uncommitted_, and only a successful Commit or a
 * Close clears it. KeepTrying also serves callers that wait for something other than a busy file.
 */
#include "device/recorder/image_file.h"

#include <atomic>

#include "platform/os.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr Patience kForBusyFile = {.stepMilliseconds = 100, .limitMilliseconds = 10'000};
// The status that makes RetryWhileInUse try again.
constexpr DevStatus kInUse = CarryResult(ResultCode::ImageInUse);

// Atomic because SetRetrySleep may exchange it while another thread is waiting in KeepTrying.
std::atomic<SleepFunction> retrySleep = CsSleep;

// Several errors share ImageInUse, among them NotAFile, which is why the retry has to look at the
// error itself as well.
ResultCode ResultOf(FileError error) {
  switch (error) {
    case FileError::NotPermitted:
    case FileError::NoAddress:
    case FileError::AccessDenied:
    case FileError::NotAFile:
    case FileError::ReadOnly: return ResultCode::ImageInUse;
    case FileError::NotFound:
    case FileError::NotADirectory: return ResultCode::ImageNotFound;
    case FileError::BadHandle: return ResultCode::ImageBadHandle;
    case FileError::TooManyOpenFiles: return ResultCode::ImageTooManyFiles;
    case FileError::DiskFull: return ResultCode::ImageDiskFull;
    case FileError::Ok:
    case FileError::Interrupted:
    case FileError::TryAgain:
    case FileError::Busy:
    case FileError::NoMemory:
    case FileError::BadAddress:
    case FileError::BadArgument: return MapFileError(error);
    default: return ResultCode::ImageIo;
  }
}

// A directory or a device stays what it is: only a file that someone else writes is worth the wait.
DevStatus RetryWhileInUse(FunctionRef<FileError()> operation, FileError& error) {
  // The operation runs at least once, and error holds the outcome of its last run.
  KeepTrying(kForBusyFile, [&] {
    error = operation();
    return MapImageFileError(error) != kInUse || error == FileError::NotAFile;
  });
  return MapImageFileError(error);
}

}  // namespace

DevStatus MapImageFileError(FileError error) { return CarryResult(ResultOf(error)); }

// Tries first and sleeps after a failure: steps of 100 up to 10,000 ms make at most 101 attempts
// and 100 sleeps. The time the attempts take is not counted. Whether one succeeded is not
// returned, so callers note it in their own variables.
void KeepTrying(Patience patience, FunctionRef<bool()> attempt) {
  for (uint32_t waited = 0; !attempt() && waited < patience.limitMilliseconds; waited += patience.stepMilliseconds) {
    retrySleep.load()(patience.stepMilliseconds);
  }
}

// Returns the former function, so that the caller can put it back.
SleepFunction SetRetrySleep(SleepFunction sleep) { return retrySleep.exchange(sleep); }

DevStatus ImageFile::Check(MsgId message, FunctionRef<FileError()> operation) {
  FileError error = FileError::Ok;
  const DevStatus status = RetryWhileInUse(operation, error);
  // Reported once, after the last attempt, and not for each one.
  if (Failed(status)) ReportFileError(message, path_, error);
  return status;
}

DevStatus ImageFile::Open(FileAccess access) {
  // A file still open is committed and closed first; if that fails, the new one is not opened.
  KO_TRY(Close());
  forWriting_ = access != FileAccess::Read;
  return Check(MsgId::FileOpen, [&] { return file_.Open(path_, access); });
}

DevStatus ImageFile::OpenForReading() {
  KO_TRY(Open(FileAccess::Read));
  FileInformation information;
  // Failing to learn the attributes is reported but does not fail the opening.
  Ignore(Check(MsgId::FileRead, [&] { return file_.GetInformation(information); }));
  readOnlyAttribute_ = Has(information.attributes, FileAttributes::ReadOnly);
  return DevStatus::Ok;
}

DevStatus ImageFile::OpenForWriting() {
  KO_TRY(Open(FileAccess::SoleWriter));
  file_.MakeSparse();
  return DevStatus::Ok;
}

DevStatus ImageFile::Create() {
  KO_TRY(Close());
  forWriting_ = true;
  readOnlyAttribute_ = false;
  FileError error = FileError::Ok;
  // Looks for an existing file first, without Check, because a missing one is the normal case here
  // and needs no message.
  DevStatus status = RetryWhileInUse([&] { return file_.Open(path_, FileAccess::SoleWriter); }, error);
  if (status == CarryResult(ResultCode::ImageNotFound)) {
    // Opens the file if someone else has made it in the meantime; the size check below then judges
    // it.
    status = Check(MsgId::FileCreate, [&] { return file_.OpenOrCreate(path_, FileAccess::SoleWriter); });
  } else if (Failed(status)) {
    ReportFileError(MsgId::FileOpen, path_, error);
  }
  KO_TRY(status);

  uint64_t size = 0;
  // An empty file is taken as new. One with contents, or of unknown size, is closed and left as it
  // is. The message is only for the former, as GetSize has reported its own failure.
  if (const DevStatus sized = GetSize(size); Failed(sized) || size != 0) {
    Ignore(Close());
    if (!Failed(sized)) ReportFileMessage(MsgId::RecorderFileExists, path_);
    return CarryResult(ResultCode::ImageExists);
  }
  file_.MakeSparse();
  return DevStatus::Ok;
}

DevStatus ImageFile::Close() {
  if (!IsOpen()) return DevStatus::Ok;
  // A failed commit does not keep the file open, but its error is the one returned, ahead of one
  // from closing.
  const DevStatus committed = uncommitted_ ? Commit() : DevStatus::Ok;
  uncommitted_ = false;
  // Never tried again: the file is closed whatever the answer.
  const DevStatus status = MapImageFileError(file_.Close());
  if (Failed(status)) ReportFileMessage(MsgId::FileClose, path_);
  return FirstFailure(committed, status);
}

void ImageFile::Delete() {
  Ignore(Close());
  Ignore(CheckFile(DosDeleteFile(path_), MsgId::FileDelete, path_));
}

DevStatus ImageFile::Read(uint64_t offset, MutableBytes buffer, size_t& count) {
  count = 0;
  KO_TRY(Check(MsgId::FileRead, [&] { return file_.ReadAt(offset, buffer, count); }));
  // A read past the end is a failure, yet count still tells how many bytes arrived.
  return count == buffer.size() ? DevStatus::Ok : DevStatus::AddressOutOfRange;
}

DevStatus ImageFile::Read(uint64_t offset, MutableBytes buffer) {
  size_t count = 0;
  return Read(offset, buffer, count);
}

DevStatus ImageFile::Write(uint64_t offset, Bytes bytes) {
  // Set before the attempt, since a write that fails may have changed part of the file.
  uncommitted_ = true;
  return Check(MsgId::FileWrite, [&] { return file_.WriteAt(offset, bytes); });
}

DevStatus ImageFile::WriteZeros(uint64_t offset, uint64_t count) {
  uint64_t size = 0;
  KO_TRY(GetSize(size));
  // Never makes the file longer: in one of 1000 bytes, 200 zeros at offset 900 become 100, and at
  // offset 1000 nothing is written.
  if (offset >= size) return DevStatus::Ok;
  uncommitted_ = true;
  return Check(MsgId::FileWrite, [&] { return file_.ZeroRange(offset, std::min(count, size - offset)); });
}

DevStatus ImageFile::HoldRoom(uint64_t offset, uint64_t count) {
  return Check(MsgId::FileWrite, [&] { return file_.HoldRoom(offset, count); });
}

DevStatus ImageFile::GetSize(uint64_t& size) {
  return Check(MsgId::FileRead, [&] { return file_.GetSize(size); });
}

DevStatus ImageFile::SetSize(uint64_t size) {
  uint64_t present = 0;
  KO_TRY(GetSize(present));
  // An unchanged size leaves uncommitted_ alone, so no commit is needed on its account.
  if (present == size) return DevStatus::Ok;
  uncommitted_ = true;
  return Check(MsgId::FileWrite, [&] { return file_.SetSize(size); });
}

DevStatus ImageFile::Commit() {
  KO_TRY(Check(MsgId::FileWrite, [&] { return file_.Commit(); }));
  // Reached only on success; after a failure the next Save or Close commits again.
  uncommitted_ = false;
  return DevStatus::Ok;
}

}  // namespace ko
