// Creating a track volume, and mounting a disc under any data volume.
#include "volume/data_image_volume.h"

#include "engine/medium.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The test works one way: these formats are refused on anything but a recordable CD, while the
// others may still be mounted on one.
bool NeedsCd(uint32_t format) {
  return IsOneOf<int64_t>(format, KO_FORMAT_DATA_CD, KO_FORMAT_TRACKS_CD, KO_FORMAT_SESSION_CD,
                          KO_FORMAT_DATA_OR_SESSION_CD);
}

ResultCode RefuseDisc(std::string_view reason) { return ReportFailure(reason, ResultCode::UnsupportedMedium); }

// Sends the host to KoDevFinalise only where that closes the session, and says what becomes of its tracks.
ResultCode RefuseOpenSession(Window window, DevObject& device) {
  constexpr std::string_view kOpen = "Last session of disc has not been finalised yet";
  DevObject::SessionClosing closing;
  // The preview only asks what closing would do. If it fails or is refused, the message names no
  // remedy, because KoDevFinalise would not help the host either.
  if (Failed(device.PreviewClosing(window, closing)) || closing.refused) return RefuseDisc(kOpen);
  if (closing.closed == 0) {
    return RefuseDisc(std::string(kOpen) +
                      "; it holds only a recording that was cut off before anything of it reached the disc, and "
                      "KoDevFinalise with KO_CLOSE_SESSION leaves that out");
  }
  return RefuseDisc(std::string(kOpen) +
                    "; KoDevFinalise with KO_CLOSE_SESSION closes it with all that was recorded in it");
}

}  // namespace

// No zone is made here, so the volume stays empty until tracks are added, and Update answers
// BadRequest until then.
ResultCode DataImageVolume::Create(Window window, const koVolOptionsW& options) {
  if (options.Format != KO_FORMAT_TRACKS_CD && options.Format != KO_FORMAT_TRACKS) return ResultCode::BadParameter;
  SetFormat(options.Format);
  KO_TRY(SetVolumeParams({.catalogNumber = std::string(TextOf(options.For.Tracks.CatalogueNo))}));
  return KoVolume::Create(window, options);
}

ResultCode DataImageVolume::MountDev(Window window, DevObject& device) {
  KO_TRY(MountMedium(window, device));
  // AdoptMedium runs only on a disc that passed the checks, as it already builds zones from the
  // disc's tracks. On failure the virtual UnmountDev also drops what a derived class has set up,
  // and its own result is ignored so that the caller learns why the disc was refused.
  ResultCode result = CheckMultiSession(window);
  if (!Failed(result)) result = AdoptMedium(window);
  if (Failed(result)) Ignore(UnmountDev(window));
  return result;
}

ResultCode DataImageVolume::UnmountDev(Window window) {
  // A locked volume is left before anything is deleted. Otherwise only the zones of the disc's
  // tracks go, and the volume's own stay for the next disc.
  KO_TRY(IsLocked());
  DeleteRecordedZones();
  return DataVolumeBase::UnmountDev(window);
}

ResultCode DataImageVolume::CheckMultiSession(Window window) {
  // Formatting would wipe the session that is to be continued.
  if (ContinuesSession()) medium()->SetFormatDisc(false);
  KO_TRY(RefreshMedium(window));
  const MediumType type = GetMediaType();
  if (type == MediumType::Unknown) return ResultCode::NotReady;
  // The type has to be known first: Unknown gives NotReady, which tells the host to wait rather
  // than to change the disc.
  if (NeedsCd(format()) && !IsRecordableCd(type)) return ResultCode::WrongMedium;
  KO_TRY(medium()->CheckDeviceRecords());
  if (medium()->info().writeProtected) {
    return ReportFailure("The disc is write-protected, so nothing can be recorded on it", ResultCode::MediumState);
  }

  if (HasOneTrackOnly(medium()->GetMediaType())) return CheckOverwritableDisc(window);
  return IsSequential(type) ? CheckSequentialDisc(window) : ResultCode::WrongMedium;
}

