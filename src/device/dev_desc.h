// What is known of a device without opening it.
#pragma once

#include <cstdint>
#include <string>

namespace ko {

struct DevAddress {
  uint8_t adapter = 0;
  uint8_t target = 0;
  uint8_t lun = 0;

  bool operator==(const DevAddress&) const = default;
};

struct DevDesc {
  DevAddress address;
  char driveLetter = 0;
  uint8_t driver = 0;
  std::string vendor;          // at most 8 characters
  std::string product;         // at most 16
  std::string revision;        // at most 4
  uint32_t readableMedia = 0;  // one bit per type, see MediumTypeToMask
  uint32_t writableMedia = 0;
};

}  // namespace ko
