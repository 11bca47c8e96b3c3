// The subheader in front of the data of a CD-ROM XA sector.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "base/flags.h"
#include "base/sector.h"

namespace ko {

enum class Submode : uint8_t {
  None = 0,
  EndOfRecord = 0x01,
  Video = 0x02,
  Audio = 0x04,
  Data = 0x08,
  Form2 = 0x20,
  RealTime = 0x40,
  EndOfFile = 0x80,
};
KO_FLAGS(Submode);

// For the last sector of a data record, and of a data file.
inline constexpr Submode kSubmodeEndOfRecord = Submode::Data | Submode::EndOfRecord;
inline constexpr Submode kSubmodeEndOfFile = kSubmodeEndOfRecord | Submode::EndOfFile;

struct Subheader {
  uint8_t fileNumber = 0;
  uint8_t channel = 0;
  Submode submode = Submode::None;
  uint8_t coding = 0;

  bool operator==(const Subheader&) const = default;
};

// As it is recorded: twice.
struct SubheaderPair {
  Subheader first;
  Subheader copy;
};

// What makes a 2,336-byte sector a Form 1 data sector.
constexpr std::array<uint8_t, kSubheaderSize> DataSubheader(uint8_t fileNumber = 0, Submode submode = Submode::Data) {
  const Subheader subheader = {.fileNumber = fileNumber, .submode = submode};
  return std::bit_cast<std::array<uint8_t, kSubheaderSize>>(SubheaderPair{subheader, subheader});
}

}  // namespace ko
