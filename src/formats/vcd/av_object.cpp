/*
 * Takes an MPEG file through analysis, layout and recording. Analyse fills stream_ and sets the
 * empty sectors in front and behind, Place fixes the total, and Write opens the file again and
 * fills those sectors in the same order. ExtendTo changes the rear count, so it has to come before
 * Place.
 */
#include "formats/vcd/av_object.h"

#include "base/sector.h"
#include "formats/vcd/base_volume.h"
#include "formats/vcd/pack_reader.h"
#include "formats/vcd/sector_writer.h"
#include "formats/vcd/still_packetiser.h"
#include "formats/vcd/stream_rules.h"
#include "formats/vcd/stream_subheader.h"

namespace ko {
namespace {

constexpr uint32_t kMpeg1RearSectors = 45;
constexpr uint32_t kDataTrack = 1;

}  // namespace

VideoCdAvObject::VideoCdAvObject(VideoCdBaseVolume& volume) : VideoCdFile(volume), handle_(volume) {}

uint8_t VideoCdAvObject::GetContentCode() const { return ContentCodeOf(stream_, format()); }

ResultCode VideoCdAvObject::Analyse(Window window, const HostPath& path, uint8_t fileNumber) {
  KO_TRY(AnalyseStream(window, path, format(), stream_));
  fileNumber_ = fileNumber;
  // An MPEG-2 program stream takes neither branch and keeps its counts, which start at zero.
  if (stream_.kind == mpeg::StreamKind::Elementary) {
    rearSectors_ = 1;
  } else if (stream_.version == mpeg::Version::Mpeg1) {
    // The stream's clock counts from the start of the file's sectors.
    leadSectors_ = stream_.firstClockReference / kTicksPerSector;
    rearSectors_ = kMpeg1RearSectors;
  }
  return ResultCode::Ok;
}

void VideoCdAvObject::ExtendTo(uint32_t total) { rearSectors_ += Remainder(total, sectors()); }

ResultCode VideoCdAvObject::Place(Window) {
  SetSectorCount(sectors());
  return ResultCode::Ok;
}

ResultCode VideoCdAvObject::Write(Window window) {
  mpeg::StreamReader reader(window);
  KO_TRY(reader.Open(stream_.path));
  SectorWriter writer(window, *zone());
  const Subheader rear = RearSubheader(format(), fileNumber_);
  KO_TRY(writer.PutEmpty({.fileNumber = fileNumber_, .submode = rear.submode}, leadSectors_));

  const bool still = stream_.kind == mpeg::StreamKind::Elementary;
  KO_TRY(still ? WriteStill(reader, stream_, fileNumber_, writer) : WriteProgramStream(reader, writer));
  // A still's end sector is included in rearSectors_ but is not one of the empty ones: with a
  // count of 1, none follows.
  KO_TRY(writer.PutEmpty(rear, rearSectors_ - (still ? 1 : 0)));
  return writer.Flush();
}

// The file may have changed since its analysis, and must still give exactly the packs that were laid out.
ResultCode VideoCdAvObject::WriteProgramStream(mpeg::StreamReader& reader, SectorWriter& writer) const {
  const bool inSegment = zone()->trackNumber() == kDataTrack;
  PackReader packs(reader);
  for (uint32_t written = 0;; ++written) {
    PackSubheader subheader(stream_.version, fileNumber_);
    const auto mark = [&](const mpeg::Packet& packet) {
      // A pack of another version is refused below, so its packets are not marked by this
      // version's rules.
      if (packs.version() == stream_.version) subheader.AddPacket(packet, inSegment);
      return ResultCode::Ok;
    };
    Bytes pack;
    const ResultCode result = packs.Next(mark, pack);
    // BadFile goes on to the check below and becomes FileRead, as the file was accepted when
    // analysed; other failures, such as Cancelled, are returned as they are.
    if (result != ResultCode::BadFile) KO_TRY(result);
    // With 300 packs laid out, calls 0 to 299 must each give a pack and call 300 must give none;
    // an earlier end or an extra pack is refused.
    if (Failed(result) || packs.version() != stream_.version || pack.empty() != (written == stream_.packs)) {
      return ReportUnreadableSource(stream_.path);
    }
    if (pack.empty()) return ResultCode::Ok;

    // Only the stream's last end code ends the record.
    if (packs.sawEndCode() && written + 1 == stream_.packs) subheader.AddEndCode();
    KO_TRY(writer.Put(subheader.With(), pack));
  }
}

}  // namespace ko
