/*
 * Routes file sets that the host adds or deletes by title number to the three single sets, the
 * audio title sets or the base's video part. Title 0 addresses the managers and the still set
 * together, and its files are then told apart by type. Once the base has laid out the volume for
 * writing, Update has the audio manager load its title tables and the simple manager relocate its
 * play pointers. The video directory is created before the first video set and dropped after the
 * last.
 */
#include "formats/dvd/prepared/raw_audio_dvd_volume.h"

#include "base/scope_exit.h"
#include "engine/medium.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The title number that stands for the three managers and the still video set together.
constexpr uint32_t kAllManagers = 0;

// 0 when the title number is not that of an audio title set.
uint32_t AudioTitleSetOf(uint32_t title) {
  // The result 0 doubles as "no audio title set", so callers can test it or use it as a key under
  // which nothing is stored.
  const uint32_t number = Remainder(title, KO_TITLE_DVDA_ATS);
  return number <= dvd::kMaxTitleSets ? number : 0;
}

std::optional<uint32_t> ManagerFor(uint32_t fileType) {
  switch (fileType) {
    case KO_FILE_DVDA_SAMG_IFO: return KO_TITLE_DVDA_SAMG;
    case KO_FILE_DVDA_AMG_IFO:
    case KO_FILE_DVDA_AMG_VOB: return KO_TITLE_DVDA_AMG;
    case KO_FILE_DVDA_ASVS_IFO:
    case KO_FILE_DVDA_ASVS_VOB: return KO_TITLE_DVDA_ASVS;
    case KO_FILE_DVD_VMG_IFO:
    case KO_FILE_DVD_VMG_VOB: return KO_TITLE_VMG;
    default: return std::nullopt;
  }
}

}  // namespace

template <class Set>
ResultCode RawAudioDvdVolume::AddToSingleSet(std::unique_ptr<Set>& set, std::span<const koFile> files) {
  if (!set) {
    auto made = std::make_unique<Set>(*this);
    // The set is kept only after its files have been created, so a failure here leaves the member
    // null and the next call starts afresh.
    KO_TRY(made->CreateFiles());
    set = std::move(made);
  }
  return set->AddFiles(files);
}

ResultCode RawAudioDvdVolume::TitleAddFileSet(Window window, uint32_t title, std::span<const koFile> files) {
  KO_TRY(CheckReady());
  if (const uint32_t number = AudioTitleSetOf(title)) {
    const auto make = [&] { return std::make_unique<RawAudioDvdTitleSet>(*this, number); };
    return AddToFileSet(audioTitleSets_, number, make, files);
  }
  switch (title) {
    case kAllManagers: return AddToManagers(window, files);
    case KO_TITLE_DVDA_SAMG: return AddToSingleSet(simpleManager_, files);
    case KO_TITLE_DVDA_AMG: return AddToSingleSet(manager_, files);
    case KO_TITLE_DVDA_ASVS: return AddToSingleSet(stillSet_, files);
    default: return AddToVideoPart(window, title, files);
  }
}

ResultCode RawAudioDvdVolume::AddToManagers(Window window, std::span<const koFile> files) {
  for (const koFile& file : files) {
    const std::optional<uint32_t> title = ManagerFor(file.Type);
    if (!title) return ReportFailure("Illegal file type for a DVD Audio volume", ResultCode::BadRequest);
    // Each file goes back through TitleAddFileSet alone, so one call may mix files of several
    // managers. Files ahead of a refused one stay added.
    KO_TRY(TitleAddFileSet(window, *title, {&file, 1}));
  }
  return ResultCode::Ok;
}

ResultCode RawAudioDvdVolume::AddToVideoPart(Window window, uint32_t title, std::span<const koFile> files) {
  VolDirEntry* directory = nullptr;
  // Looked up before anything is created: if adding the first video set fails, only a directory
  // that was not there before is removed again.
  const bool isNew = Failed(VolFsFindDirectory(dvd::kVideoDirectory, directory));
  if (videoSets_.empty()) KO_TRY(VolFsFindOrCreateDirectory(dvd::kVideoDirectory, directory));
  const ResultCode result = RawAvDvdVolume::TitleAddFileSet(window, title, files);
  if (isNew) DropEmptyVideoDir();
  return result;
}

ResultCode RawAudioDvdVolume::MakeDeferredEntries() {
  KO_TRY(RawAvDvdVolume::MakeDeferredEntries());
  for (RawDvdFileSet* set :
       {static_cast<RawDvdFileSet*>(simpleManager_.get()), static_cast<RawDvdFileSet*>(manager_.get()),
        static_cast<RawDvdFileSet*>(stillSet_.get())}) {
    // The order is simple manager, audio manager, still set, then the audio title sets; those not
    // added are null and skipped.
    if (set) KO_TRY(set->MakeAllEntries());
  }
  return MakeAllEntries(audioTitleSets_);
}

ResultCode RawAudioDvdVolume::TitleDeleteFileSet(Window window, uint32_t title) {
  KO_TRY(CheckReady());
  const bool all = title == kAllManagers;
  if (all || title == KO_TITLE_DVDA_SAMG) simpleManager_.reset();
  if (all || title == KO_TITLE_DVDA_AMG) manager_.reset();
  if (all || title == KO_TITLE_DVDA_ASVS) stillSet_.reset();
  audioTitleSets_.erase(AudioTitleSetOf(title));
  // Without a matching video set the work is done, so deleting a title that was never added
  // succeeds.
  if (!videoSets_.contains(SetNumberOf(title))) return ResultCode::Ok;

  KO_TRY(RawAvDvdVolume::TitleDeleteFileSet(window, title));
  DropEmptyVideoDir();
  return ResultCode::Ok;
}

void RawAudioDvdVolume::DropEmptyVideoDir() {
  VolDirEntry* directory = nullptr;
  if (videoSets_.empty() && !Failed(VolFsFindDirectory(dvd::kVideoDirectory, directory))) VolFsDeleteObject(*directory);
}

ResultCode RawAudioDvdVolume::Update(Window window, LayoutFor purpose, CloseMode closeMode, SpaceRecord* space) {
  KO_TRY(RawAvDvdVolume::Update(window, purpose, closeMode, space));
  if (purpose != LayoutFor::Writing || !dvdOptions().patchIfoFiles) return ResultCode::Ok;
  // Ends the write only if one of the two steps below fails; on success it stays open for the
  // recording.
  ScopeExit endWriteMode([&] { Ignore(medium()->EndWrite(window)); });
  // Must come before UpdateSappt, because relocating the play pointers searches the title tables
  // loaded here.
  if (manager_) KO_TRY(manager_->PreLoadSrpt());
  if (simpleManager_) KO_TRY(simpleManager_->UpdateSappt());
  endWriteMode.Dismiss();
  return ResultCode::Ok;
}

}  // namespace ko
