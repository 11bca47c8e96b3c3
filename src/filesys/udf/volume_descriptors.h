// The descriptors in which a laid-out UDF volume describes itself. Each takes one block; `sector` is where the first of
// a sequence lies.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"

namespace ko {

class UdfVolume;

// ECMA-167 3/8.4.2
ResultCode BuildVolumeDescriptorSequence(const UdfVolume& volume, uint32_t sector, ByteVector& blocks);
// ECMA-167 3/8.8.2
ByteVector BuildIntegritySequence(const UdfVolume& volume, uint32_t sector);

}  // namespace ko
