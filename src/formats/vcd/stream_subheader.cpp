/*
 * Builds the subheader of one pack step by step. The constructor sets what holds for the whole
 * stream, AddPacket and AddEndCode refine it as the contents of the pack become known, and With
 * hands out the result. For MPEG-1 the channel and coding follow the packets, whereas any other
 * version is settled at construction.
 */
#include "formats/vcd/stream_subheader.h"

#include "formats/vcd/sector_writer.h"
#include "formats/vcd/stream_analysis.h"

namespace ko {
namespace {

using namespace mpeg;

constexpr uint8_t kMainChannel = 1;
constexpr uint8_t kStillChannel = 2;
constexpr uint8_t kHighResolutionStillChannel = 3;

constexpr uint8_t kMotionCoding = 0x0F;
constexpr uint8_t kStillCoding = 0x1F;
constexpr uint8_t kHighResolutionStillCoding = 0x3F;
constexpr uint8_t kAudioCoding = 0x7F;
constexpr uint8_t kMpeg2Coding = 0x80;

// The length of a padding packet that fills a pack by itself; with an end code behind it, it is that much shorter.
constexpr size_t kAudioPackPadding = 2286;
// Together with kAudioPackPadding this tells a padded audio pack from a padded video pack, since a
// padding packet does not say which of them it stands for.
constexpr size_t kVideoPackPadding = 2306;

}  // namespace

PackSubheader::PackSubheader(Version version, uint8_t fileNumber)
    : version_(version), subheader_{fileNumber, kMainChannel, kRealTimeForm2} {
  // An MPEG-1 pack gets no video or audio mark yet; AddPacket supplies it.
  if (version == Version::Mpeg1) return;
  subheader_.submode |= Submode::Video;
  subheader_.coding = kMpeg2Coding;
}

PackSubheader PackSubheader::OfStill(Version version, uint8_t fileNumber) {
  PackSubheader subheader(version, fileNumber);
  if (version == Version::Mpeg1) subheader.AddVideo(kStillStream);
  return subheader;
}

void PackSubheader::AddPacket(const Packet& packet, bool inSegment) {
  if (version_ != Version::Mpeg1) return;
  if (packet.id() == kSystemHeaderCode) {
    // The first stream listed behind the fixed fields of the system header stands for the whole
    // pack.
    const uint8_t firstStream = packet.body()[kSystemHeaderFieldsSize];
    if (IsAudioStream(firstStream)) return AddAudio();
    // A header that lists E2 first is marked as a normal still; an E2 packet itself gets the high
    // resolution channel.
    AddVideo(firstStream == kHighResolutionStillStream ? kStillStream : firstStream);
  } else if (IsAudioStream(packet.id())) {
    AddAudio();
  } else if (IsVideoStream(packet.id())) {
    AddVideo(packet.id());
  } else if (packet.id() == kPaddingStream) {
    AddPadding(packet.body().size(), inSegment);
  }
}

void PackSubheader::AddEndCode() {
  subheader_.submode |= version_ == Version::Mpeg1 ? Submode::EndOfRecord : Submode::EndOfFile;
}

Subheader PackSubheader::With(Submode more) const {
  // Works on a copy, so the extra bits apply to this result and do not stick to the pack.
  Subheader subheader = subheader_;
  subheader.submode |= more;
  return subheader;
}

void PackSubheader::AddVideo(uint8_t id) {
  subheader_.submode |= Submode::Video;
  if (id == kStillStream) {
    subheader_.channel = kStillChannel;
    subheader_.coding = kStillCoding;
  } else if (id == kHighResolutionStillStream) {
    subheader_.channel = kHighResolutionStillChannel;
    subheader_.coding = kHighResolutionStillCoding;
  } else {
    // The channel is left as it is, which is kMainChannel unless an earlier packet changed it.
    subheader_.coding = kMotionCoding;
  }
}

void PackSubheader::AddAudio() {
  subheader_.submode |= Submode::Audio;
  subheader_.coding = kAudioCoding;
}

void PackSubheader::AddPadding(size_t length, bool inSegment) {
  // Any other length is mere filling beside other packets and leaves the marks alone.
  if (IsOneOf(length, kAudioPackPadding, kAudioPackPadding - kStartCodeSize)) {
    AddAudio();
  } else if (IsOneOf(length, kVideoPackPadding, kVideoPackPadding - kStartCodeSize)) {
    AddVideo(inSegment ? kStillStream : kMotionVideoStream);
    // Must follow AddVideo, which has just set the channel for stills.
    if (inSegment) subheader_.channel = 0;
  }
}

}  // namespace ko
