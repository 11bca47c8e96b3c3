/*
 * Reads an MPEG file once, refuses what a DVD cannot carry and fills a VobAnalysis. An elementary
 * stream is scanned in pieces, and DescribeElementaryObject then supplies its description. A
 * program stream is read pack by pack: a navigation pack opens a unit, and the video and audio
 * packets after it add to that unit. The video scanner reports frames through OnFrame, which
 * credits them to the newest unit. Times are worked out in CompleteUnits, when the frame rate and
 * the following units are known.
 */
#include "formats/dvd/authored/vob_analysis.h"

#include "formats/dvd/authored/elementary_packs.h"
#include "formats/dvd/authored/nav_pack.h"
#include "formats/mpeg/video_scanner.h"
#include "runtime/report.h"

namespace ko::dvd {
namespace {

using mpeg::PictureType;
using mpeg::RefuseStream;

constexpr mpeg::PictureSize kPictureSizes[] = {{352, 240}, {352, 288}, {352, 480}, {352, 576},
                                               {704, 480}, {704, 576}, {720, 480}, {720, 576}};
constexpr uint32_t kFarthestAudioPack = 0x7FFF;
constexpr size_t kScanPieceSize = 64 * kKiB;

// ReadPacks sends navigation packs elsewhere, so a PCI or DSI packet that arrives here is out of
// place.
ResultCode CheckPrivateStream2(const mpeg::Packet& packet) {
  if (packet.body().empty()) return RefuseStream("Incomplete private stream 2 packet found in video object");
  switch (packet.body().front()) {
    case kPciSubStream: return RefuseStream("Found PCI packet outside a NV_PCK in video object");
    case kDsiSubStream: return RefuseStream("Found DSI packet outside a NV_PCK in video object");
    case kProviderSubStream: return ResultCode::Ok;
    default: return RefuseStream("Illegal private stream 2 ID found in video object");
  }
}

// The scanner base calls back into this class while Scan or Interrupt runs, so the state those
// callbacks use must be up to date before either call. pictures_ and analysis_.units grow together
// and share their indices.
class Analyser final : private mpeg::VideoScanner {
 public:
  Analyser(mpeg::StreamReader& reader, VobAnalysis& analysis) : reader_(reader), analysis_(analysis) {}

  ResultCode Run() {
    const bool elementary = analysis_.kind == mpeg::StreamKind::Elementary;
    KO_TRY(elementary ? ScanElementaryStream() : ReadPacks());
    KO_TRY(Interrupt());
    if (!sequenceHeader()) return RefuseStream("File does not contain a video stream");
    analysis_.video = *sequenceHeader();
    analysis_.videoVersion = videoVersion();
    if (!elementary) return CompleteUnits();
    DescribeElementaryObject(analysis_);
    return ResultCode::Ok;
  }

 private:
  // What is known of a unit's pictures before the frame rate and the next unit are.
  struct Pictures {
    std::optional<mpeg::Ticks> firstPts;
    uint32_t count = 0;
    uint32_t countAtSequenceEnd = 0;
  };

  ResultCode ScanElementaryStream() {
    for (Bytes piece;; reader_.Skip(piece.size())) {
      KO_TRY(reader_.Peek(kScanPieceSize, piece));
      if (piece.empty()) break;
      KO_TRY(Scan(piece));
    }
    analysis_.streamSize = reader_.position();
    return ResultCode::Ok;
  }

  // Whatever follows the last whole pack is ignored.
  ResultCode ReadPacks() {
    // The count rises after the body, so inside it analysis_.packs is the index of the current
    // pack. A pack that holds the program end code is still counted, because ended_ is tested only
    // afterwards.
    for (Bytes pack; !ended_ && analysis_.packs < UINT32_MAX; ++analysis_.packs, reader_.Skip(kPackSize)) {
      KO_TRY(reader_.Peek(kPackSize, pack));
      if (pack.size() < kPackSize || !mpeg::BeginsWithStartCode(pack, mpeg::kPackCode)) break;
      if (analysis_.packs == 0 && mpeg::VersionOfPack(pack) != mpeg::Version::Mpeg2) {
        return RefuseStream("File contains an MPEG program stream of an unsupported version");
      }
      KO_TRY(IsNavPack(pack) ? ProcessNavPack(pack) : ProcessPackets(pack));
    }
    return ResultCode::Ok;
  }

