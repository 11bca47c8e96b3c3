#include "formats/dvd/prepared/raw_av_dvd_volume.h"

#include "base/scope_exit.h"
#include "engine/medium.h"
#include "formats/dvd/prepared/video_file_sets.h"
#include "runtime/report.h"

namespace ko {
namespace {

// What a disc that is prepared for editing keeps for its file systems to grow in.
constexpr uint64_t kFileSystemRoom = uint64_t{4} * kMiB;

}  // namespace

RawAvDvdVolume::RawAvDvdVolume() {
  startSeparator_.SetDataPriority(dvd::kStartSeparatorKey);
  startSeparator_.SetWindow(kFileSystemRoom);
  endSeparator_.SetDataPriority(dvd::kEndSeparatorKey);
}

// ---- File sets

const RawDvdFileSet* RawAvDvdVolume::FindIn(const FileSets& sets, uint32_t number) {
  const auto found = sets.find(number);
  return found == sets.end() ? nullptr : found->second.get();
}

const RawDvdFileSet* RawAvDvdVolume::FindTitleSet(uint32_t number) const {
  return number == kManager ? nullptr : FindIn(videoSets_, number);
}

std::optional<uint32_t> RawAvDvdVolume::GetTitleSetIfoSector(uint32_t number) const {
  const RawDvdFileSet* const set = FindTitleSet(number);
  return set ? std::optional(set->GetSectorAddress()) : std::nullopt;
}

ResultCode RawAvDvdVolume::CheckChangeable(Window /*window*/) { return CheckReady(); }

ResultCode RawAvDvdVolume::CheckTitleSet(Window window, uint32_t number, Existing existing) {
  KO_TRY(CheckChangeable(window));
  if (number > (IsHdDvd() ? dvd::kMaxHdTitleSets : dvd::kMaxTitleSets)) return ReportBadRequest("Illegal title number");
  if (existing == Existing::Allowed || !videoSets_.contains(number)) return ResultCode::Ok;
  return ReportBadRequest(number == kManager ? "Video Manager already exists in volume"
                                             : "Addressed title set already exists in volume");
}

std::unique_ptr<RawDvdFileSet> RawAvDvdVolume::MakeVideoSet(uint32_t number) {
  if (number != kManager) return std::make_unique<RawDvdTitleSet>(*this, number);
  if (IsHdDvd()) return std::make_unique<RawHdDvdMgr>(*this);
  return std::make_unique<RawVideoDvdMgr>(*this);
}

ResultCode RawAvDvdVolume::AddToFileSet(FileSets& sets, uint32_t number, FileSetMaker make,
                                        std::span<const koFile> files) {
  if (!sets.contains(number)) {
    std::unique_ptr<RawDvdFileSet> made = make();
    KO_TRY(made->CreateFiles());
    sets.emplace(number, std::move(made));
  }
  return sets.at(number)->AddFiles(files);
}

ResultCode RawAvDvdVolume::TitleAddFileSet(Window window, uint32_t title, std::span<const koFile> files) {
  const uint32_t number = SetNumberOf(title);
  KO_TRY(CheckTitleSet(window, number, Existing::Allowed));
  const auto make = [&] { return MakeVideoSet(number); };
  return AddToFileSet(videoSets_, number, make, files);
}

ResultCode RawAvDvdVolume::MakeAllEntries(const FileSets& sets) {
  for (const auto& [number, set] : sets) KO_TRY(set->MakeAllEntries());
  return ResultCode::Ok;
}

ResultCode RawAvDvdVolume::MakeDeferredEntries() { return MakeAllEntries(videoSets_); }

ResultCode RawAvDvdVolume::TitleDeleteFileSet(Window window, uint32_t title) {
  KO_TRY(CheckChangeable(window));
  videoSets_.erase(SetNumberOf(title));
  return ResultCode::Ok;
}

ResultCode RawAvDvdVolume::SetAttribute(Window window, uint32_t title, const koAttribute& attribute) {
  KO_TRY(CheckChangeable(window));
  if (attribute.Type != KO_ATTR_DVD_FORMAT_DISC) {
    return ReportBadRequest("This attribute is not supported for this format");
  }
  if (title != 0) return ReportBadRequest("This attribute is not supported on title level");
  const bool atCapacity = !attribute.Value || *static_cast<const uint32_t*>(attribute.Value) != 0;
  formatting_ = atCapacity ? DiscFormatting::EndAtCapacity : DiscFormatting::EndBehindFiles;
  return ResultCode::Ok;
}

// ---- The medium

ResultCode RawAvDvdVolume::SetFormatDisc(Window window, bool on) {
  if (medium()->GetFormatDisc() == on) return ResultCode::Ok;
  medium()->SetFormatDisc(on);
  return RefreshMedium(window);
}

// A write-once disc may hold tracks when they are those of a direct recording.
ResultCode RawAvDvdVolume::CheckMediumContents(Window window) {
  const bool sequential = IsSequential(medium()->GetMediaType());
  if (!sequential) KO_TRY(BaseAvDvdVolume::CheckMediumContents(window));
  if (sequential ? !medium()->info().hasTracks() : medium()->GetFormatDisc()) return ResultCode::Ok;

  const ResultCode imported = VdrImportFile(window);
  if (imported == ResultCode::ObjectNotFound) return sequential ? ResultCode::RecordingRefused : ResultCode::Ok;
  KO_TRY(imported);
  return SetFormatDisc(window, false);
}

ResultCode RawAvDvdVolume::UnmountDev(Window window) {
  KO_TRY(IsLocked());
  std::erase_if(videoSets_, [](const auto& entry) { return entry.second->titles().BeginsWithRecordedFile(); });
  RemoveSeparators();
  return BaseAvDvdVolume::UnmountDev(window);
}

// ---- Layout

ResultCode RawAvDvdVolume::Update(Window window, LayoutFor purpose, CloseMode closeMode, SpaceRecord* space) {
  KO_TRY(CheckMediumIsReady(window));
  KO_TRY(KeepRecordedSectionsTogether());
  // Formatting would erase a recorded file.
  if (formatting_ != DiscFormatting::None && GetMediaType() == MediumType::DvdRw && !recordedFile()) {
    KO_TRY(SetFormatDisc(window, true));
  }
  KO_TRY(ArrangeSeparators(window));
  return BaseAvDvdVolume::Update(window, purpose, closeMode, space);
}

// There is no room between the sections of the recorded file. Where they belong to several title sets, all their
// information files go in front of it and all the backups behind.
ResultCode RawAvDvdVolume::KeepRecordedSectionsTogether() {
  if (!VdrIsFileAdopted()) return ResultCode::Ok;
  const uint32_t first = recordedFile()->sections.front().title;
  if (first == kManager || first >= recordedFile()->sections.back().title) return ResultCode::Ok;
  const dvd::FileSetFiles places = dvd::VideoFiles(first);
  for (const auto& [number, set] : videoSets_) {
    if (set->titles().BeginsWithRecordedFile()) KO_TRY(set->SetOrderKeys(places));
  }
  return ResultCode::Ok;
}

// The host's ordinary files that are not on the disc yet.
bool RawAvDvdVolume::HasFilesToPackToEnd() const {
  const FsVolumeZone& zone = *GetDataZone();
  for (const FsVolumeZoneData* item = zone.GetLastData(); item && item->priority() >= kDefaultPriority;
       item = zone.GetPreviousData(*item)) {
    if (item->priority() == kDefaultPriority && !item->Has(ZoneDataFlags::Fixed)) return true;
  }
  return false;
}

// Room for editing lies in front of the video, and between it and the ordinary files, which go to the end of the disc.
ResultCode RawAvDvdVolume::ArrangeSeparators(Window window) {
  RemoveSeparators();
  const bool forEditing = formatting_ != DiscFormatting::None && IsOverwritableDisc(medium()->GetMediaType());
  if (!trialLayout_ && !forEditing) return ResultCode::Ok;

  FsVolumeZone& zone = *GetDataZone();
  zone.SetFlags(ZoneFlags::PackToEnd);
  KO_TRY(zone.AddData(startSeparator_));
  if (!trialLayout_ && !(formatting_ == DiscFormatting::EndAtCapacity && HasFilesToPackToEnd())) return ResultCode::Ok;
  const uint64_t end = uint64_t{GetEndOfFiles(window)} * kDataSectorSize;
  endSeparator_.SetWindow(end, end);
  return zone.AddData(endSeparator_);
}

void RawAvDvdVolume::RemoveSeparators() {
  startSeparator_.RemoveFromZone();
  endSeparator_.RemoveFromZone();
  if (GetDataZone()) GetDataZone()->ClearFlags(ZoneFlags::PackToEnd);
}

// ---- Direct recording

ResultCode RawAvDvdVolume::VdrCheckVolume(Window window, uint32_t title, const koDirectRecParam& param, VdrInfo& info) {
  KO_TRY(CheckTitleSet(window, SetNumberOf(title), Existing::Refused));
  if (SetNumberOf(title) == kManager) return ReportBadRequest("Illegal title number for direct a/v recording");
  KO_TRY(VdrCheckMedium(window));
  if (IsOverwritableDisc(medium()->GetMediaType()) && formatting_ == DiscFormatting::None) {
    return ReportBadRequest("Volume is not prepared for editing");
  }
  if (param.FileType != (IsHdDvd() ? KO_FILE_HDDVD_VTS_TITLE_EVO : KO_FILE_DVD_VTS_TITLE_VOB)) {
    return ReportBadRequest("File type not supported for direct a/v recording");
  }

  const auto layOut = [&] {
    trialLayout_ = true;
    const ScopeExit endTrial([&] { trialLayout_ = false; });
    return Update(window, LayoutFor::Query, CloseMode::CloseDisc, nullptr);
  };
  const DataPriority key = dvd::VideoFiles(title).titles.orderKey;
  const FilePlacement placement{
      .title = title, .behind = key, .moveThreshold = key, .alignToBlocks = dvdOptions().alignToBlocks};
  const ResultCode result = VdrFindRoom(param, placement, layOut, info);
  if (result == ResultCode::BadStructure) ReportBadRequest("Illegal volume structure for direct a/v recording");
  return result;
}

}  // namespace ko
