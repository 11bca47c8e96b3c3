/*
 * Decodes the few fields of MPEG video and audio headers that callers ask for, straight from the
 * bytes and without keeping state.
 */
#include "formats/mpeg/headers.h"

#include <algorithm>

#include "formats/mpeg/bits.h"

namespace ko::mpeg {

bool IsNtscRate(FrameRate rate) {
  return rate == FrameRate::Fps29_97 || rate == FrameRate::Fps30 || rate == FrameRate::Fps59_94 ||
         rate == FrameRate::Fps60;
}

// At 59.94 frames per second a frame lasts 1501.5 ticks and counts as 1501, so adding up frames
// loses a tick every two. The default also serves Fps25.
Ticks TicksPerFrame(FrameRate rate) {
  switch (rate) {
    case FrameRate::Fps23_976: return 3753;
    case FrameRate::Fps24: return 3750;
    case FrameRate::Fps29_97: return 3003;
    case FrameRate::Fps30: return 3000;
    case FrameRate::Fps50: return 1800;
    case FrameRate::Fps59_94: return 1501;
    case FrameRate::Fps60: return 1500;
    default: return 3600;
  }
}

std::optional<SequenceHeader> ParseSequenceHeader(Bytes bytes) {
  if (bytes.size() < SequenceHeader::kSize) return std::nullopt;
  BitReader bits(bytes.subspan(kStartCodeSize));
  SequenceHeader header;
  // Bytes 2D 02 40 give 0x2D0 by 0x240, or 720 by 576.
  header.size.width = static_cast<uint16_t>(bits.Read(12));
  header.size.height = static_cast<uint16_t>(bits.Read(12));
  header.aspectRatioCode = static_cast<uint8_t>(bits.Read(4));
  header.frameRate = static_cast<FrameRate>(bits.Read(4));
  return header;
}

std::optional<AudioHeader> FindAudioHeader(Bytes payload) {
  AudioHeader header;
  for (; payload.size() >= header.bytes.size(); payload = payload.subspan(1)) {
    // Twelve set bits make the sync word. One within the last three bytes is passed over, as its
    // header is not whole.
    const bool atSyncWord = payload[0] == 0xFF && payload[1] >= 0xF0;
    if (!atSyncWord) continue;
    std::copy_n(payload.begin(), header.bytes.size(), header.bytes.begin());
    return header;
  }
  return std::nullopt;
}

}  // namespace ko::mpeg
