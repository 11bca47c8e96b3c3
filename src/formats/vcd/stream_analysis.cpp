/*
 * Reads a whole MPEG file once and fills a StreamInfo with its headers, access points, duration
 * and number of packs. A program stream goes pack by pack through ReadPacket, which passes motion
 * video on to the scanner; an elementary stream goes to the scanner directly and must be a single
 * picture. The scanner reports back through the overridden On... methods, which update the frame
 * count, the landmarks and the sequence header. CheckStream judges the finished result.
 */
#include "formats/vcd/stream_analysis.h"

#include "base/flags.h"
#include "formats/mpeg/video_scanner.h"
#include "formats/vcd/pack_reader.h"
#include "formats/vcd/still_packetiser.h"
#include "formats/vcd/stream_rules.h"
#include "runtime/report.h"

namespace ko {
namespace {

using namespace mpeg;

// What a packet of motion video holds.
enum class Landmarks : uint8_t {
  None = 0,
  SequenceHeader = 0x1,
  GroupHeader = 0x2,
  FirstPictureOfGroup = 0x4,
  ScanInformation = 0x8,
};
KO_FLAGS(Landmarks);

constexpr uint8_t kScanInformationTag = 0x10;
constexpr size_t kUserDataItemHeaderSize = 2;  // tag and length, which the length counts
constexpr size_t kElementaryPieceSize = size_t{64} * kKiB;

class StreamAnalyser final : private VideoScanner {
 public:
  StreamAnalyser(StreamReader& stream, VideoCdFormat format, StreamInfo& info)
      : stream_(stream), packs_(stream), format_(format), info_(info) {}

  ResultCode Run() {
    KO_TRY(info_.kind == StreamKind::Program ? ReadProgramStream() : ReadElementaryStream());
    // A single still also has a sequence header here, so its duration is that of one frame.
    if (info_.motion) info_.duration = frames_ * TicksPerFrame(info_.motion->frameRate);
    return ResultCode::Ok;
  }

 private:
  ResultCode ReadProgramStream() {
    // The count goes up only after a pack has been read, so within ReadPacket it is the index of
    // the current pack.
    for (Bytes pack;; ++info_.packs) {
      KO_TRY(packs_.Next([this](const Packet& packet) { return ReadPacket(packet); }, pack));
      if (pack.empty()) break;
    }
    KO_TRY(Interrupt());
    if (packs_.endCodesPassed() != 0) {
      ReportMessage("Program End Code found within MPEG program stream", MsgSeverity::Warning);
    }
    info_.version = packs_.version();
    info_.firstClockReference = packs_.firstClockReference();
    return ResultCode::Ok;
  }

  ResultCode ReadElementaryStream() {
    for (Bytes piece;; stream_.Skip(piece.size())) {
      KO_TRY(stream_.Peek(kElementaryPieceSize, piece));
      if (piece.empty()) break;
      KO_TRY(Scan(piece));
    }
    KO_TRY(Interrupt());
    // Zero pictures are refused as well as two or more.
    if (frames_ != 1) return RefuseStream("Video streams for motion video must be packetised");
    // The disc format decides the version, not the stream, and the pack count depends on it, so it
    // has to be set first.
    info_.version = format_.IsSuperVideoCd() ? Version::Mpeg2 : Version::Mpeg1;
    info_.packs = CountStillPacks(info_.fileSize, info_.version);
    return ResultCode::Ok;
  }

  ResultCode ReadPacket(const Packet& packet) {
    const uint8_t id = packet.id();
    if (IsVideoStream(id)) return ReadVideoPacket(packet);
    if (IsAudioStream(id)) return ReadAudioPacket(packet);
    // Other packets are ignored unless the format is strict; only then do the refusals below
    // apply.
    if (id == kSystemHeaderCode || id == kPaddingStream || !format_.IsStrict()) return ResultCode::Ok;
    if (id == kPrivateStream1) return RefuseStream("OGT and other data streams are not supported");
    return RefuseStream(packs_.version() == Version::Mpeg1 ? "Unknown packet ID found in MPEG program stream"
                                                           : "Unexpected packet ID found in MPEG program stream");
  }

  ResultCode ReadAudioPacket(const Packet& packet) {
    const size_t number = packet.id() - kFirstAudioStream;
    if (number >= info_.audio.size()) return RefuseStream("Illegal audio stream ID found in MPEG program stream");
    std::optional<AudioHeader>& header = info_.audio[number];
    // One header for each stream is enough. A packet in which none is found leaves it unset, and
    // the next packet of that stream is tried.
    if (header) return ResultCode::Ok;

    if (const auto payload = PayloadOf(packet, packs_.version())) header = FindAudioHeader(payload->bytes);
    if (header && header->layer() != AudioLayer::Layer2) {
      return RefuseStream("Illegal audio layer used in MPEG program stream");
    }
    return ResultCode::Ok;
  }

