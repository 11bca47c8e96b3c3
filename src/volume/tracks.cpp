// Adding tracks and CD-Text to a track volume.
#include "device/dev_medium.h"
#include "engine/copied_track.h"
#include "runtime/report.h"
#include "volume/data_image_volume.h"

namespace ko {
namespace {

ResultCode RefuseTrack(std::string_view reason) {
  ReportBadRequest(reason);
  return ResultCode::BadParameter;
}

ResultCode RefuseNumbering() { return RefuseTrack("Tracks must be numbered contiguously"); }

// Reads the gaps and the zone mode from the track while it is still here, because AddData() takes
// it over at the end.
ResultCode MakeTrackZone(std::unique_ptr<FsVolumeZoneCopy> track, std::unique_ptr<FsVolumeZone>& zone) {
  zone = std::make_unique<FsVolumeZone>();
  zone->SetFlags(ZoneFlags::Owned);
  zone->SetGaps(track->trackParam().PreGapLength, track->trackParam().PostGapLength);
  KO_TRY(track->GetCompatibleZoneMode(*zone));
  return zone->AddData(std::move(track));
}

}  // namespace

ResultCode DataImageVolume::CheckTakesTracks(ApiId function) const {
  KO_TRY(IsLocked());
  return IsTrackVolume() ? ResultCode::Ok : ReportNotAllowed(function);
}

ResultCode DataImageVolume::AddTrack(Window /*window*/, uint32_t number, const HostPath& path,
                                     const koTrackParam& param) {
  KO_TRY(CheckTakesTracks(ApiId::VolAddTrack));
  auto track = std::make_unique<FsVolumeZoneImage>();
  // Comes before InsertTrack(), which judges the track by the mode in its parameters.
  KO_TRY(track->SetTrackParameters(path, param));
  return InsertTrack(number, std::move(track));
}

ResultCode DataImageVolume::AddCdTextFromPacks(Window /*window*/, const koCdTextPacks& packs) {
  KO_TRY(CheckTakesTracks(ApiId::VolAddCdTextFromPacks));
  if (format() != KO_FORMAT_TRACKS_CD) return ReportBadRequest("CD-TEXT not allowed for this type of volume");
  // CD-Text goes with audio tracks alone. A volume without tracks passes, and TakesTrackMode()
  // then keeps data tracks out once there is text.
  for (const FsVolumeZone* zone = GetFirstZone(); zone; zone = GetNextZone(*zone)) {
    if (!IsAudio(zone->mode())) return ResultCode::UnsupportedMedium;
  }
  AddCdText(packs);
  return ResultCode::Ok;
}

bool DataImageVolume::TakesTrackMode(uint32_t mode) const {
  const bool cd = format() == KO_FORMAT_TRACKS_CD;
  switch (mode) {
    case KO_TRACK_MODE_AUDIO: return cd;
    case KO_TRACK_MODE_MODE2: return cd && GetCdText().empty();
    case KO_TRACK_MODE_MODE1:
    // These two modes suit a CD and other track volumes alike, as long as there is no CD-Text. The
    // modes under default are for volumes other than a CD.
    case KO_TRACK_MODE_BLOCK_2048: return GetCdText().empty();
    default: return !cd;
  }
}

ResultCode DataImageVolume::InsertTrack(uint32_t number, std::unique_ptr<FsVolumeZoneCopy> track) {
  if (number > kMaxTracks) return RefuseTrack("Illegal track number specified");
  if (!TakesTrackMode(track->trackParam().TrackMode)) return RefuseTrack("Illegal track mode for this type of volume");

  // The base is one less than the number of the first track; number 0 means behind the last. If
  // the first track comes as 5, the base becomes 4. A later 6 then has position 2, a 5 goes in
  // front of the first track, and a 4 does too but lowers the base to 3.
  uint32_t base = trackNumberBase_.value_or(number);
  if (number != 0 && number < base) return RefuseNumbering();
  if (number != 0 && number == base) --base;

  // The highest number in use so far: base 4 and two tracks give 6. The new track adds one, so
  // there must be room below kMaxTracks.
  uint32_t lastNumber = base;
  for (const FsVolumeZone* zone = GetFirstZone(); zone; zone = GetNextZone(*zone)) ++lastNumber;
  if (lastNumber >= kMaxTracks) return RefuseTrack("Maximum number of tracks exceeds the limits");

  std::unique_ptr<FsVolumeZone> zone;
  KO_TRY(MakeTrackZone(std::move(track), zone));
  FsVolumeZone* before = nullptr;
  if (number != 0) KO_TRY(FindTrackPlace(number - base, before));
  KO_TRY(InsertZoneBefore(*zone.release(), before));
  // Set last, so that a refused track leaves the numbering as it was.
  trackNumberBase_ = base;
  return ResultCode::Ok;
}

// `position` counts the tracks to be recorded, from 1. `before` is null for the place behind the last.
ResultCode DataImageVolume::FindTrackPlace(uint32_t position, FsVolumeZone*& before) const {
  for (before = GetFirstZoneToRecord(); position > 1; --position) {
    // A position one past the last track ends the loop with null and is valid; anything further
    // would leave a gap. With two tracks, 3 appends and 4 is refused.
    if (!before) return RefuseNumbering();
    before = GetNextZone(*before);
  }
  return ResultCode::Ok;
}

}  // namespace ko
