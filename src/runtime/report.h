// How an operation tells the host why it fails. Each function returns the result that usually goes with its message,
// so that a refusal is one line: `return ReportBadParameter("koAddObject::Action");`. They may also stand alone.
#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/file.h"
#include "platform/message.h"

namespace ko {

// A result code that need not be looked at.
struct Reported {
  ResultCode result;
  constexpr operator ResultCode() const { return result; }
};

// "Value of parameter or field "name" is bad"; BadParameter.
Reported ReportBadParameter(std::string_view name);
// "Bad request: text"; BadRequest.
Reported ReportBadRequest(std::string_view text);
// A panic that names the method, as in "Bad request in TempFile::AllocVariableRecord()"; Internal.
Reported ReportInternalError(std::string_view text);
// For a named place that cannot have its memory; NoMemory. Ordinary allocations throw, and the call frame reports.
Reported ReportNoMemory(std::string_view place);

// The text as it stands.
void ReportMessage(std::string_view text, MsgSeverity severity = MsgSeverity::Error);
// The text as an error; returns the result given.
Reported ReportFailure(std::string_view text, ResultCode result);

// A numbered error about a host path or a name inside a volume.
void ReportFileMessage(MsgId id, const MsgArg& name, uint32_t value = 0);
// The message `id` about a file operation that failed, with the error; a full disk, a name too long for the system and
// a directory where a file belongs have messages of their own, which say so.
void ReportFileError(MsgId id, const HostPath& path, FileError error);
// The same, nothing when it succeeded. Returns the mapped error, so that
// `KO_TRY(CheckFile(file.Open(path), MsgId::FileOpen, path));` is the whole of opening a file.
ResultCode CheckFile(FileError error, MsgId id, const HostPath& path);

// That a path, or a directory and a name together, are too long.
void ReportFileNames(const MsgArg& path);
void ReportFileNames(const MsgArg& directory, const MsgArg& name);

ResultCode MapFileError(FileError error);

}  // namespace ko
