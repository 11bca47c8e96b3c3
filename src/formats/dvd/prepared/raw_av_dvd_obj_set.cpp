#include "formats/dvd/prepared/raw_av_dvd_obj_set.h"

#include <algorithm>
#include <utility>

#include "base/scope_exit.h"
#include "filesys/directory.h"
#include "filesys/udf/file_entry.h"
#include "formats/dvd/base_av_dvd_volume.h"
#include "formats/dvd/prepared/layer_break.h"
#include "formats/source_file.h"
#include "runtime/report.h"

namespace ko {

namespace {

bool HoldsHostObjects(const VolDirEntry& directory, FileSetMask mask) {
  for (const FileSetType type : TypesIn(mask)) {
    const Directory* tree = directory.directory(type);
    if (!tree) continue;
    for (const DirEntry& child : tree->children()) {
      if (child.object()) return true;
    }
  }
  return false;
}

}  // namespace

ResultCode ReportPreparedFileTooLarge() {
  return ReportFailure("File size exceeds capacity of DVD Video volumes", ResultCode::BadRequest);
}

// One file on the disc.
class RawAvDvdObjSet::RawAvDvdObj final : public VideoDvdFile {
 public:
  explicit RawAvDvdObj(const RawAvDvdObjSet& set) : VideoDvdFile(set.volume_), set_(set) {}

  ResultCode TakeShare(uint64_t firstSector, uint64_t sectors) {
    firstSector_ = firstSector;
    SetSize(sectors * kDataSectorSize);
    const RecordedSection& recorded = set_.recorded_;
    if (sectors == 0 || recorded.sectors == 0) return ResultCode::Ok;

    // What follows the recorded sectors is fixed too: players know only where the set begins.
    FsVolumeZone& home = *volume().GetRecordedFileZone();
    SetOffset((recorded.start - home.start() + firstSector) * kDataSectorSize);
    SetFlags(ZoneDataFlags::Fixed);
    SetFlags(ZoneDataFlags::Recorded, firstSector < recorded.sectors);
    return zone() == &home ? ResultCode::Ok : home.AddData(*this);
  }

 private:
  ResultCode Place(Window /*window*/) override {
    if (Has(ZoneDataFlags::Fixed) || this != set_.files_.front().get()) return ResultCode::Ok;
    if (volume().dvdOptions().alignToBlocks) MoveToBlockBoundary();
    return volume().dvdOptions().alignLayerBreak && size() != 0 ? set_.PlaceLayerBreak(*this) : ResultCode::Ok;
  }

  ResultCode Write(Window window) override {
    return set_.WriteSectors(window, *zone(), firstSector_, GetSectorCount());
  }

