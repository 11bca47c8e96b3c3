// The log file. It is opened and closed for each entry, so that several processes can share it, and its failures are
// silent: there is nowhere left to report them.
#pragma once

#include <optional>

#include "platform/message.h"

namespace ko {

void WriteLogLine(const HostPath& path, bool utf8, MsgSeverity severity, std::u16string_view text);

// Whether an existing log is in UTF-8; nothing when there is none.
std::optional<bool> IsLogInUtf8(const HostPath& path);

}  // namespace ko
