/*
 * Sets up a volume of files and fits its single data zone to the disc that is mounted. Create
 * checks the host's options, then makes the zone and the file systems in it, all before any disc
 * is known. The zone therefore starts as Mode 1, and AdoptMedium later gives it the mode that
 * suits the disc, by way of CheckDataMode. Session volumes share CreateEmpty and CheckDataMode but
 * choose the mode themselves.
 */
#include "volume/data_volume.h"

#include "engine/medium.h"
#include "runtime/report.h"

namespace ko {
namespace {

bool IsCdDataMode(SectorMode mode) {
  return IsOneOf(mode, SectorMode::Mode1, SectorMode::XaForm1, SectorMode::XaForm2, SectorMode::Xa);
}

ResultCode RefuseOption(std::string_view reason) {
  ReportBadRequest(reason);
  return ResultCode::BadParameter;
}

}  // namespace

ResultCode DataVolume::Create(Window window, const koVolOptionsW& options) {
  if (GetFirstZone()) return ResultCode::Busy;
  if (!IsOneOf<int64_t>(options.Format, KO_FORMAT_DATA_CD, KO_FORMAT_DATA, KO_FORMAT_DATA_OR_SESSION_CD,
                        KO_FORMAT_DATA_OR_SESSION)) {
    return ResultCode::BadParameter;
  }
  const koDataOptionsW& data = options.For.Data;
  // Unknown bits are dropped silently; the request is refused only if no known file system
  // remains.
  const FileSetMask mask = static_cast<FileSetMask>(data.FileSystems) & FileSetMask::All;
  if (mask == FileSetMask::None) return RefuseOption("Illegal or no file system selected");

  KO_TRY(SetVolumeParams({.setSize = data.VolumeSetSize,
                          .sequenceNumber = data.VolumeSequenceNo,
                          .setId = std::u16string(TextOf(data.VolumeSetId)),
                          .volumeId = std::u16string(TextOf(data.VolumeId)),
                          .catalogNumber = std::string(TextOf(data.CatalogueNo))}));
  KO_TRY(TakeDataMode(data.DataMode));
  KO_TRY(CreateEmpty(window, options));
  KO_TRY(CreateFileSystems(mask));
  WarnOfChangedVolumeId(TextOf(data.VolumeId));
  VolFsGetVolumeIds();
  return ResultCode::Ok;
}

ResultCode DataVolume::CreateEmpty(Window window, const koVolOptionsW& options) {
  SetFormat(options.Format);
  KO_TRY(KoVolume::Create(window, options));  // NOLINT(bugprone-parent-virtual-call): the parent's is for tracks
  return CreateDataZone(ZoneMode::Mode1);
}

ResultCode DataVolume::TakeDataMode(uint32_t dataMode) {
  if (dataMode == KO_TRACK_MODE_AUDIO || dataMode > KO_TRACK_MODE_BLOCK_8192) {
    return RefuseOption("Illegal data mode specified for data track");
  }
  // Only these two values fix the mode. Any other accepted value leaves dataMode_ empty, and
  // ChooseCdMode then goes by the disc.
  if (dataMode == KO_TRACK_MODE_MODE1) dataMode_ = SectorMode::Mode1;
  if (dataMode == KO_TRACK_MODE_MODE2) dataMode_ = SectorMode::Xa;
  return ResultCode::Ok;
}

ResultCode DataVolume::AdoptMedium(Window window) {
  KO_TRY(ImportRecordedTracks(window));
  if (IsRecordableCd(GetMediaType())) return CheckDataMode(ChooseCdMode());

  const uint32_t blockSize = medium()->info().blockSize;
  const SectorMode mode = BlockModeOfSize(blockSize);
  // The size is checked back against the mode found for it; without an exact match None goes on to
  // CheckDataMode, to be turned down there.
  return CheckDataMode(SectorModeSize(mode) == blockSize ? mode : SectorMode::None);
}

// The sessions of a disc should all have the mode of the first that begins with data.
SectorMode DataVolume::ChooseCdMode() const {
  if (recordedFile()) return SectorMode::Mode1;
  if (dataMode_) return *dataMode_;
  const DevMedium& disc = medium()->facts();
  uint8_t session = 0;
  for (uint32_t number = disc.info.firstTrack; disc.info.HasTrack(number); ++number) {
    const DevTrackEntry& track = disc.tracks[number];
    // Only the first track of each session is looked at. With audio and Mode 1 tracks in session 1
    // and an XA track opening session 2, the result is the XA mode, as the second track is passed
    // over.
    if (track.session <= session) continue;
    if (IsCdDataMode(track.mode)) return track.mode;
    session = track.session;
  }
  return SectorMode::Mode1;
}

ResultCode DataVolume::CheckDataMode(SectorMode trackMode) {
  if (!IsDataTrackMode(trackMode))
    return ReportFailure("Disc has unsupported data mode", ResultCode::UnsupportedMedium);
  // Every XA variant becomes the one XA zone mode; Mode 1 and the block modes are taken as they
  // are.
  return GetDataZone()->AdoptZoneMode(IsXa(trackMode) ? ZoneMode::Xa : trackMode);
}

bool DataVolume::IsDataTrackMode(SectorMode mode) { return IsCdDataMode(mode) || IsBlockMode(mode); }

}  // namespace ko