  ResultCode ReadVideoPacket(const Packet& packet) {
    if (packet.id() > kHighResolutionStillStream) {
      return RefuseStream("Illegal video stream ID found in MPEG program stream");
    }
    const auto payload = PayloadOf(packet, packs_.version());
    if (!payload) return RefuseIncompletePacket();
    if (packet.id() == kMotionVideoStream) return ReadMotionVideo(*payload);

    std::optional<SequenceHeader>& header = packet.id() == kStillStream ? info_.still : info_.highResolutionStill;
    if (header) return ResultCode::Ok;
    // Each packet is searched on its own, so the header has to lie within one packet to be found.
    header = ParseSequenceHeader(FromStartCode(payload->bytes, kSequenceHeaderCode));
    return header ? CheckFrameRate(*header, format_) : ResultCode::Ok;
  }

  ResultCode ReadMotionVideo(const PacketPayload& payload) {
    // The scan sets the landmarks through the callbacks. Clearing them first makes them describe
    // this packet alone, whose time stamp and pack index are then recorded.
    landmarks_ = Landmarks::None;
    KO_TRY(Scan(payload.bytes));
    if (!payload.pts || !HasAll(landmarks_, LandmarksOfAccessPoint())) return ResultCode::Ok;

    // The first access point is exempt from the warning.
    const bool needsScanInformation = format_.IsStrict() && format_.IsSuperVideoCd() && !info_.accessPoints.empty();
    if (needsScanInformation && !Has(landmarks_, Landmarks::ScanInformation)) {
      ReportMessage("No scan information encoded at access point", MsgSeverity::Warning);
    }
    info_.accessPoints.push_back({info_.packs, *payload.pts});
    return ResultCode::Ok;
  }

  Landmarks LandmarksOfAccessPoint() const {
    // A strict format goes by the kind of disc, any other by the version of the stream. The first
    // access point always needs just a sequence header; under the MPEG-2 rule the later ones also
    // need a group header with a picture right behind it.
    const bool mpeg2Rule = format_.IsStrict() ? format_.IsSuperVideoCd() : packs_.version() == Version::Mpeg2;
    if (!mpeg2Rule || info_.accessPoints.empty()) return Landmarks::SequenceHeader;
    return Landmarks::SequenceHeader | Landmarks::GroupHeader | Landmarks::FirstPictureOfGroup;
  }

  ResultCode OnSequenceHeader(const SequenceHeader& header) override {
    info_.motion = header;
    return CheckFrameRate(header, format_);
  }

  size_t NextStartCode(Bytes piece, size_t from, uint8_t& code) override {
    return stream_.FindStartCode(piece, from, code);
  }

  void OnFrame(const Frame&) override { ++frames_; }

  void OnStartCode(uint8_t code, uint8_t previousHeader) override {
    if (code == kSequenceHeaderCode) landmarks_ |= Landmarks::SequenceHeader;
    // A group header counts once the start code after it is reached. If that is a picture, both
    // landmarks are set together; with any other code the picture landmark stays unset.
    if (previousHeader == kGroupCode) landmarks_ |= Landmarks::GroupHeader;
    if (previousHeader == kGroupCode && code == kPictureCode) landmarks_ |= Landmarks::FirstPictureOfGroup;
  }

  void OnUserData(Bytes items) override {
    // A length of 0 would never advance, and one beyond the remaining bytes would read past them,
    // so both end the walk. From 20 bytes starting 0x10, 14 the flag is set and the next item is
    // sought in the last 6.
    while (items.size() >= kUserDataItemHeaderSize && items[1] != 0 && items[1] <= items.size()) {
      if (items[0] == kScanInformationTag) landmarks_ |= Landmarks::ScanInformation;
      items = items.subspan(items[1]);
    }
  }

  StreamReader& stream_;
  PackReader packs_;
  VideoCdFormat format_;
  StreamInfo& info_;
  uint64_t frames_ = 0;
  Landmarks landmarks_ = Landmarks::None;
};

}  // namespace

ResultCode AnalyseStream(Window window, const HostPath& path, VideoCdFormat format, StreamInfo& info) {
  StreamReader stream(window);
  KO_TRY(stream.Open(path));
  stream.FindStartCodesAhead();
  // Everything from an earlier analysis is dropped here, so the pack count starts at 0. The kind
  // must be known before Run, which chooses its reader by it.
  info = {.path = path, .fileSize = stream.fileSize()};
  KO_TRY(stream.DetectKind(info.kind));
  stream.ShowProgress(BarKind::VideoCdStream);
  KO_TRY(StreamAnalyser(stream, format, info).Run());
  return CheckStream(info, format);
}

}  // namespace ko
