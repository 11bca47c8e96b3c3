// Finds the file systems of a medium, and the format of a CD, in the recorded volume descriptors.
#pragma once

#include "base/bytes.h"
#include "base/function_ref.h"
#include "device/dev_medium.h"
#include "runtime/dev_status.h"

namespace ko {

// Reads the user bytes of one sector, without a message.
using BlockReader = FunctionRef<DevStatus(uint32_t sector, MutableBytes block)>;

// Examines the first track of the session that holds `lastRecordedTrack` (0: nothing is recorded).
// Sets info.fileSystems, and refines info.state and info.capabilities.
void DetectSessionFormat(DevMedium& medium, uint8_t lastRecordedTrack, BlockReader read);

}  // namespace ko
