// The audio streams of a video object: how they are recognised from their packets, and how an IFO file declares them.
#pragma once

#include <array>
#include <optional>

#include "base/bytes.h"
#include "base/result.h"
#include "formats/dvd/ifo_structures.h"

namespace ko::dvd {

// In either private stream: data of the disc's maker, which players pass over.
inline constexpr uint8_t kProviderSubStream = 0xFF;
inline constexpr uint8_t kFirstSubPictureStream = 0x20;

// The first of the eight ids of each kind of audio: sub-streams of private stream 1, then MPEG's own streams.
enum class AudioCoding : uint8_t {
  Ac3 = 0x80,
  Dts = 0x88,
  Sdds = 0x90,
  LinearPcm = 0xA0,
  Mpeg = 0xC0,
  MpegExtended = 0xD0
};

struct AudioStream {
  AudioCoding coding;
  uint8_t pcmSampling = 0;  // quantisation, frequency and channels, as in the packets
  bool mpegMono = false;
};

// By stream number.
using AudioStreams = std::array<std::optional<AudioStream>, kMaxAudioStreams>;

// Checks a packet of an MPEG audio stream or of private stream 1, and enters a stream that is new. `number` stays empty
// when the packet carries no audio.
ResultCode RegisterAudioPacket(uint8_t id, Bytes payload, AudioStreams& streams, std::optional<size_t>& number);

AudioAttributes AttributesOf(const AudioStream& stream);

}  // namespace ko::dvd