  ResultCode ProcessPackets(Bytes pack) {
    Bytes rest = pack.subspan(mpeg::PackHeaderSize(pack, mpeg::Version::Mpeg2));
    // Packets must fill the pack exactly. The loop stops at the first bytes that do not form a
    // whole packet, and anything left over then refuses the file. After an end code the rest of
    // the pack must still consist of packets.
    while (mpeg::BeginsWithStartCode(rest) && !mpeg::BeginsWithStartCode(rest, mpeg::kPackCode)) {
      if (mpeg::BeginsWithStartCode(rest, mpeg::kProgramEndCode)) {
        ReportMessage("Program End Code found in video object for DVD Video", MsgSeverity::Warning);
        ended_ = true;
        rest = rest.subspan(mpeg::kStartCodeSize);
        continue;
      }
      const std::optional<mpeg::Packet> packet = mpeg::TakePacket(rest);
      if (!packet) break;
      KO_TRY(ProcessPacket(*packet));
      rest = rest.subspan(packet->bytes.size());
    }
    return rest.empty() ? ResultCode::Ok : RefuseStream("Incomplete pack found in video object");
  }

  ResultCode ProcessPacket(const mpeg::Packet& packet) {
    const uint8_t id = packet.id();
    if (id == mpeg::kPaddingStream) return ResultCode::Ok;
    if (id == mpeg::kPrivateStream2) return CheckPrivateStream2(packet);
    if (id == mpeg::kSystemHeaderCode)
      return RefuseStream("Found system header at illegal pack offset in video object");

    const mpeg::PacketPayload payload = mpeg::PayloadOf(packet, mpeg::Version::Mpeg2).value_or(mpeg::PacketPayload{});
    if (mpeg::IsVideoStream(id)) return ProcessVideo(id, payload);
    if (!mpeg::IsAudioStream(id) && id != mpeg::kPrivateStream1)
      return RefuseStream("Unexpected packet ID found in video object");

    std::optional<size_t> stream;
    KO_TRY(RegisterAudioPacket(id, payload.bytes, analysis_.audio, stream));
    if (stream && payload.pts) NoteAudioPack(*stream, *payload.pts);
    return ResultCode::Ok;
  }

  ResultCode ProcessVideo(uint8_t id, const mpeg::PacketPayload& payload) {
    if (id != mpeg::kFirstVideoStream) return RefuseStream("Illegal video stream ID found in video object");
    // The unit takes the first timestamp found among its video packets; a packet without one
    // leaves the search open for the next.
    if (!pictures_.empty() && !pictures_.back().firstPts) pictures_.back().firstPts = payload.pts;
    KO_TRY(Scan(payload.bytes));
    // Set after Scan, so that during the scan OnFrame still finds here the previous pack that
    // carried video.
    if (!payload.bytes.empty()) lastVideoPack_ = analysis_.packs;
    return ResultCode::Ok;
  }

  // The pack to remember is the last that is not presented after the unit's start, or else the first.
  void NoteAudioPack(size_t stream, mpeg::Ticks pts) {
    if (pictures_.empty()) return;
    VideoUnit& unit = analysis_.units.back();
    // With a unit starting at 90000, audio at 89000 in pack 3, 90000 in pack 9 and 93000 in pack
    // 15 leaves 9. If the first audio is already later than the start, it stays. While the unit
    // has no video timestamp, each new pack replaces the last.
    if (unit.audioPacks[stream] != 0 && pts > pictures_.back().firstPts.value_or(UINT32_MAX)) return;
    // The distance is capped to fit 16 bits: 40000 packs are stored as 32767. It cannot be 0, the
    // mark for none, because the unit's own first pack is the navigation pack.
    unit.audioPacks[stream] = static_cast<uint16_t>(std::min(analysis_.packs - unit.firstPack, kFarthestAudioPack));
  }

  ResultCode ProcessNavPack(Bytes bytes) {
    if (analysis_.units.empty() && analysis_.packs != 0) {
      return RefuseStream("First pack of video object does not contain a NV_PCK");
    }
    NavPack pack;
    KO_TRY(ReadNavPack(bytes, pack));
    declaredAudioStreams_ = std::max(declaredAudioStreams_, pack.systemHeader.audioBound());
    // Must come before the new unit is added, since a frame reported by this call belongs to the
    // unit that is ending.
    KO_TRY(Interrupt());

    std::vector<uint32_t>& cellStarts = analysis_.cellStarts;
    // A cell begins at the first unit, whatever its ID, and then where the ID is the next number
    // in turn. IDs 1, 1, 2, 2, 3 give starts 0, 2 and 4; a repeated or skipped number starts none.
    // The unit is not yet in the list, so the list's size is its index.
    if (cellStarts.empty() || pack.dsi.cellId == cellStarts.size() + 1) {
      cellStarts.push_back(static_cast<uint32_t>(analysis_.units.size()));
    }
    const uint32_t given = pack.dsi.clockReference;
    // A zero clock reference in the DSI counts as absent, and the one in the pack header is used.
    const uint32_t clock = given != 0 ? given : mpeg::ClockReferenceOfPack(bytes, mpeg::Version::Mpeg2);
    analysis_.units.push_back({.firstPack = analysis_.packs, .clockReference = clock});
    pictures_.emplace_back();
    return ResultCode::Ok;
  }

