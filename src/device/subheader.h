// The subheader that makes a 2,336-byte sector a Form 1 data sector of CD-ROM XA.
#pragma once

#include <array>
#include <cstdint>

#include "base/sector.h"

namespace ko {

inline constexpr size_t kSubmodeOffset = 2;
inline constexpr uint8_t kSubmodeData = 0x08;
inline constexpr uint8_t kSubmodeEndOfRecord = kSubmodeData | 0x01;
inline constexpr uint8_t kSubmodeEndOfFile = kSubmodeEndOfRecord | 0x80;
inline constexpr uint8_t kSubmodeForm2 = 0x20;

// File, channel, submode and coding, twice.
constexpr std::array<uint8_t, kSubheaderSize> DataSubheader(uint8_t fileNumber = 0, uint8_t submode = kSubmodeData) {
  return {fileNumber, 0, submode, 0, fileNumber, 0, submode, 0};
}

}  // namespace ko
