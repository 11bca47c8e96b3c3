// The first pass over an MPEG file of a Video CD: what the stream holds, how many sectors it takes, where a player can
// enter it, and whether the format allows it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/sector.h"
#include "formats/mpeg/headers.h"
#include "formats/mpeg/stream_reader.h"
#include "formats/vcd/disc_format.h"

namespace ko {

inline constexpr uint8_t kMotionVideoStream = 0xE0;
inline constexpr uint8_t kStillStream = 0xE1;
inline constexpr uint8_t kHighResolutionStillStream = 0xE2;

// At single speed.
inline constexpr mpeg::Ticks kTicksPerSector = mpeg::kTicksPerSecond / kFramesPerSecond;

struct AccessPoint {
  uint32_t pack = 0;
  mpeg::Ticks time = 0;
};

struct StreamInfo {
  HostPath path;
  uint64_t fileSize = 0;
  mpeg::StreamKind kind = mpeg::StreamKind::Program;
  mpeg::Version version = mpeg::Version::Unknown;  // of the packs
  mpeg::Ticks firstClockReference = 0;
  uint32_t packs = 0;
  uint64_t duration = 0;  // in ticks

  // An elementary stream has its header in `motion`, though it is recorded as a still.
  std::optional<mpeg::SequenceHeader> motion;
  std::optional<mpeg::SequenceHeader> still;
  std::optional<mpeg::SequenceHeader> highResolutionStill;
  std::array<std::optional<mpeg::AudioHeader>, 3> audio;
  std::vector<AccessPoint> accessPoints;
};

// BadFile, with a message, for a stream that the format does not take in any role.
ResultCode AnalyseStream(Window window, const HostPath& path, VideoCdFormat format, StreamInfo& info);

}  // namespace ko
