// The first pass over the MPEG file of a video object: it checks that a DVD can carry the stream, and collects what the
// navigation packs and the IFO tables will say about it.
#pragma once

#include <array>
#include <vector>

#include "formats/dvd/authored/audio_packets.h"
#include "formats/dvd/authored/frame_clock.h"
#include "formats/mpeg/stream_reader.h"

namespace ko::dvd {

inline constexpr uint32_t kPackSize = kDataSectorSize;

// A video object unit (VOBU): a navigation pack and about half a second of the stream.
struct VideoUnit {
  uint32_t firstPack = 0;  // in the object
  uint32_t packs = 0;
  uint32_t clockReference = 0;
  mpeg::Ticks start = 0;
  mpeg::Ticks end = 0;
  mpeg::Ticks sequenceEnd = 0;  // 0 when no sequence ends in it
  // These count packs from the unit's first; 0 is none.
  std::array<uint32_t, 3> referencePictureEnds{};
  std::array<uint16_t, kMaxAudioStreams> audioPacks{};
};

struct VobAnalysis {
  mpeg::StreamKind kind{};
  uint64_t streamSize = 0;  // of an elementary stream, in bytes
  uint32_t packs = 0;

  mpeg::SequenceHeader video;
  mpeg::Version videoVersion{};
  AudioStreams audio;

  std::vector<VideoUnit> units;      // at least one
  std::vector<uint32_t> cellStarts;  // the first unit of each cell that the stream itself marks

  FrameClock clock() const { return FrameClock(video.frameRate); }
  size_t CountAudioStreams() const;
};

// BadFile, with a message, for a stream that breaks the rules.
ResultCode AnalyseVideoObject(Window window, const HostPath& path, VobAnalysis& analysis);

}  // namespace ko::dvd
