// Finds the file systems of a medium, and the format of a CD, in the recorded volume descriptors.
#pragma once

#include <functional>
#include <span>

#include "device/dev_medium.h"
#include "runtime/dev_status.h"

namespace ko {

// Reads the user bytes of one sector, without a message.
using BlockReader = std::function<DevStatus(uint32_t sector, std::span<uint8_t> block)>;

// Examines the first track of the session that holds `lastRecordedTrack` (0: nothing is recorded).
// Sets info.fileSystems, and refines info.state and info.capabilities.
void DetectSessionFormat(DevMedium& medium, uint8_t lastRecordedTrack, const BlockReader& read);

}  // namespace ko