  const RawAvDvdObjSet& set_;
  uint64_t firstSector_ = 0;  // in the set
};

uint64_t RawAvDvdObjSet::Source::endSector() const { return firstSector + DivideRoundingUp(bytes, kDataSectorSize); }

RawAvDvdObjSet::RawAvDvdObjSet(BaseAvDvdVolume& volume) : volume_(volume) {}

RawAvDvdObjSet::~RawAvDvdObjSet() { Ignore(volume_.VdrAdoptFileSection(recorded_.section, false)); }

// Only the first file gets its entries at once; each other one gets them when it first gets sectors, or when the host
// looks into the tree or changes it, which makes all of them first. So no other file can take the name meanwhile.
ResultCode RawAvDvdObjSet::CreateFiles(const VolDirEntry& directory, dvd::FileGroup files) {
  if (files.names.empty()) return ResultCode::Ok;
  directory_ = &directory;
  names_ = std::move(files.names);
  orderKey_ = files.orderKey;
  files_.reserve(files_.size() + names_.size());
  // Only a file of the host's can have one of the names: those of the volume's own files differ from set to set.
  const bool mayBeTaken = HoldsHostObjects(directory, volume_.fileSetMask());
  for (size_t index = 0; index < names_.size(); ++index) {
    files_.push_back(std::make_unique<RawAvDvdObj>(*this));
    if (index != 0 && mayBeTaken) KO_TRY(files_.back()->CheckNameIsFree(directory, names_[index]));
  }
  return MakeEntries(0);
}

ResultCode RawAvDvdObjSet::MakeEntries(size_t index) {
  RawAvDvdObj& file = *files_[index];
  if (index == 0) {
    KO_TRY(file.AddEntry(*directory_, names_[index], orderKey_, WhenEmpty::LeftOut));
  } else {
    size_t previous = index;
    while (!files_[--previous]->HasEntries()) {
    }
    const RawAvDvdObj& before = *files_[previous];
    KO_TRY(file.AddEntryAfter(before, *directory_, names_[index], orderKey_, WhenEmpty::LeftOut));
    // An empty file still draws a UDF unique ID where its File Entry is laid out: right behind the one made before it.
    UdfFEICB* const icb = file.icb();
    const UdfFEICB* const drawn = before.icb();
    if (icb && drawn && drawn->hasUniqueId()) icb->UseUniqueId(drawn->uniqueId() + (index - previous));
  }
  ReserveUniqueIds();
  return ResultCode::Ok;
}

ResultCode RawAvDvdObjSet::MakeAllEntries() {
  for (size_t index = 0; index < files_.size(); ++index) {
    if (!files_[index]->HasEntries()) KO_TRY(MakeEntries(index));
  }
  return ResultCode::Ok;
}

void RawAvDvdObjSet::ReserveUniqueIds() const {
  UdfFEICB* last = nullptr;
  uint16_t following = 0;
  for (const auto& file : files_) {
    if (!file->HasEntries()) {
      ++following;
      continue;
    }
    if (last) last->ReserveUniqueIds(following);
    last = file->icb();
    following = 0;
  }
  if (last) last->ReserveUniqueIds(following);
}

ResultCode RawAvDvdObjSet::SetOrderKey(DataPriority orderKey) {
  orderKey_ = orderKey;
  for (const auto& file : files_) {
    if (file->HasEntries()) KO_TRY(file->SetOrderKey(orderKey));
  }
  return ResultCode::Ok;
}

uint32_t RawAvDvdObjSet::GetFirstSector() const {
  return recorded_.sectors != 0 ? recorded_.start : files_.front()->GetSectorAddress();
}

// ---- Sources

ResultCode RawAvDvdObjSet::AddFile(const koFile& file) {
  const uint32_t section = KoDirectVolume::VdrGetSectionFromId(file.Type);
  return section != 0 ? AddRecordedFile(section) : AddHostFile(HostPath(TextOf(file.Path)));
}

ResultCode RawAvDvdObjSet::AddHostFile(const HostPath& path) {
  SourceFile file;
  KO_TRY(file.Open(path));
  if (DivideRoundingUp(file.size(), kDataSectorSize) > UINT32_MAX) return ReportPreparedFileTooLarge();
  return AddSource(path, file.size());
}

ResultCode RawAvDvdObjSet::AddRecordedFile(uint32_t section) {
  koDirectRecInfo info{};
  KO_TRY(volume_.VdrRetrieveFile(section, info));
  if (GetSectorCount() != 0 || BeginsWithRecordedFile() || info.FileStart < volume_.GetRecordedFileZone()->start()) {
    return ReportInternalError("Inconsistency detected in RawAvDvdObjSet::UpdateObjs()");
  }
  recorded_ = {section, info.FileStart, info.RecordedSectors};
  ScopeExit undo([&] { recorded_ = {}; });
  KO_TRY(AddSource({}, uint64_t{info.RecordedSectors} * kDataSectorSize));
  undo.Dismiss();
  return volume_.VdrAdoptFileSection(section, true);
}

ResultCode RawAvDvdObjSet::AddSource(const HostPath& path, uint64_t bytes) {
  sources_.push_back({path, bytes, GetSectorCount()});
  ScopeExit undo([&] { sources_.pop_back(); });
  KO_TRY(UpdateObjs());
  undo.Dismiss();
  return ResultCode::Ok;
}

// The sectors of each file. None holds both recorded sectors and new ones.
ResultCode RawAvDvdObjSet::ShareOut(std::vector<uint64_t>& shares) const {
  const bool perSource = volume_.dvdOptions().objectFilePerSource;
  uint64_t given = 0;
  for (size_t index = 0; index < files_.size(); ++index) {
    uint64_t end = given < recorded_.sectors ? recorded_.sectors : GetSectorCount();
    if (perSource) {
      end = index < sources_.size() ? sources_[index].endSector() : given;
    } else if (!volume_.IsHdDvd()) {
      end = std::min(end, given + dvd::kMaxObjectFileSectors);
    }
    shares.push_back(end - std::exchange(given, end));
  }
  if (given == GetSectorCount()) return ResultCode::Ok;

  constexpr uint32_t kKilobytesPerFile = dvd::kMaxObjectFileSectors * (kDataSectorSize / kKiB);
  const auto count = static_cast<uint32_t>(files_.size());
  return ReportFailure(perSource ? Format("No. of files in object set exceeds limit of %u", count)
                                 : Format("Size of object set exceeds limit of %u KB", count * kKilobytesPerFile),
                       ResultCode::BadRequest);
}

ResultCode RawAvDvdObjSet::UpdateObjs() {
  std::vector<uint64_t> shares;
  KO_TRY(ShareOut(shares));
  uint64_t firstSector = 0;
  for (size_t index = 0; index < files_.size(); ++index) {
    if (shares[index] != 0 && !files_[index]->HasEntries()) KO_TRY(MakeEntries(index));
    KO_TRY(files_[index]->TakeShare(firstSector, shares[index]));
    firstSector += shares[index];
  }
  return ResultCode::Ok;
}

// ---- Layout and recording

ResultCode RawAvDvdObjSet::PlaceLayerBreak(RawAvDvdObj& first) const {
  const LayerInfo& layers = volume_.GetLayerInfo();
  const uint64_t start = first.GetSectorAddress();
  if (layers.layers < 2 || start >= std::min(layers.upperLimit, layers.chosenEnd)) return ResultCode::Ok;
  if (!volume_.IsRepeatedPass()) {
    first.SetFlags(ZoneDataFlags::Mark);
    return ResultCode::Ok;
  }

  std::vector<uint64_t> boundaries{start};
  for (const Source& source : sources_) boundaries.push_back(start + source.endSector());
  const uint32_t alignment = volume_.dvdOptions().alignToBlocks ? volume_.GetBlockingFactor() : 1;
  uint64_t shift = 0;
  KO_TRY(AlignToLayerBoundary(volume_, boundaries, alignment, shift));
  first.SetOffset(first.offset() + shift * kDataSectorSize);
  return ResultCode::Ok;
}

ResultCode RawAvDvdObjSet::WriteSectors(Window window, FsVolumeZone& zone, uint64_t first, uint64_t count) const {
  for (const Source& source : sources_) {
    const uint64_t from = std::max(first, source.firstSector);
    const uint64_t to = std::min(first + count, source.endSector());
    if (from >= to) continue;
    KO_TRY(WriteSource(window, zone, source, (from - source.firstSector) * kDataSectorSize,
                       (to - source.firstSector) * kDataSectorSize));
  }
  return ResultCode::Ok;
}

// The bytes [from, to) of the source, whose last sector is filled up with zeros.
ResultCode RawAvDvdObjSet::WriteSource(Window window, FsVolumeZone& zone, const Source& source, uint64_t from,
                                       uint64_t to) {
  SourceFile file;
  KO_TRY(file.Open(source.path));
  while (from < to) {
    MutableBytes space;
    KO_TRY(zone.GetSendSpace(space));
    const MutableBytes piece = Slice(space, 0, to - from);
    const MutableBytes data = Slice(piece, 0, source.bytes - from);
    KO_TRY(file.ReadExactly(from, data));
    FillBytes(piece.subspan(data.size()));
    KO_TRY(zone.SendRecData(window, piece));
    from += piece.size();
  }
  return ResultCode::Ok;
}

}  // namespace ko
