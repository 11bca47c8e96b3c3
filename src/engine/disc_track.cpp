// A track whose sectors come from a disc in another drive.

#include <algorithm>
#include <optional>

#include "device/dev_object.h"
#include "device/subheader.h"
#include "engine/copied_track.h"
#include "engine/fs_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

// Sends the buffers of the source drive on: first the sectors of the pre-gap, then the track's.
class TrackRelay {
 public:
  // The read start is known when the pre-gap is wanted: drives often cannot read all of it.
  TrackRelay(FsVolumeZone& zone, Window window, uint32_t preGap, uint64_t sectors, std::optional<uint32_t> readStart,
             bool ignoreReadErrors)
      : zone_(zone),
        window_(window),
        preGapLeft_(preGap),
        left_(preGap + sectors),
        readStart_(readStart),
        ignoreReadErrors_(ignoreReadErrors) {}

  DevReadAnswer CopyCB(const DevReadReport& buffer) {
    // The first failure sticks: buffers that still arrive after it, or after the last wanted
    // sector, are ignored and answered with Stop.
    if (!Failed(result_) && left_ != 0) result_ = Take(buffer);
    return Failed(result_) || left_ == 0 ? DevReadAnswer::Stop : DevReadAnswer::Continue;
  }

  ResultCode Finish(ResultCode readResult) {
    // The relay's own failure goes first, because the read's result may be no more than a
    // consequence of the Stop it was given.
    KO_TRY(FirstFailure(result_, readResult));
    // The zone was promised a fixed number of sectors. What the source did not deliver is made up
    // with zeros, so that the track keeps its length.
    return SendZeroSectors(left_);
  }

 private:
  ResultCode Take(const DevReadReport& buffer) {
    if (Failed(buffer.status)) {
      MsgPrint(MsgSeverity::Error, MsgId::Plain, {MsgLoadW(MsgId::DeviceError, {MsgId::DevRead, buffer.errorText})});
      if (!ignoreReadErrors_) return ResultCode::FileRead;
      // Several errors may follow one another before data comes again; the gap starts at the
      // earliest, so a later one must not replace it.
      if (!unreadFrom_) unreadFrom_ = buffer.firstSector;
    }
    // A report of an error may bring no data. Its sectors are made up for when the next data shows
    // where reading went on, or in Finish.
    if (buffer.data.empty()) return ResultCode::Ok;
    if (buffer.data.size() != size_t{buffer.sectors} * zone_.sectorSize()) {
      return ReportInternalError("Inconsistent sector size in FsVolumeZoneDisc::CopyCB()");
    }
    KO_TRY(MakeUpForMissing(buffer.firstSector));
    return Send(buffer.data);
  }

  // Sectors that the drive has left out must not shift those behind them.
  ResultCode MakeUpForMissing(uint32_t firstSector) {
    // Both addresses are used up by the first data that follows, or the same gap would be filled
    // twice.
    const std::optional<uint32_t> unreadFrom = std::exchange(unreadFrom_, std::nullopt);
    const std::optional<uint32_t> readStart = std::exchange(readStart_, std::nullopt);
    // The drive may skip part of the pre-gap, but not more than that without an error. With the
    // start at 850 and a pre-gap of 150, first data at 900 passes and 1,001 is refused. The
    // subtraction is unsigned, so an address in front of the start becomes huge and is refused
    // too.
    if (readStart && unreadFrom.value_or(firstSector) - *readStart > preGapLeft_) {
      return ReportInternalError("Inconsistent address in FsVolumeZoneDisc::CopyCB()");
    }
    // Counts from the read start if that is still pending, else from the first unread sector, else
    // gives 0. Start 850, an error at 900 and data from 1,200 make 350 zero sectors.
    return SendZeroSectors(firstSector - readStart.value_or(unreadFrom.value_or(firstSector)));
  }

  ResultCode SendZeroSectors(uint64_t count) {
    MutableBytes sector;
    KO_TRY(zone_.GetRecBuffer(sector));
    sector = sector.first(zone_.sectorSize());
    if (count != 0) FillBytes(sector);
    // An XA sector of zeros alone would have no data submode, so the subheader is put in front.
    if (zone_.mode() == ZoneMode::Xa) CopyBytes(sector, DataSubheader());
    // The count is limited before the loop, because Send lowers left_ with each sector.
    for (count = std::min(count, left_); count != 0; --count) KO_TRY(Send(sector));
    return ResultCode::Ok;
  }

  ResultCode Send(Bytes data) {
    const uint32_t sectorSize = zone_.sectorSize();
    // Sectors beyond the planned number are cut off. With 4 sectors of pre-gap left, a buffer of
    // 10 sends 4 as pre-gap and 6 as track data.
    const uint64_t sectors = std::min<uint64_t>(data.size() / sectorSize, left_);
    const uint64_t inPreGap = std::min(sectors, preGapLeft_);
    left_ -= sectors;
    preGapLeft_ -= inPreGap;
    if (inPreGap != 0) KO_TRY(zone_.SendRecPreGap(window_, data.first(inPreGap * sectorSize)));
    return zone_.SendRecData(window_, data.subspan(inPreGap * sectorSize, (sectors - inPreGap) * sectorSize));
  }

