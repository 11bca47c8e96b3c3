// What the image recorder claims to be, and what it can do with each type of medium.
#pragma once

#include <optional>

#include "device/dev_desc.h"
#include "device/recorder/emulated_medium.h"

namespace ko {

DevDesc ImageRecorderDesc();

// Fills the features, modes and speed from the medium's type. A type that it does not know gets no modes.
void SetMediumProperties(EmulatedMedium& medium);

// The sectors of the usual disc of this type; nothing for a type of which no image can be made.
std::optional<uint32_t> DefaultCapacity(MediumType type);

// The recorder capacity of a new image for which a host asks this capacity.
uint32_t RecorderCapacityFor(MediumType type, uint32_t capacity);

// Between the sizes of the standard BDs without and with spare areas. Any other size stays as it is.
uint32_t CapacityWithSpareAreas(uint32_t capacity);
uint32_t CapacityWithoutSpareAreas(uint32_t capacity);
bool LeavesRoomForSpareAreas(uint32_t capacity);

// Not erasable, yet written by address.
bool IsWriteOnceByAddress(MediumType type);

// Recorded along a spiral, so that what has not been written is out of range rather than blank.
bool HasUserArea(MediumType type);

}  // namespace ko
