/*
 * Turns failures into messages for the host and into result codes. The simple reports print and
 * hand back the code that goes with the message. File errors take two separate ways:
 * ReportFileError words the message from the exact FileError, and MapFileError reduces it to a
 * ResultCode. CheckFile joins the two, and is silent on success.
 */
#include "runtime/report.h"

#include <string>

namespace ko {

Reported ReportBadParameter(std::string_view name) {
  return ReportFailure("Value of parameter or field \"" + std::string(name) + "\" is bad", ResultCode::BadParameter);
}

Reported ReportBadRequest(std::string_view text) {
  return ReportFailure("Bad request: " + std::string(text), ResultCode::BadRequest);
}

Reported ReportInternalError(std::string_view text) {
  MsgPrint(MsgSeverity::Panic, MsgId::InternalError, {text});
  return {ResultCode::Internal};
}

Reported ReportNoMemory(std::string_view place) {
  MsgPrint(MsgSeverity::Error, MsgId::OutOfMemory, {place});
  return {ResultCode::NoMemory};
}

void ReportMessage(std::string_view text, MsgSeverity severity) { MsgPrint(severity, MsgId::Plain, {text}); }

// Prints with the default severity of ReportMessage, which is Error; ReportBadParameter and
// ReportBadRequest come through here.
Reported ReportFailure(std::string_view text, ResultCode result) {
  ReportMessage(text);
  return {result};
}

void ReportFileMessage(MsgId id, const MsgArg& name, uint32_t value) {
  MsgPrint(MsgSeverity::Error, id, {name, value});
}

namespace {

// File means that something of that name exists but is not a directory.
enum class FolderState { Present, Missing, File };

// A trailing separator is dropped, since Windows looks for no file under a name that ends in one.
FolderState StateOfFolder(const HostPath& folder) {
  // There is no folder to look up, so none can be missing.
  if (folder.empty()) return FolderState::Present;
  // One character always stays, so a root such as "\" does not become an empty path.
  std::string_view text = folder.text();
  while (text.size() > 1 && IsHostSeparator(text.back())) text.remove_suffix(1);
  HostFindData found;
  if (Failed(DosDirGetFileInformation(HostPath(text), found))) return FolderState::Missing;
  return found.IsDirectory() ? FolderState::Present : FolderState::File;
}

// Why the system refused, in words that a host can act on; the same on every system, since FileError is.
std::u16string ReasonFor(FileError error, const HostPath& path) {
  switch (error) {
    using enum FileError;
    case NotFound:
    // Either error may come from the file itself or from the folder above it, so the folder is
    // looked up to tell which. For `C:\a\b.txt` the text says that the file does not exist when
    // `C:\a` is a folder, and names `C:\a` when that is missing.
    case NotADirectory: {
      const HostPath folder = path.Directory();
      switch (StateOfFolder(folder)) {
        case FolderState::Present: return u"it does not exist";
        case FolderState::Missing: return u"its folder \"" + folder.ToUtf16() + u"\" does not exist";
        case FolderState::File: break;
      }
      // Reached when the folder's own name turns out to belong to a file.
      return u"a name on its path is a file, not a folder";
    }
    case NotPermitted:
    case AccessDenied: return u"access is denied: the user may not, or another program holds the file";
    case ReadOnly: return u"the disk holding it is read-only";
    case Exists: return u"a file of that name exists already";
    case TooManyOpenFiles: return u"the process has too many files open";
    case Io: return u"the disk reports an input or output error";
    case NoMemory: return u"the system has not enough memory";
    case TryAgain:
    case Busy: return u"the file is busy";
    case BadArgument: return u"the system does not take the name";
    // An error without words of its own appears as its number. A full disk, a name too long and a
    // directory in place of a file do not get this far, since ReportFileError handles them first.
    default: return u"system error " + ko_mbtwc(std::to_string(Raw(error)));
  }
}

}  // namespace

// For the first three errors the caller's `id` is dropped, as the cause says more than the
// operation. The other messages receive the path, the error number and the reason, in this order.
void ReportFileError(MsgId id, const HostPath& path, FileError error) {
  switch (error) {
    case FileError::DiskFull: return ReportFileMessage(MsgId::DiskFull, path);
    case FileError::NameTooLong: return ReportFileMessage(MsgId::HostNameTooLong, path);
    case FileError::NotAFile: return ReportFileMessage(MsgId::NotAPlainFile, path);
    default: MsgPrint(MsgSeverity::Error, id, {path, Raw(error), ReasonFor(error, path)});
  }
}

// The message has to be made from the FileError, because the mapping loses detail: ReadOnly and
// NotPermitted have different reasons but both return AccessDenied.
ResultCode CheckFile(FileError error, MsgId id, const HostPath& path) {
  if (Failed(error)) ReportFileError(id, path, error);
  return MapFileError(error);
}

void ReportFileNames(const MsgArg& path) { MsgPrint(MsgSeverity::Error, MsgId::PathTooLong, {path}); }

void ReportFileNames(const MsgArg& directory, const MsgArg& name) {
  MsgPrint(MsgSeverity::Error, MsgId::JoinedPathTooLong, {directory, name});
}

// Several errors share one code, so the result cannot be turned back into a FileError. An error
// without a case here becomes Internal.
ResultCode MapFileError(FileError error) {
  switch (error) {
    using enum FileError;
    case Ok: return ResultCode::Ok;
    case NotPermitted:
    case NoAddress:
    case AccessDenied:
    case NotAFile:
    case ReadOnly: return ResultCode::AccessDenied;
    case NotFound:
    case NotADirectory:
    case NoMoreFiles: return ResultCode::FileNotFound;
    case Interrupted: return ResultCode::Cancelled;
    case Io: return ResultCode::FileIo;
    case BadHandle: return ResultCode::BadHandle;
    case TryAgain:
    case Busy: return ResultCode::Busy;
    case NoMemory: return ResultCode::NoMemory;
    case BadAddress: return ResultCode::BadPointer;
    case BadArgument: return ResultCode::BadParameter;
    case TooManyOpenFiles: return ResultCode::TooManyFiles;
    case DiskFull: return ResultCode::DiskFull;
    case NameTooLong: return ResultCode::NameTooLong;
    default: return ResultCode::Internal;
  }
}

}  // namespace ko
