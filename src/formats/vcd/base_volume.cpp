/*
 * Sets up a Video CD volume, checks the medium it is mounted on, and starts the recording. Create
 * makes the data zone, the file sets and the fixed directories, in that order. The space query and
 * WriteToDisc both go through the format's LayOut, so a size is worked out by the same route as
 * the recording. Requests for images and for a CD-i application are refused.
 */
#include "formats/vcd/base_volume.h"

#include "base/sector.h"
#include "engine/medium.h"
#include "filesys/iso/iso_file_set.h"
#include "runtime/report.h"

namespace ko {
namespace {

// As long as InfoRecord::albumId, into which the volume id is converted later.
constexpr size_t kAlbumIdLength = 16;

}  // namespace

ResultCode VideoCdBaseVolume::Create(Window window, const koVolOptionsW& options) {
  // A volume that already has a zone has been created, and a second call must not build on top of
  // it.
  if (GetFirstZone()) return ResultCode::Busy;
  // Has to precede the steps below, since videoCdFormat() derives directory names and the bridge
  // mark from the stored format.
  SetFormat(options.Format);
  const koVideoCdOptionsW& disc = options.For.VideoCd;
  const VolumeParams params = {
      .setSize = disc.VolumeSetSize,
      .sequenceNumber = disc.VolumeSequenceNo,
      .setId = std::u16string(TextOf(disc.VolumeSetId)),
      .volumeId = std::u16string(TextOf(disc.VolumeId)),
      .catalogNumber = std::string(TextOf(disc.CatalogueNo)),
  };
  KO_TRY(SetVolumeParams(params, VolumeParams::kMaxSetIdLength, kAlbumIdLength));
  KO_TRY(KoVolume::Create(window, options));
  KO_TRY(CreateDataZone(ZoneMode::Xa));
  KO_TRY(CreateFileSystems(disc.JolietFileSet ? FileSetMask::IsoSide : FileSetMask::Iso9660));
  // The system id is set on each file set, so the file sets must exist by now.
  if (!videoCdFormat().IsSuperVideoCd()) KO_TRY(MarkAsCdBridge());
  return CreateDirectories();
}

ResultCode VideoCdBaseVolume::MarkAsCdBridge() {
  for (const FileSetType type : TypesIn(fileSetMask())) {
    KO_TRY(isoFileSet(type)->SetSystemId(u"CD-RTOS CD-BRIDGE"));
  }
  return ResultCode::Ok;
}

ResultCode VideoCdBaseVolume::CreateDirectories() {
  const VideoCdFormat format = videoCdFormat();
  VolDirEntry* directory = nullptr;
  if (!format.IsSuperVideoCd()) KO_TRY(VolFsFindOrCreateDirectory(u"CDI", directory));
  KO_TRY(FindOrCreateDirectory(format.trackDirectory(), directory));
  return FindOrCreateDirectory(format.controlDirectory(), directory);
}

ResultCode VideoCdBaseVolume::FindOrCreateDirectory(std::u16string_view name, VolDirEntry*& directory) {
  KO_TRY(VolFsFindOrCreateDirectory(name, directory));
  // Only the track and control directories come through here; CDI is created directly and stays
  // unpinned.
  directory->Pin();
  return ResultCode::Ok;
}

ResultCode VideoCdBaseVolume::MountDev(Window window, DevObject& device) {
  ResultCode result = MountMedium(window, device);
  // Returns before the clean-up below, which would otherwise undo the mount that was already
  // there.
  if (result == ResultCode::AlreadyMounted) return result;
  if (!Failed(result)) result = CheckMedium(window);
  // The outcome of unmounting is dropped so that the caller learns why the medium was refused.
  if (Failed(result)) Ignore(UnmountDev(window));
  return result;
}

ResultCode VideoCdBaseVolume::CheckMedium(Window window) {
  KO_TRY(RefreshMedium(window));
  const DevMediumInfo& info = medium()->info();
  // Tested before the type check, which would report a medium not yet recognised as the wrong one.
  if (info.type == MediumType::Unknown) return ResultCode::NotReady;
  if (!IsRecordableCd(info.type)) return ResultCode::WrongMedium;
  if (info.hasTracks()) return ResultCode::RecordingRefused;
  KO_TRY(medium()->CheckDeviceRecords());
  return info.writeProtected ? ResultCode::MediumState : ResultCode::Ok;
}

ResultCode VideoCdBaseVolume::GetSpaceAndTimeInfo(Window window, SpaceRecord& space) {
  return LayOut(window, LayoutFor::Query, &space);
}

ResultCode VideoCdBaseVolume::WriteToDisc(Window window, CloseMode closeMode) {
  if (closeMode != CloseMode::CloseDisc) {
    ReportBadRequest("Type of finalisation not allowed for Video CD volumes");
    return ResultCode::BadParameter;
  }
  // Layout comes before RunAndUnmount, so a volume that does not fit the rules fails before any
  // writing starts.
  KO_TRY(LayOut(window, LayoutFor::Writing, nullptr));
  return RunAndUnmount(window, [&] { return WriteMedium(window); });
}

ResultCode VideoCdBaseVolume::GetUsedImageSpace(Window, const koImageOptions&, SpaceRecord&) {
  return ReportNoImages();
}

ResultCode VideoCdBaseVolume::WriteToImage(Window, const HostPath&, const koImageOptions&) { return ReportNoImages(); }

ResultCode VideoCdBaseVolume::AddCdiApplication(Window, const HostPath&, const HostPath&) {
  return ReportBadRequest("AddCdiApplication() not allowed");
}

// Zones become tracks in zone order. The lengths are the minimum for a track, not the real ones,
// which a caller that needs them has to fill in.
DevSessionParam VideoCdBaseVolume::MakeSession() const {
  DevSessionParam session = {
      .format = SessionFormat::Xa, .closeType = CloseType::Disc, .catalogNumber = params().catalogNumber};
  for (const FsVolumeZone* zone = GetFirstZone(); zone; zone = GetNextZone(*zone)) {
    DevSessionTrack& track = session.tracks.emplace_back(DevSessionTrack{
        .mode = zone->mode(),
        .flags = SessionTrackFlags::CopyProtected,
        .preGap = kPreGapSectors,
        .length = kMinTrackSectors,
        .runOut = kCdRunOut,
    });
    if (zone != GetDataZone()) track.flags |= SessionTrackFlags::RealTime;
  }
  return session;
}

}  // namespace ko
