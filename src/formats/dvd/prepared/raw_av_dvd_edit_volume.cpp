/*
 * Opens an overwritable disc for editing by importing its file systems and noting in discSets_
 * which title sets it already holds. Sets added by the host live in the base's videoSets_, so
 * queries and deletions consult both. A number held by the disc must be deleted before it can be
 * added again, which is what replacing does. Mounting resets the state, imports the structure and
 * then drops sets overtaken by a pending recording; unmounting resets it again.
 */
#include "formats/dvd/prepared/raw_av_dvd_edit_volume.h"

#include <algorithm>

#include "base/scope_exit.h"
#include "engine/medium.h"
#include "filesys/iso/iso_file_set.h"
#include "filesys/udf/udf_file_set.h"
#include "runtime/report.h"
#include "volume/data_container.h"

namespace ko {

// ---- Opening the disc

ResultCode RawAvDvdEditVolume::MountDev(Window window, DevObject& device) {
  // The medium that is mounted stays.
  if (medium()) return RawAvDvdVolume::MountDev(window, device);

  // Set up before the base mounts, so a failure at either step unmounts the device. The result of
  // unmounting is ignored to let the first failure reach the caller.
  ScopeExit giveUp([&] { Ignore(UnmountDev(window)); });
  KO_TRY(RawAvDvdVolume::MountDev(window, device));
  KO_TRY(OpenDisc(window));
  giveUp.Dismiss();
  return ResultCode::Ok;
}

ResultCode RawAvDvdEditVolume::OpenDisc(Window window) {
  KO_TRY(SetFormatDisc(window, false));
  if (!IsOverwritableDisc(GetMediaType())) return ResultCode::WrongMedium;
  const DevMedium& disc = medium()->facts();
  const auto onDisc = static_cast<FileSetMask>(disc.info.fileSystems);
  if (!HasAll(onDisc, FileSetMask::Iso9660 | FileSetMask::Udf)) {
    return ReportFailure("Required file structure for a DVD Video volume not present", ResultCode::UnsupportedMedium);
  }

  GetDataZone()->LayOverTrack(disc.tracks[disc.info.firstTrack]);
  // Has to precede the import, since it clears discSets_ and creates the empty file systems.
  // Joliet is kept only if the options ask for it and the disc already has it.
  KO_TRY(ResetEdit(dvdOptions().joliet && Has(onDisc, FileSetMask::Joliet)));
  KO_TRY(ImportDiscStructure(window));
  SpreadVolumeId();
  if (!recordedFile()) return ResultCode::Ok;

  // A recording that has not yet become part of the disc has taken the place of these sets.
  const std::vector<VdrSection>& sections = recordedFile()->sections;
  // Iterates over a copy, because DeleteDiscTitleSet erases from discSets_. With sections running
  // from title 2 to title 4, the disc's sets 2, 3 and 4 go while 1 and 5 stay.
  for (const uint32_t number : std::set(discSets_)) {
    if (number >= sections.front().title && number <= sections.back().title) KO_TRY(DeleteDiscTitleSet(number));
  }
  return ResultCode::Ok;
}

ResultCode RawAvDvdEditVolume::ResetEdit(bool joliet) {
  discSets_.clear();
  videoSets_.clear();
  startSeparator_.SetWindow(0);
  formatting_ = DiscFormatting::EndAtCapacity;
  return CreateEmptyFileSystems(joliet);
}

ResultCode RawAvDvdEditVolume::ImportDiscStructure(Window window) {
  KO_TRY(VolFsImportFromZone(window));
  VolFsGetVolumeIds();
  VolDirEntry* directory = nullptr;
  const ResultCode found = VolFsFindDirectory(dvd::kVideoDirectory, directory);
  if (found == ResultCode::ObjectNotFound) {
    return ReportFailure("Required video directory not found in volume", ResultCode::BadStructure);
  }
  KO_TRY(found);
  // Tries every possible number, since the sets may have gaps; a number without files adds nothing
  // to discSets_.
  for (uint32_t number = kManager; number <= dvd::kMaxTitleSets; ++number) KO_TRY(ImportDiscSet(number));
  return ResultCode::Ok;
}

ResultCode RawAvDvdEditVolume::ImportDiscSet(uint32_t number) {
  return ForEachDiscFile(number, [&](VolDirEntry& file, DataPriority orderKey) {
    DataContainer& contents = *file.container();
    contents.SetDataPriority(orderKey);
    // insert reports true only for the first file visited of a set, so later manager files do not
    // move the starting point.
    const bool firstOfSet = discSets_.insert(number).second;
    // A new video manager begins where the old one did.
    if (number == kManager && firstOfSet) startSeparator_.SetWindow(contents.offset());
  });
}

// The trees that are written again all carry that of the leading one. One that cannot hold it keeps its own.
void RawAvDvdEditVolume::SpreadVolumeId() {
  const std::u16string& id = params().volumeId;
  if (id.empty()) return;
  for (const FileSetType type : TypesIn(fileSetMask())) {
    Ignore(type == FileSetType::Udf ? udfFileSet()->SetVolumeId(id) : isoFileSet(type)->SetVolumeId(id));
  }
}

ResultCode RawAvDvdEditVolume::UnmountDev(Window window) {
  // If the base cannot unmount, the imported state is left as it was.
  KO_TRY(RawAvDvdVolume::UnmountDev(window));
  return ResetEdit(dvdOptions().joliet);
}

// ---- The disc's own sets

ResultCode RawAvDvdEditVolume::ForEachDiscFile(uint32_t number, DiscFileVisitor visit) const {
  VolDirEntry* directory = nullptr;
  const ResultCode result = VolFsFindDirectory(dvd::kVideoDirectory, directory);
  // OpenDisc has already required this directory, so its absence here counts as a damaged
  // structure. A single missing file is merely skipped.
  KO_TRY(result == ResultCode::ObjectNotFound ? ResultCode::BadStructure : result);

  const dvd::FileSetFiles files = dvd::VideoFiles(number);
  for (const dvd::FileGroup* group : files.groups()) {
    for (const std::u16string& name : group->names) {
      VolDirEntry* file = nullptr;
      const ResultCode found = VolFsResolveName(*directory, name, file);
      if (found == ResultCode::ObjectNotFound) continue;
      KO_TRY(found);
      // Each name is resolved only after the previous visit has returned, which lets a visitor
      // delete the entry it is given. Entries without a container are passed over, so visitors may
      // dereference it.
      if (file->container()) visit(*file, group->orderKey);
    }
  }
  return ResultCode::Ok;
}

ResultCode RawAvDvdEditVolume::DeleteDiscTitleSet(uint32_t number) {
  if (!discSets_.contains(number)) return ResultCode::Ok;
  KO_TRY(ForEachDiscFile(number, [](VolDirEntry& file, DataPriority /*orderKey*/) { VolFsDeleteObject(file); }));
  // Forgotten only after the visit has succeeded; after a failure the number still counts as
  // occupied.
  discSets_.erase(number);
  return ResultCode::Ok;
}

uint32_t RawAvDvdEditVolume::GetNoOfTitleSets() const {
  // The highest number rather than a count: sets 1 and 4 on the disc give at least 4.
  return std::max(RawAvDvdVolume::GetNoOfTitleSets(), discSets_.empty() ? 0 : *discSets_.rbegin());
}

std::optional<uint32_t> RawAvDvdEditVolume::GetTitleSetIfoSector(uint32_t number) const {
  // The manager's sector is always asked of the base, even while the disc's own manager is still
  // listed. For the disc's other sets the order key picks out the information file, and the result
  // stays empty if none is found.
  if (number == kManager || !discSets_.contains(number)) return RawAvDvdVolume::GetTitleSetIfoSector(number);
  const DataPriority ifoKey = dvd::VideoFiles(number).ifo.orderKey;
  std::optional<uint32_t> sector;
  Ignore(ForEachDiscFile(number, [&](VolDirEntry& file, DataPriority orderKey) {
    if (orderKey == ifoKey) sector = file.container()->GetSectorAddress();
  }));
  return sector;
}

// ---- Editing

ResultCode RawAvDvdEditVolume::CheckChangeable(Window window) { return CheckMediumIsReady(window); }

ResultCode RawAvDvdEditVolume::CheckTitleSet(Window window, uint32_t number, Existing existing) {
  KO_TRY(RawAvDvdVolume::CheckTitleSet(window, number, existing));
  // Covers the sets that the base does not know, as imported ones are listed in discSets_ alone.
  if (discSets_.contains(number)) return ReportBadRequest("Addressed title set already exists in volume");
  return ResultCode::Ok;
}

ResultCode RawAvDvdEditVolume::TitleDeleteFileSet(Window window, uint32_t title) {
  // Handles a newly added set first and one from the disc second; if the base fails, the disc's
  // files stay.
  KO_TRY(RawAvDvdVolume::TitleDeleteFileSet(window, title));
  return DeleteDiscTitleSet(SetNumberOf(title));
}

ResultCode RawAvDvdEditVolume::TitleReplaceFileSet(Window window, uint32_t title, std::span<const koFile> files) {
  // Deleting first frees the number, which CheckTitleSet would otherwise refuse. If adding then
  // fails, the old set is not brought back.
  KO_TRY(TitleDeleteFileSet(window, title));
  return TitleAddFileSet(window, title, files);
}

// ---- Direct access

ResultCode RawAvDvdEditVolume::BeginDirectAccess(Window window, koDirectAccessInfo& info) {
  // Direct access bypasses the file sets: these five calls pass sectors and results through
  // unchanged.
  return VdaBegin(window, info);
}

ResultCode RawAvDvdEditVolume::DirectAccessRead(Window window, uint32_t sector, MutableBytes sectors) {
  return VdaRead(window, sector, sectors);
}

ResultCode RawAvDvdEditVolume::DirectAccessWrite(Window window, uint32_t sector, Bytes sectors) {
  return VdaWrite(window, sector, sectors);
}

ResultCode RawAvDvdEditVolume::DirectAccessFlush(Window window) { return VdaFlush(window); }

ResultCode RawAvDvdEditVolume::EndDirectAccess(Window window) { return VdaEnd(window); }

}  // namespace ko