  FsVolumeZone& zone_;
  Window window_;
  // A part of left_, not an addition to it: Send lowers both for a sector of the pre-gap.
  uint64_t preGapLeft_;
  uint64_t left_;  // sectors, the pre-gap's included
  std::optional<uint32_t> readStart_;
  std::optional<uint32_t> unreadFrom_;  // since a read error that was ignored
  bool ignoreReadErrors_;
  ResultCode result_ = ResultCode::Ok;
};

ResultCode FindFirstTrack(Window window, DevObject& device, const TrackSelection& selection, uint32_t& track) {
  if (selection.all) {
    DevCopyDiscInfo disc;
    KO_TRY(device.CopyGetDiscInfo(window, disc));
    track = disc.firstTrack;
    return ResultCode::Ok;
  }
  // Track numbers start at 1. If none is selected, the result is kMaxTracks + 1, which
  // FindStartOfPreGap takes as no track.
  track = 1;
  while (track <= kMaxTracks && !selection.tracks[track]) ++track;
  return ResultCode::Ok;
}

// The address wraps around for the first track, as do those that the drive reports.
ResultCode FindStartOfPreGap(Window window, DevObject& device, const TrackSelection& selection, uint32_t preGap,
                             std::optional<uint32_t>& start) {
  uint32_t track = 0;
  KO_TRY(FindFirstTrack(window, device, selection, track));
  // The start stays empty, and the relay then does without the address check on the first data.
  if (track == 0 || track > kMaxTracks) return ResultCode::Ok;
  DevCopyTrackInfo info;
  KO_TRY(device.CopyGetTrackInfo(window, track, info));
  // A track at sector 0 with a pre-gap of 150 starts at 4,294,967,146; subtracting that from a
  // first sector 0 gives 150 again, as both are 32-bit unsigned.
  start = info.start - preGap;
  return ResultCode::Ok;
}

}  // namespace

ResultCode FsVolumeZoneDisc::SetTrackParameters(const koTrackParam& param, const DevReadTracksParam& source) {
  Reset();
  source_ = source;
  ResultCode result = TakeParameters(param);
  if (!Failed(result)) result = SettleTrackLength();
  // Reset sets the parameters to zero, so the test for a pre-gap below fails and the item stays
  // empty.
  if (Failed(result)) Reset();
  if (IsAudioTrack() && param_.PreGapLength != 0 && source.withPreGap) param_.PreGapInFile = 1;
  return result;
}

void FsVolumeZoneDisc::Reset() {
  FsVolumeZoneCopy::Reset();
  source_ = {};
}

ResultCode FsVolumeZoneDisc::CheckAndAdoptZoneMode() {
  KO_TRY(CheckZoneFitsTrack("Incompatible mode in FsVolumeZoneDisc::CheckAndAdoptZoneMode()"));
  // The drive's buffers are sent on unconverted, so the source's sector size must be the zone's. A
  // size that TakeParameters accepts, such as 2,352 for Mode 1, can still be refused here.
  if (param_.SectorSize == zone()->sectorSize()) return ResultCode::Ok;
  ReportInternalError("Incompatible sector size in FsVolumeZoneDisc::CheckAndAdoptZoneMode()");
  return ResultCode::BadRequest;
}

ResultCode FsVolumeZoneDisc::Write(Window window) {
  DevObject* const device = zone()->volume()->readDevice();
  if (!device) return ReportInternalError("No read device assigned in FsVolumeZoneDisc::SendDataFromDevice()");

  DevReadTracksParam read = source_;
  // Whether the pre-gap is read follows from whether it is to be sent, not from the setting in the
  // stored source.
  read.withPreGap = PreGapToSend() != 0;
  std::optional<uint32_t> readStart;
  if (read.withPreGap) KO_TRY(FindStartOfPreGap(window, *device, read.selection, PreGapToSend(), readStart));

  // Has to come before the relay sends its first sector. The count from the zone's size takes in
  // the post-gap if Place included it.
  KO_TRY(zone()->BeginPreGap(window, PreGapToSend()));
  TrackRelay relay(*zone(), window, PreGapToSend(), size() / zone()->sectorSize(), readStart, read.ignoreReadErrors);
  // The read runs to its end before Finish is entered, so the callback's references to the relay
  // stay valid and the zeros come last.
  return relay.Finish(
      device->VerifyTracks(window, read, [&](const DevReadReport& buffer) { return relay.CopyCB(buffer); }));
}

}  // namespace ko
