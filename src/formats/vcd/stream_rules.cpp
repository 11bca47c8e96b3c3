/*
 * Judges an analysed stream against the format of the disc and boils it down to the content code.
 * CheckStream holds the audio and version rules for both roles, then CheckTitleStream or
 * CheckMenuStream adds those of one role, and both of these share CheckPictureSize. The functions
 * read a finished StreamInfo and keep no state, so a check can be repeated freely. Each returns at
 * the first broken rule, so the order of the tests decides which message the host sees.
 */
#include "formats/vcd/stream_rules.h"

namespace ko {
namespace {

using namespace mpeg;

// The index as it stands in the audio frame header, not a rate in kbit/s.
constexpr unsigned kLayer2At224Kbps = 11;

constexpr uint16_t kVideoCdWidth = 352;
constexpr uint16_t kSuperVideoCdWidth = 480;
constexpr uint16_t kFullWidth = 704;
constexpr uint16_t kNtscHeight = 480;
constexpr uint16_t kPalHeight = 576;

// Values for bits 2 and 3 of the content code; kPalContent adds bit 4.
constexpr uint8_t kStillContent = 0x04;
constexpr uint8_t kBothStillsContent = 0x08;
constexpr uint8_t kMotionContent = 0x0C;

// The order of the enumerators is part of the result: ContentCodeOf puts their raw values, 0 to 3,
// straight into bits 0 and 1. Both enums must keep their order and stay within four values.
enum class VideoCdAudio : uint8_t { None, SingleChannel, Stereo, DualChannel };
enum class SuperVideoCdAudio : uint8_t { None, OneStream, TwoStreams, MultiChannel };

enum class Role { Title, Menu };

// A stream that is absent passes, so callers need not test for it first.
bool HasCdSamplingRate(const std::optional<AudioHeader>& audio) {
  return !audio || audio->samplingRate() == SamplingRate::Hz44100;
}

ResultCode CheckSuperVideoCdStream(const StreamInfo& info) {
  if (!HasCdSamplingRate(info.audio[0]) || !HasCdSamplingRate(info.audio[1])) {
    return RefuseStream("Audio stream encoding parameters are not allowed for Super Video CD");
  }
  // Only a stream known to be MPEG-1 is refused; Version::Unknown passes, here as in the Video CD
  // check.
  if (info.version == Version::Mpeg1) return RefuseStream("MPEG-1 streams are not allowed for Super Video CD");
  return ResultCode::Ok;
}

ResultCode CheckVideoCdStream(const StreamInfo& info) {
  const auto& [audio, second, extension] = info.audio;
  if (second || extension) return RefuseStream("Multiple audio streams are not allowed for Video CD");
  // A silent stream is fine. If there is audio, it must have two channels of some kind, 44.1 kHz
  // and the one permitted bit rate.
  if (audio && (audio->channelMode() == ChannelMode::SingleChannel || !HasCdSamplingRate(audio) ||
                audio->bitRateIndex() != kLayer2At224Kbps)) {
    return RefuseStream("Audio stream encoding parameters are not allowed for Video CD");
  }
  if (info.version == Version::Mpeg2) return RefuseStream("MPEG-2 streams are not allowed for Video CD");
  return ResultCode::Ok;
}

ResultCode CheckPictureSize(const StreamInfo& info, VideoCdFormat format, Role role) {
  // Motion video is measured before a still, and a high resolution still is not measured at all.
  // An elementary stream is covered too, because its header is in `motion`.
  const auto [width, height] = (info.motion ? info.motion : info.still).value_or(SequenceHeader{}).size;
  if (format.IsSuperVideoCd()) {
    // The role matters for the full width alone: 704x576 passes as a menu and is refused as a
    // title, while 480x576 passes as both.
    const bool legal = (width == kSuperVideoCdWidth || (width == kFullWidth && role == Role::Menu)) &&
                       IsOneOf(height, kNtscHeight, kPalHeight);
    return legal ? ResultCode::Ok : RefuseStream("Picture size is illegal for Super Video CD");
  }
  // Half the full heights, so 352x240 and 352x288 are the legal sizes.
  const bool legal = width == kVideoCdWidth && IsOneOf(height, kNtscHeight / 2, kPalHeight / 2);
  return legal ? ResultCode::Ok : RefuseStream("Picture size is illegal for Video CD");
}

bool HasStills(const StreamInfo& info) { return info.still || info.highResolutionStill; }

VideoCdAudio VideoCdAudioOf(const StreamInfo& info) {
  if (!info.audio[0]) return VideoCdAudio::None;
  switch (info.audio[0]->channelMode()) {
    case ChannelMode::SingleChannel: return VideoCdAudio::SingleChannel;
    case ChannelMode::DualChannel: return VideoCdAudio::DualChannel;
    // Plain and joint stereo share one code.
    default: return VideoCdAudio::Stereo;
  }
}

SuperVideoCdAudio SuperVideoCdAudioOf(const StreamInfo& info) {
  const auto& [first, second, extension] = info.audio;
  // The relaxed formats skip the test for illegal combinations, so a second stream and an
  // extension may both be present here; the extension then wins.
  if (extension) return SuperVideoCdAudio::MultiChannel;
  if (second) return SuperVideoCdAudio::TwoStreams;
  return first ? SuperVideoCdAudio::OneStream : SuperVideoCdAudio::None;
}

uint8_t VideoContentOf(const StreamInfo& info, VideoCdFormat format) {
  const std::optional<SequenceHeader>& header = info.motion ? info.motion : info.still;
  // Without a motion or normal still header the video bits stay 0, even if there is a high
  // resolution still.
  if (!header) return 0;
  const uint8_t system = IsNtscRate(header->frameRate) ? 0 : kPalContent;
  // This has to come before the test of `motion`, which is also set for an elementary stream and
  // would turn the still into motion video.
  if (info.kind == StreamKind::Elementary) return system | kStillContent;
  if (info.motion) return system | kMotionContent;
  return system | (info.highResolutionStill && !format.IsSuperVideoCd() ? kBothStillsContent : kStillContent);
}

}  // namespace

ResultCode CheckFrameRate(const SequenceHeader& header, VideoCdFormat format) {
  // A relaxed format takes any frame rate; a strict one takes 25 and 29.97 and no other.
  if (!format.IsStrict() || IsOneOf(header.frameRate, FrameRate::Fps25, FrameRate::Fps29_97)) return ResultCode::Ok;
  return RefuseStream("Frame rate of video stream is illegal for (Super) Video CDs");
}

ResultCode CheckStream(const StreamInfo& info, VideoCdFormat format) {
  if (!format.IsStrict()) return ResultCode::Ok;
  const auto& [first, second, extension] = info.audio;
  // What remains legal is no audio, the first stream alone, or the first with either a second
  // stream or an extension, but not with both.
  if ((!first && (second || extension)) || (second && extension)) {
    return RefuseStream("File contains an illegal combination of audio streams");
  }
  return format.IsSuperVideoCd() ? CheckSuperVideoCdStream(info) : CheckVideoCdStream(info);
}

ResultCode CheckTitleStream(const StreamInfo& info, VideoCdFormat format) {
  // Holds for the relaxed formats as well, unlike the rules on stills and picture size below.
  if (info.kind != StreamKind::Program) return RefuseStream("Video streams for video tracks must be packetised");
  if (format.IsStrict() && info.motion) {
    if (HasStills(info)) return RefuseStream("File contains still pictures");
    KO_TRY(CheckPictureSize(info, format, Role::Title));
  }
  // At least one access point is required in every format, because VideoCdVideoFile takes the
  // front of the list without a test when it works out entries and scan points. A relaxed format
  // may do without motion video, so a title of stills can pass.
  const bool playable = !info.accessPoints.empty() && (info.motion || !format.IsStrict());
  return playable ? ResultCode::Ok : RefuseStream("File does not contain a video stream");
}

ResultCode CheckMenuStream(const StreamInfo& info, VideoCdFormat format) {
  // This rule is not waived by the relaxed formats, so it stands before the early return.
  if (info.motion && HasStills(info)) return RefuseStream("Motion video must not contain additional still pictures");
  if (!format.IsStrict()) return ResultCode::Ok;
  if (info.highResolutionStill) {
    if (format.IsSuperVideoCd()) return RefuseStream("Stream ID E2 is illegal for Super Video CDs");
    // The high resolution picture may only accompany a normal one, which is also the one whose
    // size is checked below.
    if (!info.still) return RefuseStream("High resolution only still pictures are not allowed");
  }
  return CheckPictureSize(info, format, Role::Menu);
}

uint8_t ContentCodeOf(const StreamInfo& info, VideoCdFormat format) {
  const uint8_t audio = format.IsSuperVideoCd() ? Raw(SuperVideoCdAudioOf(info)) : Raw(VideoCdAudioOf(info));
  // The two parts use separate bits, so they can be joined with OR: a PAL Video CD title with
  // stereo sound gives 0x02 | 0x10 | 0x0C = 0x1E.
  return audio | VideoContentOf(info, format);
}

}  // namespace ko
