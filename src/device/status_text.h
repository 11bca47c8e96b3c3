// The statuses that a recorder answers with, and how a user is told of them.
#pragma once

#include <string>

#include "platform/message.h"
#include "runtime/dev_status.h"

namespace ko {

inline constexpr DevStatus kNotReady = SenseStatus(SenseKey::NotReady, 0x04);
inline constexpr DevStatus kBlankSector = SenseStatus(SenseKey::BlankCheck, 0x93);
inline constexpr DevStatus kIncompleteTrackInSession = SenseStatus(SenseKey::IllegalRequest, 0x72, 3);
inline constexpr DevStatus kEmptyTrackInSession = SenseStatus(SenseKey::IllegalRequest, 0x72, 4);

// A blank check or a miscompare: an answer about the medium, not a fault of the device.
bool IsBlankOrMiscompare(DevStatus status);

// What a quiet read passes over in silence: those two, and the end of a track's recorded sectors.
bool IsExpectedOfRead(DevStatus status);

// A sentence, without its full stop, for any status.
std::string DrvGetErrorText(DevStatus status);

// Prints a failure under the title of the operation, unless it carries a result code and so has been reported
// already. Returns the status.
DevStatus ReportDeviceStatus(MsgId title, DevStatus status);

}  // namespace ko
