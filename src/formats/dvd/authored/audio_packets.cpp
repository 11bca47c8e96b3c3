/*
 * Recognises audio streams from packets and turns each into the two attribute bytes of an IFO
 * file. RegisterAudioPacket splits an id into a stream number and a coding, then hands that
 * number's slot in the caller's table to the MPEG or the private stream branch. The first packet
 * that describes a stream fills the slot, and later ones are checked against its coding.
 * AttributesOf works from a filled slot alone.
 */
#include "formats/dvd/authored/audio_packets.h"

#include "base/numbers.h"
#include "formats/mpeg/headers.h"
#include "formats/mpeg/stream_reader.h"
#include "runtime/report.h"

namespace ko::dvd {
namespace {

using mpeg::RefuseStream;

constexpr uint8_t kFirstSubPictureExtension = 0x60;
constexpr uint8_t kSubPictureStreams = 32;

// The beginning of a packet of linear PCM.
struct PcmHeader {
  uint8_t subStream;
  uint8_t frameCount;
  Be16 firstFrame;
  uint8_t emphasisAndFrameNumber;
  uint8_t sampling;
  uint8_t dynamicRange;
};

// Clears the low three bits, so 0x83 gives Ac3 and 0xD2 gives MpegExtended. An id such as 0x98
// gives a value without an enumerator, so callers check the result before they rely on it.
AudioCoding CodingOf(uint8_t id) { return static_cast<AudioCoding>(RoundDown(id, kMaxAudioStreams)); }
bool IsMpeg(AudioCoding coding) { return IsOneOf(coding, AudioCoding::Mpeg, AudioCoding::MpegExtended); }

ResultCode RefuseSecondUse() { return RefuseStream("Audio stream number assigned more than once in video object"); }

// A packet without a frame header leaves the stream to the next one.
ResultCode EnterMpegStream(Bytes payload, std::optional<AudioStream>& stream) {
  const std::optional<mpeg::AudioHeader> header = mpeg::FindAudioHeader(payload);
  if (!header) return ResultCode::Ok;
  // Layer III is entered with a warning. The remaining layers end in BadFile, before the slot is
  // touched.
  if (header->layer() != mpeg::AudioLayer::Layer2) {
    const bool playable = header->layer() == mpeg::AudioLayer::Layer3;
    ReportMessage("Illegal audio layer used in MPEG audio stream",
                  playable ? MsgSeverity::Warning : MsgSeverity::Error);
    if (!playable) return ResultCode::BadFile;
  }
  if (header->samplingRate() != mpeg::SamplingRate::Hz48000) {
    ReportMessage("Illegal sampling frequency used in MPEG audio stream", MsgSeverity::Warning);
  }
  stream = {.coding = AudioCoding::Mpeg, .mpegMono = header->channelMode() == mpeg::ChannelMode::SingleChannel};
  return ResultCode::Ok;
}

// A base stream and its extension share a slot: 0xC2 and 0xD2 both lead to number 2.
ResultCode RegisterMpegPacket(AudioCoding coding, Bytes payload, std::optional<AudioStream>& stream) {
  if (!IsMpeg(coding)) return RefuseStream("Illegal audio stream ID found in video object");
  if (coding == AudioCoding::Mpeg) {
    if (!stream) return EnterMpegStream(payload, stream);
    // Base packets go on after an extension has raised the slot to MpegExtended, so either MPEG
    // coding is accepted here.
    return IsMpeg(stream->coding) ? ResultCode::Ok : RefuseSecondUse();
  }
  // An extension cannot open a stream. One that comes before the base stream is known is passed
  // over, and a later one still raises the coding.
  if (!stream) return ResultCode::Ok;
  if (!IsMpeg(stream->coding)) return RefuseStream("Extension found for stream which is not an MPEG audio stream");
  stream->coding = AudioCoding::MpegExtended;
  return ResultCode::Ok;
}

ResultCode RefuseSubStream(uint8_t id) {
  switch (RoundDown(id, kSubPictureStreams)) {
    case kFirstSubPictureStream: return RefuseStream("Sub-picture stream found in video object");
    case kFirstSubPictureExtension: return RefuseStream("Sub-picture extension stream found in video object");
    default: return RefuseStream("Illegal private stream 1 ID found in video object");
  }
}

ResultCode RegisterPrivatePacket(AudioCoding coding, Bytes payload, std::optional<AudioStream>& stream) {
  using enum AudioCoding;
  if (!IsOneOf(coding, Ac3, Dts, Sdds, LinearPcm)) return RefuseSubStream(payload.front());
  if (stream) return stream->coding == coding ? ResultCode::Ok : RefuseSecondUse();

  // Only linear PCM has its header read. The other codings get a blank one, so they pass the
  // length check below with a sampling of 0.
  const std::optional<PcmHeader> header = coding == LinearPcm ? LoadAt<PcmHeader>(payload) : PcmHeader{};
  if (!header) return RefuseStream("Incomplete linear PCM audio packet found in video object");
  stream = {.coding = coding, .pcmSampling = header->sampling};
  return ResultCode::Ok;
}

}  // namespace

ResultCode RegisterAudioPacket(uint8_t id, Bytes payload, AudioStreams& streams, std::optional<size_t>& number) {
  if (id != mpeg::kPrivateStream1) {
    // Set before the packet is checked, and so also for a refused one. Even with Ok the slot may
    // still be empty, if no MPEG frame header has been found yet.
    number = id % kMaxAudioStreams;
    return RegisterMpegPacket(CodingOf(id), payload, streams[*number]);
  }
  if (payload.empty()) return RefuseStream("Incomplete private stream 1 packet found in video object");
  // `number` is not reset here, so the caller has to pass it in empty.
  if (payload.front() == kProviderSubStream) return ResultCode::Ok;
  number = payload.front() % kMaxAudioStreams;
  return RegisterPrivatePacket(CodingOf(payload.front()), payload, streams[*number]);
}

AudioAttributes AttributesOf(const AudioStream& stream) {
  enum Mode : uint8_t { kAc3 = 0x00, kMpeg = 0x40, kMpegExtended = 0x60, kLinearPcm = 0x80, kDts = 0xC0, kSdds = 0xE0 };
  constexpr uint8_t kMono = 0x00;
  constexpr uint8_t kStereo = 0x01;
  // The frames of compressed audio are not looked into, so it is declared to have two channels.
  constexpr uint8_t kCompressedStereo = 0xC0 | kStereo;
  constexpr uint8_t kReservedSamplingBit = 0x08;

  switch (stream.coding) {
    case AudioCoding::Ac3: return {kAc3, kCompressedStereo};
    case AudioCoding::Dts: return {kDts, kCompressedStereo};
    case AudioCoding::Sdds: return {kSdds, kCompressedStereo};
    // The reserved bit is cleared and the rest is kept: 0x09 in the packet becomes 0x01 in the
    // attributes.
    case AudioCoding::LinearPcm: return {kLinearPcm, static_cast<uint8_t>(stream.pcmSampling & ~kReservedSamplingBit)};
    case AudioCoding::Mpeg: return {kMpeg, stream.mpegMono ? kMono : kStereo};
    case AudioCoding::MpegExtended: return {kMpegExtended, kStereo};
  }
  return {};
}

}  // namespace ko::dvd
