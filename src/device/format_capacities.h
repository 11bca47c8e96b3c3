// The answer to the MMC command READ FORMAT CAPACITIES (DiscItem::FormatCapacities).
#pragma once

#include <cstdint>

#include "base/endian.h"

namespace ko {

struct CapacityListHeader {
  uint8_t reserved[3];
  uint8_t listLength;  // in bytes
};
static_assert(sizeof(CapacityListHeader) == 4);

// In the first descriptor, which tells the medium as it is.
enum class CapacityKind : uint8_t { Unformatted = 1, Formatted = 2 };

// In those that follow, which tell what it can become.
enum class FormatType : uint8_t {
  Full = 0x00,
  RewritableFull = 0x10,  // CD-RW and DVD-RW
  GrowSession = 0x11,
  DvdPlusRw = 0x26,
  BdReWithSpareAreas = 0x30,
  BdReWithoutSpareAreas = 0x31,
  BdRWithSpareAreas = 0x32,
};

struct CapacityDescriptor {
  static constexpr int kFormatTypeShift = 2;

  Be32 blocks;
  uint8_t type;  // a CapacityKind in the two low bits, or a FormatType above them
  uint8_t parameter[3];

  FormatType formatType() const { return static_cast<FormatType>(type >> kFormatTypeShift); }
};
static_assert(sizeof(CapacityDescriptor) == 8);

}  // namespace ko
