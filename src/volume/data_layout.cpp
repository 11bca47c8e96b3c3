// The layout of a data volume: the session that it asks of the device, and the place of its directories.
#include "engine/copied_track.h"
#include "engine/medium.h"
#include "filesys/iso/iso_file_set.h"
#include "filesys/udf/udf_file_set.h"
#include "runtime/report.h"
#include "volume/data_image_volume.h"

namespace ko {
namespace {

// Both tests are ranges over the order of the enumerators, so a mode inserted between their bounds
// counts as a CD mode too.
bool IsCdMode(SectorMode mode) {
  return (mode >= SectorMode::Mode1 && mode <= SectorMode::Mode2SubChannel) ||
         (mode >= SectorMode::Audio && mode <= SectorMode::QuadAudioEmphasis);
}

// What a track's parameters ask for in the sub-channel.
void DescribeSubChannel(const koTrackParam& param, DevSessionTrack& track) {
  track.isrc = TextOf(param.Isrc).substr(0, kIsrcLength);
  // DescribeCdTrack has set this flag beforehand as its default, so a zero here clears it.
  SetFlag(track.flags, SessionTrackFlags::CopyProtected, param.CopyProhibited != 0);
  SetFlag(track.flags, SessionTrackFlags::SerialCopyManagement, param.SerialCopy != 0);

  const koAudioSource& audio = param.Source.Audio;
  // A table with more entries than KO_MAX_TRACK_INDEXES is passed over as a whole, not cut short,
  // and the track then gets no index points from it.
  if (param.TrackMode == KO_TRACK_MODE_AUDIO && audio.IndexCount <= KO_MAX_TRACK_INDEXES) {
    track.indexPoints.assign(audio.IndexTable, audio.IndexTable + audio.IndexCount);
  }
}

}  // namespace

ResultCode DataImageVolume::Update(Window window, LayoutFor purpose, SpaceRecord* space) {
  if (!GetFirstZone()) return ResultCode::BadRequest;
  KO_TRY(RefreshMedium(window));
  // Only writing insists on contents; a query may ask for the layout while the last track is still
  // empty.
  if (purpose == LayoutFor::Writing && !GetLastZone()->GetFirstData()) {
    return ReportBadRequest("Track/zone is empty and, thus, cannot be recorded");
  }
  // This has to precede DescribeSession, which chooses the recording mode by the session-at-once
  // option. Without a device, as for an image, there is nothing to set.
  if (copyNeedsAtOnce_ && medium()->GetDevice()) medium()->GetDevice()->options().sessionAtOnce = true;

  DevSessionParam session;
  KO_TRY(DescribeSession(session));
  medium()->SetWholeDiscTrack(false);
  KO_TRY(PlaceDirectories());
  KO_TRY(VdrUpdate(window, session, purpose, space));

  // The session was described as session-at-once, yet came back from VdrUpdate as something else.
  // Pre-gaps that only session-at-once can give are then put back to the standard, and since this
  // moves the tracks, the layout is done again. If no pre-gap changed, the first layout stands.
  const bool deniedAtOnce = IsRecordableCd(GetMediaType()) && medium()->options().sessionAtOnce && !session.atOnce();
  if (deniedAtOnce && RestoreStandardPreGaps(session)) return VdrUpdate(window, session, purpose, space);
  return ResultCode::Ok;
}

ResultCode DataImageVolume::DescribeSession(DevSessionParam& session) const {
  const bool cd = IsRecordableCd(GetMediaType());
  const bool atOnce = !cd || medium()->options().sessionAtOnce;
  session.recordingMode = atOnce ? RecordingMode::SessionAtOnce : RecordingMode::TrackAtOnce;
  session.closeType = CloseTypeOf(closeMode());
  if (cd) session.catalogNumber = params().catalogNumber;
  // A base of 4 makes the session start with track 5. On a disc that has tracks already the
  // numbering has to go on from those, so the base is left out.
  if (trackNumberBase_.value_or(0) != 0 && !medium()->info().hasTracks()) {
    session.firstTrack = static_cast<uint8_t>(*trackNumberBase_ + 1);
  }

  // Zones in front of the first one to record stand for tracks already on the disc and are not
  // described again.
  for (FsVolumeZone* zone = GetFirstZoneToRecord(); zone; zone = GetNextZone(*zone)) {
    DevSessionTrack& track = session.tracks.emplace_back();
    KO_TRY(cd ? DescribeCdTrack(*zone, atOnce, track) : DescribeBlockTrack(*zone, track));
  }
  return ResultCode::Ok;
}

ResultCode DataImageVolume::DescribeCdTrack(FsVolumeZone& zone, bool atOnce, DevSessionTrack& track) const {
  // Mode 1 sectors carry 2048 bytes of user data, so plain blocks fit into them unchanged. The
  // values set here hold for data zones and for KO_FORMAT_TRACKS; only KO_FORMAT_TRACKS_CD refines
  // them below.
  track.mode = zone.mode() == SectorMode::Block2048 ? SectorMode::Mode1 : zone.mode();
  track.flags = SessionTrackFlags::CopyProtected;
  track.preGap = kPreGapSectors;
  track.length = kCdMinTrackLength;

  FsVolumeZoneCopy* copy = CopiedTrackOf(zone);
  if (copy) copy->SetIncludePostGap(zone.postGap() != 0);
  if (copy && format() == KO_FORMAT_TRACKS_CD) {
    const koTrackParam& param = copy->trackParam();
    DescribeSubChannel(param, track);
    if (atOnce) track.preGap = zone.preGap();

    // The pre-gap comes from the source only if all four conditions hold. The flag for the device
    // and the setting of the copy take the same value, so that the device is told of a pre-gap
    // exactly when the copy delivers one.
    const bool sendPreGap = atOnce && Has(medium()->info().features, RecorderFeatures::PreGapAtOnce) &&
                            param.PreGapLength != 0 && param.PreGapInFile != 0;
    SetFlag(track.flags, SessionTrackFlags::PreGapWritten, sendPreGap);
    copy->SetIncludePreGap(sendPreGap);
  }
  return IsCdMode(track.mode) ? ResultCode::Ok : ResultCode::WrongMedium;
}

ResultCode DataImageVolume::DescribeBlockTrack(FsVolumeZone& zone, DevSessionTrack& track) const {
  track.mode = SectorMode::Block2048;
  track.postGap = zone.postGap();
  // The post-gap is handed to the device as a number above, so the copy must not deliver it a
  // second time.
  if (FsVolumeZoneCopy* copy = CopiedTrackOf(zone)) copy->SetIncludePostGap(false);
  return IsOneOf(zone.mode(), SectorMode::Mode1, SectorMode::Block2048) ? ResultCode::Ok : ResultCode::WrongMedium;
}

// Track-at-once recording makes the pre-gaps itself. True when a track had asked for something else.
bool DataImageVolume::RestoreStandardPreGaps(DevSessionParam& session) const {
  bool changed = false;
  for (DevSessionTrack& track : session.tracks) {
    // A gap of at least the standard length that the device makes itself is kept. A shorter one,
    // or one that was to be sent as data, is replaced: a track with preGap 0 gets kPreGapSectors
    // and counts as changed.
    if (track.preGap >= kPreGapSectors && !Has(track.flags, SessionTrackFlags::PreGapWritten)) continue;
    track.preGap = kPreGapSectors;
    track.flags &= ~SessionTrackFlags::PreGapWritten;
    changed = true;
  }
  for (FsVolumeZone* zone = GetFirstZoneToRecord(); zone; zone = GetNextZone(*zone)) {
    if (FsVolumeZoneCopy* copy = CopiedTrackOf(*zone)) copy->SetIncludePreGap(false);
  }
  return changed;
}

ResultCode DataImageVolume::PlaceDirectories() {
  // Where sectors are taken already, growing directories must find their room among the files.
  constexpr DataPriority kUsualPlace = 0;
  const bool inPlace = format() == KO_FORMAT_SESSION && IsOverwritableDisc(GetMediaType());
  // Either reason alone moves the directories among the files, but only overwriting in place moves
  // the UDF descriptor there as well.
  const bool amongFiles = recordedFile() || inPlace;
  const DataPriority priority = amongFiles ? kDefaultPriority : kUsualPlace;

  // The files follow the order of the leading tree.
  const auto leads = [&](FileSetType type) { return type == LeadingFileSet(fileSetMask()); };
  for (const FileSetType type : {FileSetType::Iso9660, FileSetType::Joliet}) {
    if (IsoFileSet* fileSet = isoFileSet(type)) KO_TRY(fileSet->PlaceDirectories(priority, leads(type)));
  }
  if (!udfFileSet()) return ResultCode::Ok;
  udfFileSet()->PlaceDescriptorAmongFiles(inPlace);
  return udfFileSet()->PlaceDirectories(priority, leads(FileSetType::Udf));
}

// Null for the data zone.
FsVolumeZoneCopy* DataImageVolume::CopiedTrackOf(const FsVolumeZone& zone) const {
  // The cast is unchecked: it holds because in a track volume the first data of each zone is the
  // copied track. A zone without data gives null, which the callers test for.
  return IsTrackVolume() ? static_cast<FsVolumeZoneCopy*>(zone.GetFirstData()) : nullptr;
}

}  // namespace ko
