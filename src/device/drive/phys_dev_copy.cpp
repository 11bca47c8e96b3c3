// The copy session of a drive, in which whole tracks are described and read.
#include "device/drive/disc_items.h"
#include "device/drive/phys_dev.h"
#include "device/drive/track_files.h"
#include "device/drive/track_reader.h"
#include "device/session_layout.h"

namespace ko {
namespace {

ResultCode Checked(DevStatus status) { return FsMapError(ReportDriveError(status)); }

// A drive that cannot read a code refuses the command.
DevStatus UnlessUnsupported(DevStatus status) { return IsIllegalRequest(status) ? DevStatus::Ok : status; }

// READ SUB-CHANNEL belongs to the features by which a drive reads more of a CD than its sectors. A drive that has
// neither reads a CD by the plain READ alone, and may take the command for another one.
bool ReadsCodes(Mmc& mmc) {
  MmcFeatures features;
  return !Failed(mmc.GetConfiguration(features)) &&
         (features.Has(Feature::CdRead) || features.Has(Feature::CdAudioPlay));
}

}  // namespace

ResultCode PhysDev::CopyOpenDev(Window window, const DevCopyOptions* options) {
  if (copy_.open) return ResultCode::Ok;
  KO_TRY(FsMapError(GetInfo(window, false)));
  if (options) copy_.options = *options;
  copy_.open = true;
  return ResultCode::Ok;
}

ResultCode PhysDev::CheckCopySession(Window window) {
  if (!copy_.open) return MapCopyError(CopyResult::NotReady);
  if (session_ || write_.incUnderWay) return MapCopyError(CopyResult::Busy);
  return FsMapError(Open(window));
}

ResultCode PhysDev::CheckCopyTracks(Window window) {
  KO_TRY(CheckCopySession(window));
  if (!info().hasTracks()) return MapCopyError(CopyResult::Blank);
  return info().lastTrack > kMaxTracks ? ResultCode::UnsupportedMedium : ResultCode::Ok;
}

ResultCode PhysDev::CheckCopyTrack(Window window, uint32_t track) {
  KO_TRY(CheckCopyTracks(window));
  return MapCopyError(info().HasTrack(track) ? CopyResult::Ok : CopyResult::BadParameter);
}

ResultCode PhysDev::CopyChangeOptions(Window window, const DevCopyOptions& options) {
  KO_TRY(CheckCopySession(window));
  copy_.options = options;
  return ResultCode::Ok;
}

ResultCode PhysDev::CopyGetDiscInfo(Window window, DevCopyDiscInfo& disc) {
  // A host begins its work with this, and may have changed the disc since the session began.
  stale_ = true;
  KO_TRY(CheckCopySession(window));
  disc = CopyDiscInfoOf(info());
  if (!IsCd(disc.type) || !info().hasTracks() || !copy_.options.readSubChannel || !ReadsCodes(mmc_)) {
    return ResultCode::Ok;
  }
  return Checked(UnlessUnsupported(mmc_.ReadCatalogNumber(disc.catalogNumber)));
}

ResultCode PhysDev::CopyGetTrackInfo(Window window, uint32_t track, DevCopyTrackInfo& info) {
  KO_TRY(CheckCopyTrack(window, track));
  const auto number = static_cast<uint8_t>(track);
  KO_TRY(Checked(MeasureTrack(mmc_, medium_, number, copy_.options.readSubChannel, info)));
  if (info.mode != CopyTrackMode::Audio || !copy_.options.readSubChannel || !ReadsCodes(mmc_)) return ResultCode::Ok;
  return Checked(UnlessUnsupported(mmc_.ReadIsrc(number, info.isrc)));
}

ResultCode PhysDev::CopyGetPacketInfo(Window window, uint32_t track, DevCopyPacketInfo& packets) {
  KO_TRY(CheckCopyTrack(window, track));
  TrackInformation recorded;
  KO_TRY(Checked(mmc_.ReadTrackInformation(track, recorded)));
  packets = {};
  if (!Has(recorded.flags, TrackFlags::Packets)) return ResultCode::Ok;
  packets.linkSize = LinkSizesOf(info().type).link();
  if (Has(recorded.flags, TrackFlags::FixedPackets) && recorded.packetSize != 0) {
    packets.packetSize = recorded.packetSize;
    packets.packets = recorded.size / recorded.packetSize;
  }
  return ResultCode::Ok;
}

ResultCode PhysDev::CopyGetCdText(Window window, std::vector<uint8_t>& packs) {
  packs.clear();
  KO_TRY(CheckCopySession(window));
  if (!IsCd(info().type) || !info().hasTracks() || !copy_.options.readCdText) return ResultCode::Ok;
  return Checked(ReadCdTextPacks(mmc_, packs));
}

ResultCode PhysDev::CopyGetUpcIsrcInfo(Window window, uint32_t track, DevUpcIsrcInfo& codes) {
  codes = {};
  stale_ = true;
  KO_TRY(CheckCopyTrack(window, track));
  if (!IsCd(info().type)) return MapCopyError(CopyResult::BadRequest);
  KO_TRY(Checked(mmc_.ReadCatalogNumber(codes.catalogNumber)));
  if (!IsAudio(medium_.tracks[track].mode)) return ResultCode::Ok;
  return Checked(mmc_.ReadIsrc(static_cast<uint8_t>(track), codes.isrc));
}

ResultCode PhysDev::CopyTracks(Window window, const DevReadTracksParam& param, const HostPath& basePath) {
  KO_TRY(CheckCopyTracks(window));
  return WriteTrackFiles(window, *this, param, basePath);
}

ResultCode PhysDev::VerifyTracks(Window window, const DevReadTracksParam& param, const DevReadCallback& callback) {
  KO_TRY(CheckCopyTracks(window));
  return ReadTracks(mmc_, medium_, param, param.checkQuality,
                    [&](const DevReadReport& report, uint32_t& /*nextSector*/) { return callback(report); });
}

ResultCode PhysDev::CopyPlayTracks(Window window, const DevPlayTracksParam& param, const DevPlayCallback& callback) {
  KO_TRY(CheckCopyTracks(window));
  const DevReadTracksParam reading{.selection = param.selection,
                                   .ignoreReadErrors = param.ignoreReadErrors,
                                   .readSubChannel = param.readSubChannel,
                                   .withPreGap = param.withPreGap,
                                   .retries = param.retries};
  return ReadTracks(mmc_, medium_, reading, param.withSectorMarks, callback);
}

}  // namespace ko