  ResultCode OnSequenceHeader(const mpeg::SequenceHeader& header) override {
    const bool allowed = std::ranges::count(kPictureSizes, header.size) != 0;
    return allowed ? ResultCode::Ok : RefuseStream("Picture size of video stream is illegal for DVD Video");
  }

  size_t NextStartCode(Bytes piece, size_t from, uint8_t& code) override {
    return reader_.FindStartCode(piece, from, code);
  }

  void OnFrame(const mpeg::Frame& frame) override {
    // Elementary streams have no navigation packs, so their frames all end here.
    if (pictures_.empty()) return;
    Pictures& pictures = pictures_.back();
    ++pictures.count;
    if (frame.nextCode == mpeg::kSequenceEndCode) pictures.countAtSequenceEnd = pictures.count;

    VideoUnit& unit = analysis_.units.back();
    const auto isReference = [](PictureType type) { return IsOneOf(type, PictureType::Intra, PictureType::Predicted); };
    if (!isReference(frame.topField) || !isReference(frame.bottomField)) return;
    // The first reference picture must stand on its own.
    if (!IsOneOf(PictureType::Intra, frame.topField, frame.bottomField) && unit.referencePictureEnds[0] == 0) return;

    // A frame is reported when the code after it is met. If no more than that code has been
    // scanned, the frame's data ended in the previous video pack: in a unit starting at pack 100,
    // with video last in pack 110 and the code in pack 112, the end is 10.
    const bool endedInEarlierPack = frame.scanned <= mpeg::kStartCodeSize;
    const uint32_t end = (endedInEarlierPack ? lastVideoPack_ : analysis_.packs) - unit.firstPack;
    // Frames that end in the same pack share a slot, and ends beyond the third are dropped: 5, 5,
    // 9 gives {5, 9, 0}.
    for (uint32_t& slot : unit.referencePictureEnds) {
      if (slot == 0) slot = end;
      if (slot == end) break;
    }
  }

  ResultCode CompleteUnits() {
    if (analysis_.CountAudioStreams() != declaredAudioStreams_) {
      ReportMessage("Wrong number of audio streams reported by system header", MsgSeverity::Warning);
    }
    std::vector<VideoUnit>& units = analysis_.units;
    if (units.empty())
      return ReportFailure("First pack of video object does not contain a NV_PCK", ResultCode::Internal);

    const mpeg::Ticks frame = analysis_.clock().frameTicks();
    for (size_t i = 0; i < units.size(); ++i) {
      VideoUnit& unit = units[i];
      VideoUnit* previous = i > 0 ? &units[i - 1] : nullptr;
      const Pictures& pictures = pictures_[i];
      unit.packs = (i + 1 < units.size() ? units[i + 1].firstPack : analysis_.packs) - unit.firstPack;
      // Without a timestamp the unit continues from the previous unit's end, which at this point
      // is still the end reckoned from its pictures. The first unit falls back to 0.
      unit.start = pictures.firstPts.value_or(previous ? previous->end : 0);
      unit.end = unit.start + pictures.count * frame;
      if (pictures.countAtSequenceEnd != 0) unit.sequenceEnd = unit.start + pictures.countAtSequenceEnd * frame;
      // A unit lasts until the next begins, unless the clock starts anew there.
      if (previous && unit.start >= previous->start) previous->end = unit.start;
    }
    return ResultCode::Ok;
  }

  mpeg::StreamReader& reader_;
  VobAnalysis& analysis_;
  std::vector<Pictures> pictures_;  // by unit
  uint32_t lastVideoPack_ = 0;
  // The highest audio bound given by any navigation pack. A difference from the streams found only
  // causes a warning.
  size_t declaredAudioStreams_ = 0;
  bool ended_ = false;
};

}  // namespace

size_t VobAnalysis::CountAudioStreams() const {
  return std::ranges::count_if(audio, [](const auto& stream) { return stream.has_value(); });
}

ResultCode AnalyseVideoObject(Window window, const HostPath& path, VobAnalysis& analysis) {
  // Clears the results of an earlier run. After a failure the analysis may be partly filled. The
  // kind must be detected before Run, which chooses its path by it.
  analysis = {};
  mpeg::StreamReader reader(window);
  KO_TRY(reader.Open(path));
  reader.FindStartCodesAhead();
  KO_TRY(reader.DetectKind(analysis.kind));
  reader.ShowProgress(BarKind::DvdStream);
  return Analyser(reader, analysis).Run();
}

}  // namespace ko::dvd
