// A directly recorded file as part of the volume: finding it on the medium, keeping the layout off its sectors, and
// making an object of it.
#include <algorithm>

#include "base/scope_exit.h"
#include "engine/medium.h"
#include "runtime/report.h"
#include "volume/data_container.h"
#include "volume/direct_volume.h"

namespace ko {
namespace {

// The type and the start of a section that cannot be recorded.
constexpr uint32_t kNone = UINT32_MAX;

void FixAsRecorded(FsVolumeZoneData& item, const FsVolumeZone& zone, uint32_t sector, DataPriority priority) {
  item.SetOffset(uint64_t{sector - zone.start()} * zone.sectorSize());
  item.SetFlags(ZoneDataFlags::Fixed | ZoneDataFlags::Recorded);
  item.SetDataPriority(priority);
}

// The room behind the last section changes with it.
void ResizeLastSection(VdrInfo& file, uint32_t length) {
  VdrSection& last = file.sections.back();
  const uint32_t room = file.freeSectors + last.length;
  last.length = std::min(length, room);
  file.freeSectors = room - last.length;
}

// In their order.
template <class Predicate>
ResultCode MoveItems(FsVolumeZone& from, FsVolumeZone& to, Predicate moves) {
  for (FsVolumeZoneData* next = from.GetFirstData(); next;) {
    FsVolumeZoneData& item = *std::exchange(next, from.GetNextData(*next));
    if (!moves(item)) continue;
    ScopeExit putBack([&] { Ignore(from.AddData(item)); });
    KO_TRY(to.AddData(item));
    putBack.Dismiss();
  }
  return ResultCode::Ok;
}

}  // namespace

// ---- Finding the file

struct KoDirectVolume::BlockPlaces {
  uint32_t opening = 0;
  uint32_t closing = 0;
  uint32_t dataEnd = 0;       // 0 when the medium does not tell
  uint32_t nextWritable = 0;  // behind the link that follows the data
};

ResultCode KoDirectVolume::LocateBlocks(Window window, BlockPlaces& places) const {
  const DevMedium& disc = medium()->facts();
  const MediumType type = GetMediaType();
  const uint32_t blockingFactor = medium()->blockingFactor();
  DevIncParam track;
  const auto askLastTrack = [&] {
    DevObject& device = *medium()->GetDevice();
    KO_TRY(FsMapError(device.IncOpenTrack(window, disc.info.lastTrack)));
    const ResultCode result = FsMapError(device.IncGetParam(window, track));
    return FirstFailure(result, FsMapError(device.IncCloseTrack(window)));
  };

  if (IsSequential(type)) {
    if (disc.info.firstTrack != 1 || disc.info.lastTrack < 2 || !disc.HasInvisibleTrack()) {
      return ResultCode::ObjectNotFound;
    }
    KO_TRY(askLastTrack());
    const uint32_t used = Remainder(track.nextWritable, track.start);
    if (used < blockingFactor || used > track.length) return ResultCode::ObjectNotFound;
    // Whether a link follows what was written the medium cannot tell, so a link's worth is taken off; but a recording
    // cut off right behind its opening block has written that block's packet and no more.
    const uint32_t dataEnd = std::max(Remainder(track.nextWritable, track.linkSize), track.start + blockingFactor);
    places = {track.start, dataEnd - blockingFactor, dataEnd, track.nextWritable};
    return ResultCode::Ok;
  }

  if (!IsOverwritableDisc(type) || !disc.info.hasTracks()) return ResultCode::ObjectNotFound;
  const uint32_t start = disc.tracks[disc.info.firstTrack].start;
  places = {.opening = start, .closing = start + kBlockEndWithUdf - blockingFactor};
  if (type == MediumType::DvdRwOverwrite && Has(disc.info.features, RecorderFeatures::QuickGrow)) {
    KO_TRY(askLastTrack());
    if (track.writtenLength < track.length) places.dataEnd = track.start + track.writtenLength;
  }
  return ResultCode::Ok;
}

// A medium that is written in place may still hold the block of an older file in the other place, and a file may have
// such a block among its data: the younger of two counts.
ResultCode KoDirectVolume::ReadInfo(Window window, const BlockPlaces& places) {
  file_.reset();
  if (IsSequential(GetMediaType())) return FindLastBlock(window, places);
  VdrLimits limits = LimitsOfBlocks(window);
  ByteVector block(limits.sectorSize);
  for (const uint32_t sector : {places.closing, places.opening}) {
    if (Failed(ReadSectors(window, {sector, 1, block}, nullptr))) continue;
    limits.firstSector = sector + limits.blockingFactor;
    std::optional<VdrInfo> found = VdrParseInfo(block, limits);
    if (!found || (file_ && found->time <= file_->time)) continue;
    file_ = std::move(found);
    blockSector_ = sector;
  }
  return file_ ? ResultCode::Ok : ResultCode::ObjectNotFound;
}

VdrLimits KoDirectVolume::LimitsOfBlocks(Window window) const {
  return {.sectorSize = medium()->info().blockSize,
          .blockingFactor = medium()->blockingFactor(),
          .firstSector = 0,
          .endSector = std::max(medium()->GetCapacity(window), medium()->facts().lastTrack().end())};
}

// On a sequential medium the blocks follow each other through the track, each in a packet of its own: one in front of
// each section, which says that it is dirty, and one behind each section that was ended. The last of them describes
// the file. The first lies at the start of the track, and the closing one of an ended file in front of the written
// end; the opening block of a section that was cut off is found by going back from there through its data.
ResultCode KoDirectVolume::FindLastBlock(Window window, const BlockPlaces& places) {
  VdrLimits limits = LimitsOfBlocks(window);
  limits.firstSector = places.opening + limits.blockingFactor;
  const uint32_t sectorSize = limits.sectorSize;
  const auto blockAt = [&](uint32_t at, Bytes sector) -> std::optional<VdrInfo> {
    std::optional<VdrInfo> found = VdrParseInfo(sector, limits);
    if (!found || (file_ && found->time != file_->time)) return std::nullopt;
    // A block lies in the packet in front of its section, or in the one behind it when it ends it.
    const VdrSection& last = found->sections.back();
    const uint32_t packet = limits.blockingFactor;
    const bool inPlace = found->dirty ? last.start == at + packet : RoundUp(last.end(), packet) == at;
    if (!inPlace || last.end() > places.nextWritable) return std::nullopt;
    return found;
  };

  ByteVector run(size_t{kSectorsPerSearch} * sectorSize);
  const MutableBytes opening = MutableBytes(run).first(sectorSize);
  KO_TRY(ReadSectors(window, {places.opening, 1, opening}, nullptr));
  file_ = blockAt(places.opening, opening);
  if (!file_) return ResultCode::ObjectNotFound;

  // Data may resemble a block, and a link between two runs of writing may not read at all.
  const MutedMessages quiet;
  const auto readAt = [&](uint32_t from, uint32_t count) {
    uint32_t read = 0;
    const ResultCode result =
        ReadSectors(window, {from, count, MutableBytes(run).first(size_t{count} * sectorSize)}, &read);
    return !Failed(result) && read == count;
  };
  // `run` begins with sector `from`.
  const auto lookAt = [&](uint32_t at, uint32_t from) {
    std::optional<VdrInfo> found = blockAt(at, Bytes(run).subspan(size_t{at - from} * sectorSize, sectorSize));
    if (found) file_ = std::move(found);
    return found.has_value();
  };
  const uint32_t least = places.opening + limits.blockingFactor;
  // An ended file has its closing block in front of the written end.
  for (uint32_t end = places.closing + 1, batch = 1; end > least; end -= batch, batch = kSectorsPerSearch) {
    batch = std::min(batch, end - least);
    const uint32_t from = end - batch;
    const bool whole = readAt(from, batch);
    for (uint32_t at = end; at-- > from;) {
      if (whole ? lookAt(at, from) : readAt(at, 1) && lookAt(at, at)) return ResultCode::Ok;
    }
  }
  return ResultCode::Ok;
}

ResultCode KoDirectVolume::VdrImportFile(Window window) {
  KO_TRY(RefreshMedium(window));
  BlockPlaces places;
  KO_TRY(LocateBlocks(window, places));
  KO_TRY(ReadInfo(window, places));
  if (file_->dirty) ResizeLastSection(*file_, Remainder(places.dataEnd, file_->sections.back().start));
  return FitZonesToFile(places);
}

ResultCode KoDirectVolume::VdrRecoverFile(Window window, uint32_t sectorCount) {
  if (!file_) return ResultCode::ObjectNotFound;
  KO_TRY(RefreshMedium(window));
  if (!file_->dirty) return ResultCode::Ok;

  // The medium goes on saying that the file is dirty, so that it is not read again.
  ScopeExit giveUp([&] { Ignore(UnmountDev(window)); });
  BlockPlaces places;
  KO_TRY(LocateBlocks(window, places));
  if (IsSequential(GetMediaType())) sectorCount = std::min(sectorCount, file_->sections.back().length);
  ResizeLastSection(*file_, sectorCount);
  file_->dirty = false;
  KO_TRY(FitZonesToFile(places));
  giveUp.Dismiss();
  return ResultCode::Ok;
}

// ---- Fitting the zones to it

ResultCode KoDirectVolume::FitZonesToFile(const BlockPlaces& places) {
  FsVolumeZone* const dataZone = GetDataZone();
  if (!dataZone) {
    return ReportFailure("Volume format is not applicable, disc contains a recorded file",
                         ResultCode::UnsupportedMedium);
  }
  const DevMedium& disc = medium()->facts();
  const uint32_t end = std::max({places.dataEnd, places.nextWritable, file_->sections.back().end()});
  sections_.resize(file_->sections.size());
  if (!IsSequential(GetMediaType())) {
    dataZone->LayOverTrack(disc.tracks[disc.info.firstTrack]);
    PlanContinuation(end);
    return ResultCode::Ok;
  }

  // A zone from an earlier section stays: it may hold the items of adopted ones.
  if (!incrementalZone_) {
    KO_TRY(GetCompatibleZone(disc.lastTrack(), incrementalZone_));
    incrementalZone_->ClearFlags(ZoneFlags::Owned | ZoneFlags::Protected | ZoneFlags::HoldsRecorded);
    KO_TRY(InsertZone(*incrementalZone_));
  }
  if (IsCd(GetMediaType())) KO_TRY(dataZone->AdoptZoneMode(ZoneMode::Mode1));
  dataZone->LayOverTrack(disc.tracks[disc.info.lastTrack - 1]);
  KO_TRY(CoverSections(end));
  PlanContinuation(end + file_->blockingFactor);
  return ResultCode::Ok;
}

// Fills the incremental zone up to `end` with items that the recording passes over.
ResultCode KoDirectVolume::CoverSections(uint32_t end) {
  FsVolumeZone& zone = *incrementalZone_;
  const auto cover = [&](FsVolumeZoneGap& gap, uint32_t from, uint32_t to) {
    gap.SetSize(uint64_t{to - from} * zone.sectorSize());
    FixAsRecorded(gap, zone, from, file_->moveThreshold);
  };
  const std::vector<VdrSection>& recorded = file_->sections;
  cover(leadGap_, zone.start(), recorded.front().start);
  KO_TRY(zone.AddData(leadGap_));
  for (size_t i = 0; i < recorded.size(); ++i) {
    Section& section = sections_[i];
    cover(section.data, recorded[i].start, recorded[i].end());
    cover(section.trailing, recorded[i].end(), i + 1 < recorded.size() ? recorded[i + 1].start : end);
    if (!section.adopted) KO_TRY(zone.AddData(section.data));
    KO_TRY(zone.AddData(section.trailing));
  }
  return ResultCode::Ok;
}

void KoDirectVolume::PlanContinuation(uint32_t start) {
  VdrInfo& file = *file_;
  if (file.dirty) {
    file.current = {.fileType = kNone, .start = kNone};
    file.currentNumber = 0;
    return;
  }
  const VdrSection& last = file.sections.back();
  file.current = {.title = last.title, .fileType = last.fileType, .start = start};
  file.currentNumber = static_cast<uint32_t>(file.sections.size()) + 1;
  file.freeSectors = Remainder(file.freeSectors, start - last.end());
}

ResultCode KoDirectVolume::VdrUpdate(Window window, DevSessionParam& session, LayoutFor purpose, SpaceRecord* space) {
  if (purpose == LayoutFor::Writing && file_ && !incrementalZone_ && !VdrIsFileAdopted()) {
    return ReportBadRequest("Recorded file has not been assigned");
  }
  if (incrementalZone_) KO_TRY(VdrMoveFilesToIncZone());
  return KoVolume::Update(window, session, purpose, space);
}

ResultCode KoDirectVolume::VdrMoveFilesToIncZone() {
  FsVolumeZone& dataZone = *GetDataZone();
  const auto moves = [&](const FsVolumeZoneData& item) { return item.priority() >= file_->moveThreshold; };
  for (const FsVolumeZoneData* item = dataZone.GetFirstData(); item; item = dataZone.GetNextData(*item)) {
    if (moves(*item) && item->Has(ZoneDataFlags::Recorded)) {
      return ReportInternalError("Inconsistency detected in KoDirectVolume::VdrMoveFilesToIncZone()");
    }
  }
  dataZone.DeletePriorityMarkers();
  const ScopeExit restoreMarkers([&] { SetPriorityMarkers(); });
  return MoveItems(dataZone, *incrementalZone_, moves);
}

ResultCode KoDirectVolume::VdrMoveFilesFromIncZone() {
  return MoveItems(*incrementalZone_, *GetDataZone(),
                   [](const FsVolumeZoneData& item) { return !item.Has(ZoneDataFlags::Recorded); });
}

// ---- Forgetting it

ResultCode KoDirectVolume::VdrDeleteFile(Window window) {
  if (!file_) return ResultCode::Ok;
  KO_TRY(RefreshMedium(window));
  if (VdrIsFileAdopted()) return ReportBadRequest("Recorded file cannot be deleted since it is in use");
  return IsSequential(GetMediaType()) ? ResultCode::MediumState : VdrUnmount();
}

ResultCode KoDirectVolume::VdrUnmount() {
  if (fileObject_) VolFsDeleteObject(*fileObject_);
  if (incrementalZone_) KO_TRY(VdrMoveFilesFromIncZone());
  if (VdrIsFileAdopted()) ReportInternalError("Recorded file still in use in KoDirectVolume::VdrUnmount()");
  sections_.clear();
  incrementalZone_.reset();
  file_.reset();
  return ResultCode::Ok;
}

// ---- Adopting it

uint32_t KoDirectVolume::VdrGetSectionFromId(uint32_t fileType) {
  if (fileType < KO_FILE_RECORDED || fileType > KO_FILE_RECORDED + kMaxFileSections) return 0;
  return std::max(fileType - KO_FILE_RECORDED, 1U);
}

bool KoDirectVolume::VdrIsFileAdopted() const { return std::ranges::any_of(sections_, &Section::adopted); }

ResultCode KoDirectVolume::VdrAdoptFileSection(uint32_t section, bool adopt) {
  if (section == 0 || section > sections_.size()) {
    if (!adopt) return ResultCode::Ok;
    return ReportInternalError("Bad section addressed in KoDirectVolume::VdrAdoptFileSection()");
  }
  Section& items = sections_[section - 1];
  items.adopted = adopt;
  items.data.RemoveFromZone();
  return adopt || !incrementalZone_ ? ResultCode::Ok : incrementalZone_->AddData(items.data);
}

// The first section as the contents of a file object. The section is adopted for as long as the container lives.
class KoDirectVolume::DrDataContainer final : public DataContainer {
 public:
  explicit DrDataContainer(KoDirectVolume& owner) : DataContainer(owner.records()), owner_(owner) {
    Ignore(owner_.VdrAdoptFileSection(1, true));
  }
  ~DrDataContainer() override {
    owner_.fileObject_ = nullptr;
    Ignore(owner_.VdrAdoptFileSection(1, false));
  }

