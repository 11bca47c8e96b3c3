// The beginning of a DVD's physical format information (DiscItem::PhysicalFormat; ECMA-267 26.5.1).
#pragma once

#include <cstdint>

#include "base/endian.h"

namespace ko {

struct PhysicalFormat {
  uint8_t category[2];
  uint8_t structure;
  uint8_t reserved1[2];
  Be24 firstSector;
  uint8_t reserved2;
  Be24 lastSector;
  uint8_t reserved3;
  Be24 lastSectorOfLayer0;  // with an opposite track path
  uint8_t reserved4;

  uint32_t layers() const { return (structure >> 5 & 0x03) + 1; }
  bool HasOppositeTrackPath() const { return (structure & 0x10) != 0; }
};
static_assert(sizeof(PhysicalFormat) == 17);

}  // namespace ko
