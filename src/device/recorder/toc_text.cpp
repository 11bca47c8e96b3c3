// The table of contents in words, at the head of the image file.
#include <cstddef>

#include "device/recorder/image_format.h"
#include "device/recorder/toc_blocks.h"
#include "device/session_layout.h"
#include "platform/text.h"

namespace ko {
namespace {

using std::to_string;

class TocText {
 public:
  explicit TocText(const EmulatedMedium& medium) : medium_(medium), info_(medium.info) {}

  std::string Build() && {
    AddDisc();
    for (uint32_t number = info_.firstTrack; info_.HasTrack(number); ++number) AddTrack(number);
    for (uint32_t number = info_.firstTrack; info_.HasTrack(number); ++number) AddContents(number);
    return std::move(text_);
  }

 private:
  void AddLine(const std::string& line) { text_.append(line).append("\r\n"); }

  // Other media give a plain number, in units of which a sector has `scale`.
  std::string Address(int64_t sector, uint32_t scale = 1) const {
    const auto frames = static_cast<uint64_t>(sector + kPreGapSectors);
    if (!IsCd(info_.type)) return to_string(frames * scale);
    const auto seconds = static_cast<uint32_t>(frames / kFramesPerSecond);
    return Format("%2.2u:%2.2u:%2.2u", seconds / kSecondsPerMinute, seconds % kSecondsPerMinute,
                  static_cast<uint32_t>(frames % kFramesPerSecond));
  }

  void AddDisc() {
    AddLine("TABLE OF CONTENTS (TOC) FILE");
    AddLine("ORVEL IMAGE RECORDER");
    AddLine("BUILDERTYPE 10");
    AddLine("MEDIATYPE " + to_string(Raw(info_.type == MediumType::DvdRwOverwrite ? MediumType::DvdRw : info_.type)));
    if (!medium_.catalogNumber.empty()) AddLine("CATALOG " + medium_.catalogNumber);
    if (const StoredCdText& text = medium_.cdText; !text.packs.empty()) {
      AddLine(std::string("CDTEXTPACKS \"\" ") + (text.sixBitSymbols ? "SYMPACKS" : "RAWPACKS") + " OFFSET " +
              to_string(kCdExtOffset + offsetof(CdExtBlock, packs)) + " FROM 0 TO " + to_string(text.packs.size()));
    }
    if (info_.firstTrack > 1) AddLine("STARTINDEX " + to_string(info_.firstTrack));
    if (info_.hasTracks()) AddLine("LASTSECTOR AT " + Address(medium_.lastTrack().end()));
    if (std::any_of(medium_.tracks.begin(), medium_.tracks.end(), [](auto& track) { return track.isIncremental(); })) {
      AddLine("INCREMENTALCD");
    }
    const bool closed = info_.hasTracks() && !medium_.HasTrackInOpenSession();
    AddLine(std::string("LASTSESSION ") + (!info_.appendable ? "FINALISED" : closed ? "FIXED" : "OPEN"));
  }

  void AddTrack(uint32_t number) {
    const DevTrackEntry& track = medium_.tracks[number];
    const ImageTrackInfo& record = medium_.records[number];
    const int64_t gapStart = int64_t{track.start} - record.gapBefore - record.preGap;
    const bool audio = IsAudio(track.mode);

    if (medium_.tracks[number - 1].session != track.session) {
      const bool cdi = IsCd(info_.type) && info_.state == DiscState::CdI && !audio;
      AddLine("SESSION AT " + Address(gapStart) + (cdi ? " CD-I" : ""));
    }
    if (gapStart != track.start && record.firstWritten == 0) AddLine("PAUSE AT " + Address(gapStart));

    std::string line = "INDEX AT " + Address(int64_t{track.start} + record.firstWritten);
    if (audio && Has(track.control, TrackControl::Emphasis)) line += " PREEMPHASIS";
    if (!Has(track.control, TrackControl::CopyPermitted)) line += " COPYPROT";
    if (!record.isrc.empty()) line += " ISRC " + record.isrc;
    if (const uint32_t postGap = PostGap(number); postGap != 0) line += " POSTGAP " + to_string(postGap);
    if (track.state == TrackState::Reserved) line += " RESERVED";
    if (track.isIncremental()) line += PacketInfo(track, record);
    AddLine(line);
  }

  uint32_t PostGap(uint32_t number) const {
    const uint32_t unstored = Remainder(medium_.tracks[number].length, medium_.records[number].size);
    if (!info_.HasTrack(number + 1) || medium_.tracks[number + 1].session != medium_.tracks[number].session) {
      return unstored;
    }
    const ImageTrackInfo& next = medium_.records[number + 1];
    return Remainder(Remainder(unstored, next.gapBefore), next.preGap);
  }

  std::string PacketInfo(const DevTrackEntry& track, const ImageTrackInfo& record) const {
    const uint32_t written =
        record.recorded < record.size ? Remainder(record.recorded, LinkSizesOf(info_.type).link()) : track.length;
    return std::string(track.state == TrackState::Open ? " FORMATTED" : " INVISIBLE") + " PACKETINFO " +
           to_string(Remainder(written, record.firstWritten)) + " " +
           (record.packetSize == kVariablePackets ? "VARIABLE" : to_string(record.packetSize)) + " " +
           (record.IsComplete() ? "COMPLETE" : to_string(uint64_t{track.start} + record.recorded));
  }

  void AddContents(uint32_t number) {
    const DevTrackEntry& track = medium_.tracks[number];
    const ImageTrackInfo& record = medium_.records[number];
    if (record.recorded <= record.firstWritten) return;

    // Both count from the first stored sector.
    const uint64_t first = record.firstWritten != 0 ? uint64_t{record.storedPreGap()} + record.firstWritten : 0;
    const uint64_t end = uint64_t{record.storedPreGap()} + record.readable();
    const uint32_t sectorSize = SectorModeSize(track.mode);
    const uint64_t bytes = (end - first) * sectorSize;
    const int64_t address = int64_t{track.start} - record.storedPreGap() + static_cast<int64_t>(first);

    const std::string place = " \"\" AT " + Address(address, kRawSectorSize / kAudioFrameSize) + " OFFSET " +
                              to_string(record.fileOffset + first * sectorSize) + " FROM 0 TO ";
    if (IsAudio(track.mode)) {
      AddLine("FILE" + place + to_string(bytes / kAudioFrameSize));
    } else {
      AddLine("BINFILE" + place + to_string(bytes) + " MODE " + to_string(Raw(track.mode)) + SectorForm(track.mode));
    }
  }

  static const char* SectorForm(SectorMode mode) {
    const uint32_t size = SectorModeSize(mode);
    if (IsBlockMode(mode) || size == kDataSectorSize) return " NETSECTORS";
    return size < kRawSectorSize ? " ECCSECTORS" : " RAWSECTORS";
  }

  const EmulatedMedium& medium_;
  const DevMediumInfo& info_;
  std::string text_;
};

}  // namespace

std::string EncodeTocText(const EmulatedMedium& medium) { return TocText(medium).Build(); }

}  // namespace ko
