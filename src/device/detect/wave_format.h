// The "fmt " chunk of a WAVE file, and the values that it has for the audio of a CD.
#pragma once

#include <cstdint>

namespace ko {

inline constexpr uint16_t kChannels = 2;
inline constexpr uint16_t kSampleBits = 16;
inline constexpr uint32_t kSampleRate = 44100;
inline constexpr uint16_t kPcmFormat = 1;

template <class U16, class U32>
struct WaveFormat {
  U16 formatTag;
  U16 channels;
  U32 sampleRate;
  U32 byteRate;
  U16 blockAlign;
  U16 sampleBits;
};

}  // namespace ko