ResultCode DataImageVolume::CheckSequentialDisc(Window window) {
  const DevMedium& disc = medium()->facts();
  if (!disc.info.appendable) {
    return ReportFailure("The disc is closed, so nothing more can be recorded on it", ResultCode::MediumState);
  }
  // This comes before the open-session test below, which has to know whether the tracks in that
  // session belong to a file recorded by direct recording.
  KO_TRY(LookForRecordedFile(window));
  if (IsTrackVolume()) return ResultCode::Ok;

  // The count takes in the session that is still open for recording, so 1 means that there is
  // nothing complete to continue.
  if (ContinuesSession() && disc.info.sessions < 2) {
    return RefuseDisc("Multi-session recording not applicable, no complete session present");
  }
  if (disc.HasTrackInOpenSession() && !recordedFile()) return RefuseOpenSession(window, *medium()->GetDevice());
  return ResultCode::Ok;
}

ResultCode DataImageVolume::CheckOverwritableDisc(Window window) {
  if (ContinuesSession()) {
    if (IsRandomWriteOnce(GetMediaType())) {
      return ReportFailure("Multi-session recording not applicable for this type of media", ResultCode::WrongMedium);
    }
    if (!medium()->info().hasTracks()) return RefuseDisc("Disc has not been formatted yet and cannot be extended");
  }
  // Neither a recording nor direct access or direct recording writes it; a BD-R in random recording mode takes direct
  // access.
  if (GetMediaType() == MediumType::DvdRamWriteOnce) return medium()->RefuseVolumes();
  const DevMediumInfo& info = medium()->info();
  // One track numbered 1 passes, and so does a disc that reports 0 for both; tracks 1 to 2 are
  // refused.
  if (info.firstTrack > 1 || info.firstTrack != info.lastTrack) {
    return RefuseDisc("Multiple tracks are not supported on this type of media");
  }
  // A disc about to be formatted loses its contents, so it is not searched. For a continued
  // session CheckMultiSession has switched formatting off, and the search takes place.
  return medium()->GetFormatDisc() ? ResultCode::Ok : LookForRecordedFile(window);
}

ResultCode DataImageVolume::LookForRecordedFile(Window window) {
  // Finding no file is the usual case and counts as success. A file that is found stays imported,
  // and recordedFile() then steers the later mounting and layout.
  const ResultCode result = VdrImportFile(window);
  if (result == ResultCode::ObjectNotFound) return ResultCode::Ok;
  KO_TRY(result);
  const bool applicable = ContinuesSession() || IsOneOf<int64_t>(format(), KO_FORMAT_DATA_CD, KO_FORMAT_DATA);
  return applicable ? ResultCode::Ok : RefuseDisc("Disc contains recorded file, format is not applicable");
}

ResultCode DataImageVolume::ImportRecordedTracks(Window window) {
  KO_TRY(RefreshMedium(window));
  if (HasOneTrackOnly(medium()->GetMediaType())) return ResultCode::Ok;

  DeleteRecordedZones();
  const DevMedium& disc = medium()->facts();
  // Going from the last track down and inserting each zone at the front leaves them in ascending
  // order: 3, then 2, then 1 gives 1, 2, 3, followed by the volume's own zones.
  for (uint32_t number = disc.info.lastTrack; disc.info.HasTrack(number); --number) {
    // The tracks of a recorded file's session are still to be completed.
    if (recordedFile() && disc.tracks[number].session >= disc.info.sessions) continue;
    std::unique_ptr<FsVolumeZone> zone;
    KO_TRY(GetCompatibleZone(disc.tracks[number], zone));
    // From here the volume owns the zone. If a later track fails, MountDev unmounts, and that
    // deletes the zones inserted so far.
    KO_TRY(InsertZoneBefore(*zone.release(), GetFirstZone()));
  }
  return ResultCode::Ok;
}

// The loop relies on a zone leaving the volume's list when it is deleted, which is what moves
// GetFirstZone on.
void DataImageVolume::DeleteRecordedZones() {
  while (GetFirstZone() != GetFirstZoneToRecord()) delete GetFirstZone();
}

}  // namespace ko
