// Sector sizes, and the minute-second-frame addresses of a CD (ECMA-130).
#pragma once

#include <cstdint>
#include <string_view>

#include "base/numbers.h"

namespace ko {

inline constexpr uint32_t kDataSectorSize = 2048;
inline constexpr uint32_t kForm2DataSize = 2324;
inline constexpr uint32_t kMode2SectorSize = 2336;  // subheader, data and error correction
inline constexpr uint32_t kRawSectorSize = 2352;
inline constexpr uint32_t kSyncSize = 12;
inline constexpr uint32_t kSyncAndHeaderSize = 16;
inline constexpr uint32_t kSubheaderSize = 8;
inline constexpr uint32_t kAudioFrameSize = 4;  // a sample of 16 bits for each of two channels
inline constexpr std::string_view kSyncPattern("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", kSyncSize);

inline constexpr uint32_t kFramesPerSecond = 75;
inline constexpr uint32_t kSecondsPerMinute = 60;
// The two seconds in front of sector 0, and the standard gap between tracks.
inline constexpr uint32_t kPreGapSectors = 2 * kFramesPerSecond;

struct Msf {
  uint8_t minute;
  uint8_t second;
  uint8_t frame;

  static constexpr Msf FromFrames(uint32_t frames) {
    const uint32_t seconds = frames / kFramesPerSecond;
    return {static_cast<uint8_t>(seconds / kSecondsPerMinute), static_cast<uint8_t>(seconds % kSecondsPerMinute),
            static_cast<uint8_t>(frames % kFramesPerSecond)};
  }
  static constexpr Msf FromSector(uint32_t sector) { return FromFrames(sector + kPreGapSectors); }

  constexpr uint32_t frames() const { return (minute * kSecondsPerMinute + second) * kFramesPerSecond + frame; }

  constexpr Msf EncodeBcd() const { return {ToBcd(minute), ToBcd(second), ToBcd(frame)}; }
  constexpr Msf DecodeBcd() const {
    return {static_cast<uint8_t>(FromBcd(minute)), static_cast<uint8_t>(FromBcd(second)),
            static_cast<uint8_t>(FromBcd(frame))};
  }

  friend bool operator==(const Msf&, const Msf&) = default;
};
static_assert(sizeof(Msf) == 3);

}  // namespace ko
