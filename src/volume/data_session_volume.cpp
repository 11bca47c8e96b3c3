/*
 * Takes up a session that is already on the disc, so that its files appear again in the next one.
 * Mounting finds the reference session and fits the data zone to its first track; AddSessionSub
 * then creates the file systems that the disc reports and imports their contents, and only after
 * that does Update lay anything out. The choice of session rests on options_, and on
 * recordedFile(), which marks a last session that is not complete yet. Unmounting destroys the
 * file systems, while options and kept rules remain for the next disc.
 */
#include "volume/data_session_volume.h"

#include <algorithm>
#include <string>

#include "base/bytes.h"
#include "base/scope_exit.h"
#include "engine/medium.h"
#include "filesys/directory.h"
#include "runtime/report.h"

namespace ko {

ResultCode DataSessionVolume::Create(Window window, const koVolOptionsW& options) {
  if (GetFirstZone()) return ResultCode::Busy;
  if (options.Format != KO_FORMAT_SESSION_CD && options.Format != KO_FORMAT_SESSION) return ResultCode::BadParameter;
  // Kept for the time of mounting, when the disc is there to be compared with them. No file
  // systems are made yet.
  options_ = options.For.Session;
  return CreateEmpty(window, options);
}

ResultCode DataSessionVolume::UnmountDev(Window window) {
  // The lock is tested before the file systems go, so a refused unmount loses nothing.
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
  if (!track) return ReportNoReferenceSession();
  if (!IsDataTrackMode(track->mode)) return ReportBadRequest("First track in reference session is not a data track");
  // On a CD, a file left by direct recording makes the zone Mode 1, whatever the mode of the
  // reference track, just as ChooseCdMode does for a new volume.
  return CheckDataMode(recordedFile() && IsCd(GetMediaType()) ? SectorMode::Mode1 : track->mode);
}

// The new session then overwrites the old one in place.
ResultCode DataSessionVolume::LayOverOnlyTrack() {
  const DevMedium& disc = medium()->facts();
  // The zone can lie over one track only, so both numbers must be 1; a disc without tracks fails
  // here too.
  if (disc.info.firstTrack != 1 || disc.info.lastTrack != 1) return ResultCode::UnsupportedMedium;
  GetDataZone()->LayOverTrack(disc.lastTrack());
  return ResultCode::Ok;
}

uint32_t DataSessionVolume::LastCompleteSession() const {
  const DevMedium& disc = medium()->facts();
  const bool lastIsOpen = recordedFile() && IsSequential(GetMediaType());
  // With a recorded file on a sequential disc whose last track is in session 3, the result is 2.
  // It is 0 if the open session is the only one. On an overwritable disc nothing is taken off.
  return disc.lastTrack().session - (lastIsOpen ? 1U : 0U);
}

const DevTrackEntry* DataSessionVolume::FindReferenceTrack() const {
  const DevMedium& disc = medium()->facts();
  const uint32_t last = LastCompleteSession();
  const uint32_t session = options_.ReferenceSession != 0 ? options_.ReferenceSession : last;
  // An open session counts as absent: if 2 is the last complete one, asking for 3 gives null even
  // though session 3 has tracks. Otherwise the lowest-numbered track of the session is returned.
  if (session > last) return nullptr;
  for (uint32_t number = disc.info.firstTrack; disc.info.HasTrack(number); ++number) {
    if (disc.tracks[number].session == session) return &disc.tracks[number];
  }
  return nullptr;
}

// Asked for session 5 on a disc with two complete ones, the message says that session 5 is asked
// for and that the disc holds sessions 1 to 2.
ResultCode DataSessionVolume::ReportNoReferenceSession() const {
  const uint32_t last = LastCompleteSession();
  const std::string asked = options_.ReferenceSession != 0
                                ? "session " + std::to_string(options_.ReferenceSession) + " is asked for"
                                : "the last session is asked for";
  const std::string held = last == 0   ? "the disc holds no complete session"
                           : last == 1 ? "the disc holds session 1 alone"
                                       : "the disc holds sessions 1 to " + std::to_string(last);
  return ReportBadRequest("Addressed session does not exist: " + asked + " (koSessionOptions::ReferenceSession), and " +
                          held);
}

ResultCode DataSessionVolume::AddSessionSub(Window window) {
  const ResultCode ready = CheckMediumIsReady(window);
  if (ready == ResultCode::NotMounted) {
    return ReportFailure("No disc is mounted on the volume, so there is no session to take over", ready);
  }
  KO_TRY(ready);
  if (fileSetMask() != FileSetMask::None) return ReportBadRequest("Session has already been added");
  const FileSetMask mask = static_cast<FileSetMask>(medium()->info().fileSystems) & FileSetMask::All;
  if (mask == FileSetMask::None) {
    return ReportFailure("Session doesn't contain any supported (combination of) file sets",
                         ResultCode::UnsupportedMedium);
  }

  KO_TRY(CreateFileSystems(mask));
  // Set up once the file systems exist, this takes them away again on every early return below, so
  // that a failed import does not count as a session already added. It is dismissed only at the
  // very end.
  ScopeExit undo([&] { DestroyFileSystems(); });
  KO_TRY(ApplyKeptRules());
  KO_TRY(IsOverwritableDisc(GetMediaType()) ? ImportInPlace(window) : ImportReferenceSession(window));
  // An empty ISO 9660 tree beside a Joliet tree with contents is there for form's sake, and stays empty.
  if (HasAll(mask, FileSetMask::IsoSide) && fileSet(FileSetType::Iso9660)->root().IsEmpty() &&
      !fileSet(FileSetType::Joliet)->root().IsEmpty()) {
    WithdrawFileSet(FileSetType::Iso9660);
  }
  VolFsGetVolumeIds();
  undo.Dismiss();
  return ResultCode::Ok;
}

ResultCode DataSessionVolume::SetFileSetAttribute(const koAttribute& attribute) {
  switch (attribute.Type) {
    case KO_ATTR_ISO9660_RULES: return KeepRules(attribute, isoRules_);
    case KO_ATTR_JOLIET_RULES: return KeepRules(attribute, jolietRules_);
    case KO_ATTR_UDF_RULES: return KeepRules(attribute, udfRules_);
    default: return DataVolume::SetFileSetAttribute(attribute);
  }
}

template <class Rules>
ResultCode DataSessionVolume::KeepRules(const koAttribute& attribute, std::optional<Rules>& kept) {
  // With file systems present the rules are applied first and kept only if they were accepted.
  // Without them only the lock is tested, and a rejection shows up later, when AddSessionSub
  // applies them.
  KO_TRY(fileSetMask() != FileSetMask::None ? DataVolume::SetFileSetAttribute(attribute) : IsLocked());
  const Rules& given = *static_cast<const Rules*>(attribute.Value);
  // Starting from a zeroed record removes the earlier rules entirely. With a StructLength of 8,
  // the first 8 bytes are then copied and the rest stays zero; a longer record is cut at the size
  // of the type.
  kept.emplace();
  CopyBytes(AsMutableBytes(*kept), AsBytes(given).first(std::min<size_t>(given.StructLength, sizeof given)));
  return ResultCode::Ok;
}

// Before anything is imported: the rules decide how deep the trees may be and which names are one.
ResultCode DataSessionVolume::ApplyKeptRules() {
  const auto apply = [&](uint32_t type, const void* rules) {
    // The base method is called on purpose. This class's own override would lead back to
    // KeepRules, which clears the kept record before copying from it, and here that record is the
    // source.
    return DataVolume::SetFileSetAttribute({.StructLength = sizeof(koAttribute), .Type = type, .Value = rules});
  };
  // Rules for a file system that this session lacks are skipped without error and stay kept for
  // another disc.
  if (isoRules_ && isoFileSet()) KO_TRY(apply(KO_ATTR_ISO9660_RULES, &*isoRules_));
  if (jolietRules_ && jolietFileSet()) KO_TRY(apply(KO_ATTR_JOLIET_RULES, &*jolietRules_));
  if (udfRules_ && udfFileSet()) KO_TRY(apply(KO_ATTR_UDF_RULES, &*udfRules_));
  return ResultCode::Ok;
}

ResultCode DataSessionVolume::ImportReferenceSession(Window window) {
  const DevMedium& disc = medium()->facts();
  if (!disc.info.hasTracks() || (disc.HasTrackInOpenSession() && !recordedFile())) return ResultCode::UnsupportedMedium;
  const DevTrackEntry* const track = FindReferenceTrack();
  return track ? VolFsImportSession(window, *track) : ReportNoReferenceSession();
}

// A video disc has its files in a fixed order, which a data volume would not keep.
ResultCode DataSessionVolume::ImportInPlace(Window window) {
  KO_TRY(VolFsImportFromZone(window));
  if (options_.ExtendAvSession != 0) return ResultCode::Ok;
  for (const std::u16string_view name : {u"VIDEO_TS", u"AUDIO_TS"}) {
    VolDirEntry* directory = nullptr;
    // ObjectNotFound for both names is the good outcome. The search needs the imported tree, so a
    // refusal comes after the import, and AddSessionSub then destroys what was imported.
    const ResultCode result = VolFsFindDirectory(name, directory);
    if (result == ResultCode::ObjectNotFound) continue;
    KO_TRY(result);
    return ReportFailure("DVD Audio/Video volumes cannot be extended", ResultCode::UnsupportedMedium);
  }
  return ResultCode::Ok;
}

ResultCode DataSessionVolume::Update(Window window, LayoutFor purpose, SpaceRecord* space) {
  if (fileSetMask() == FileSetMask::None) return ReportBadRequest("Session has not been added yet");
  return DataVolume::Update(window, purpose, space);
}

}  // namespace ko
