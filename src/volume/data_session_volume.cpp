#include "volume/data_session_volume.h"

#include "engine/medium.h"
#include "runtime/report.h"

namespace ko {

ResultCode DataSessionVolume::Create(Window window, const koVolOptionsW& options) {
  if (GetFirstZone()) return ResultCode::Busy;
  if (options.Format != KO_FORMAT_SESSION_CD && options.Format != KO_FORMAT_SESSION) return ResultCode::BadParameter;
  options_ = options.For.Session;
  return CreateEmpty(window, options);
}

ResultCode DataSessionVolume::UnmountDev(Window window) {
  KO_TRY(IsLocked());
  DestroyFileSystems();
  return DataVolume::UnmountDev(window);
}

ResultCode DataSessionVolume::AdoptMedium(Window window) {
  if (IsOverwritableDisc(GetMediaType())) {
    KO_TRY(LayOverOnlyTrack());
  } else {
    medium()->SetWholeDiscTrack(false);
    KO_TRY(ImportRecordedTracks(window));
  }

  const DevTrackEntry* track = FindReferenceTrack();
  if (!track) return ReportBadRequest("Addressed session does not exist");
  if (!IsDataTrackMode(track->mode)) return ReportBadRequest("First track in reference session is not a data track");
  return CheckDataMode(track->mode);
}

// The new session then overwrites the old one in place.
ResultCode DataSessionVolume::LayOverOnlyTrack() {
  const DevMedium& disc = medium()->facts();
  if (disc.info.firstTrack != 1 || disc.info.lastTrack != 1) return ResultCode::UnsupportedMedium;
  FsVolumeZone& zone = *GetDataZone();
  zone.SetTrackNumber(1);
  zone.SetExtent(disc.lastTrack().start, disc.lastTrack().length);
  zone.SetFlags(ZoneFlags::LaidOut);
  return ResultCode::Ok;
}

const DevTrackEntry* DataSessionVolume::FindReferenceTrack() const {
  const DevMedium& disc = medium()->facts();
  const uint32_t session = options_.ReferenceSession != 0 ? options_.ReferenceSession : disc.lastTrack().session;
  for (uint32_t number = disc.info.firstTrack; disc.info.HasTrack(number); ++number) {
    if (disc.tracks[number].session == session) return &disc.tracks[number];
  }
  return nullptr;
}

ResultCode DataSessionVolume::Update(Window window, LayoutFor purpose, SpaceRecord* space) {
  if (fileSetMask() == FileSetMask::None) return ReportBadRequest("Session has not been added yet");
  return DataVolume::Update(window, purpose, space);
}

}  // namespace ko
