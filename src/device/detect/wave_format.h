// The "fmt " chunk of a WAVE file, and the values that it has for the audio of a CD.
#pragma once

#include <array>
#include <cstdint>

#include "base/endian.h"

namespace ko {

inline constexpr uint16_t kChannels = 2;
inline constexpr uint16_t kSampleBits = 16;
inline constexpr uint32_t kSampleRate = 44100;
inline constexpr uint16_t kPcmFormat = 1;
inline constexpr uint16_t kExtensibleFormat = 0xFFFE;  // WAVE_FORMAT_EXTENSIBLE: the sub-format says what it holds

template <class U16, class U32>
struct WaveFormat {
  U16 formatTag;
  U16 channels;
  U32 sampleRate;
  U32 byteRate;
  U16 blockAlign;
  U16 sampleBits;
};

// What follows the plain record in a WAVE_FORMAT_EXTENSIBLE file. The sub-format is a GUID whose first field is the
// plain format tag; the other fields are those of every sub-format defined by the format.
template <class U16, class U32>
struct WaveFormatExtension {
  static constexpr uint16_t kData2 = 0x0000;
  static constexpr uint16_t kData3 = 0x0010;
  static constexpr std::array<uint8_t, 8> kData4 = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

  U16 extensionSize;
  U16 validSampleBits;
  U32 channelMask;
  U32 subFormatTag;
  U16 subFormatData2;
  U16 subFormatData3;
  std::array<uint8_t, 8> subFormatData4;

  bool HasSubFormat(uint16_t formatTag) const {
    return subFormatTag == formatTag && subFormatData2 == kData2 && subFormatData3 == kData3 &&
           subFormatData4 == kData4;
  }
};
static_assert(sizeof(WaveFormatExtension<Le16, Le32>) == 24);

}  // namespace ko
