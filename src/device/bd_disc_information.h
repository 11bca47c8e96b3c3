// What the maker of a recordable BD says about it (DiscItem::BdDiscInformation): a row of units, one for each layer and
// write speed.
#pragma once

#include <cstdint>

#include "base/endian.h"

namespace ko {

struct BdDiscInformationUnit {
  char identifier[2];
  uint8_t format;
  uint8_t unitsAndLayer;
  uint8_t general[28];
  Be16 velocity;  // in centimetres per second
  uint8_t writeStrategy[66];
  uint8_t manufacturer[6];
  uint8_t mediaType[3];
  Be16 yearAndMonth;
  uint8_t revision;

  bool IsValid() const { return identifier[0] == 'D' && identifier[1] == 'I'; }
  uint32_t unitCount() const { return unitsAndLayer >> 3; }
};
static_assert(sizeof(BdDiscInformationUnit) == 112);

}  // namespace ko