 private:
  KoDirectVolume& owner_;
};

ResultCode KoDirectVolume::DescribeFirstSection(const koObjectInfo* given, koObjectInfo& info) const {
  const VdrSection& section = file_->sections.front();
  const uint64_t size = uint64_t{section.length} * file_->sectorSize;
  const KoFileTime time = ToKoFileTime(volumeTime());
  info = given ? *given : koObjectInfo{sizeof(info), 0, time, time, time, 0, 0, size};
  info.Attributes |= KO_OBJECT_RECORDED;
  info.StartSector = section.start;

  // On a sequential medium the file takes the place of the section's own item.
  const bool fits =
      incrementalZone_ ? DivideRoundingUp(info.Size, file_->sectorSize) == section.length : info.Size <= size;
  return fits && (info.Attributes & KO_OBJECT_DIRECTORY) == 0 ? ResultCode::Ok : ResultCode::BadParameter;
}

ResultCode KoDirectVolume::AddDirectRecFileSub(Window /*window*/, std::u16string_view name,
                                               std::u16string_view directory, AddAction action,
                                               const koObjectInfo* given) {
  KO_TRY(CheckTreeIsEditable());
  if (!file_) return ResultCode::ObjectNotFound;
  if (file_->dirty) return ReportBadRequest("Recorded file is dirty and has to be recovered first");
  if (sections_.front().adopted) return ReportBadRequest("Recorded file has already been adopted");
  koObjectInfo info;
  KO_TRY(DescribeFirstSection(given, info));
  KO_TRY(MakeDeferredEntries());
  VolDirEntry* parent = nullptr;
  KO_TRY(FindDestination(directory, parent));
  KO_TRY(parent->CheckFileSets(fileSetMask()));
  VolFsName objectName;
  KO_TRY(objectName.SetName(name));

  FsVolumeZone& zone = *GetRecordedFileZone();
  auto container = std::make_unique<DrDataContainer>(*this);
  KO_TRY(container->SetInfo({}, info));
  FixAsRecorded(*container, zone, info.StartSector, file_->moveThreshold);
  KO_TRY(zone.AddData(*container));
  KO_TRY(VolFsCreateNewFileObject(objectName, {}, std::move(container), info.Attributes, *parent, action, fileObject_));
  WarnOfSlash(name);
  return ResultCode::Ok;
}

}  // namespace ko
