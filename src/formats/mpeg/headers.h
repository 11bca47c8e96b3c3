// The headers of MPEG video and audio streams that the disc formats look at (ISO/IEC 11172-2, 11172-3, 13818-2).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/mpeg/program_stream.h"

namespace ko::mpeg {

// The frame rate code, named by frames per second. A stream may hold any value up to 15.
enum class FrameRate : uint8_t { Fps23_976 = 1, Fps24, Fps25, Fps29_97, Fps30, Fps50, Fps59_94, Fps60 };

// Whether the rate is one of the 525-line systems' (29.97, 30 or their doubles).
bool IsNtscRate(FrameRate rate);

// Rounded down. A code that is not assigned counts as 25 frames per second.
Ticks TicksPerFrame(FrameRate rate);

struct PictureSize {
  uint16_t width = 0;
  uint16_t height = 0;

  bool operator==(const PictureSize&) const = default;
};

struct SequenceHeader {
  static constexpr size_t kSize = 12;  // without quantiser matrices

  PictureSize size;
  uint8_t aspectRatioCode = 0;
  FrameRate frameRate{};
};

// `bytes` begin at the header's start code; none when they are too few.
std::optional<SequenceHeader> ParseSequenceHeader(Bytes bytes);

enum class AudioLayer : uint8_t { Reserved, Layer3, Layer2, Layer1 };
enum class SamplingRate : uint8_t { Hz44100, Hz48000, Hz32000, Reserved };
enum class ChannelMode : uint8_t { Stereo, JointStereo, DualChannel, SingleChannel };

struct AudioHeader {
  AudioLayer layer() const { return static_cast<AudioLayer>((bytes[1] >> 1) & 0b11); }
  unsigned bitRateIndex() const { return bytes[2] >> 4; }
  SamplingRate samplingRate() const { return static_cast<SamplingRate>((bytes[2] >> 2) & 0b11); }
  ChannelMode channelMode() const { return static_cast<ChannelMode>(bytes[3] >> 6); }

  std::array<uint8_t, 4> bytes{};  // from the sync word on
};

// The first whole frame header in a packet's payload.
std::optional<AudioHeader> FindAudioHeader(Bytes payload);

}  // namespace ko::mpeg
