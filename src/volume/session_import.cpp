// Reading the file systems of a recorded session into the volume's trees. The trees come one after the other; entries
// that describe the same sectors become one object, and so do the directories above them.
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/medium.h"
#include "filesys/directory.h"
#include "filesys/iso/iso_file_set.h"
#include "filesys/iso/iso_import.h"
#include "filesys/partition_table.h"
#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_import.h"
#include "platform/message.h"
#include "platform/text.h"
#include "runtime/names.h"
#include "runtime/report.h"
#include "volume/data_container.h"
#include "volume/ko_volume.h"

namespace ko {
namespace {

// Such sessions are sound, but their trees are more than one tree of objects can hold.
ResultCode RefuseHardLink() {
  return ReportFailure("Session with a file listed more than once in its file system (a hard link) cannot be continued",
                       ResultCode::ObjectExists);
}

// A session rewritten in place may use every sector behind what the earlier one holds.
ResultCode RefuseListedPartition(const ListedPartition& partition, uint32_t sectorSize) {
  return ReportFailure(
      Format("Session cannot be continued in place: the partition table in the disc's first sectors lists partition %u "
             "at sectors %llu to %llu, behind the file systems, which a further session would overwrite",
             partition.number, static_cast<unsigned long long>(partition.firstByte / sectorSize),
             static_cast<unsigned long long>((partition.endByte - 1) / sectorSize)),
      ResultCode::UnsupportedMedium);
}

ResultCode RefuseMovedDirectory() {
  return ReportFailure(
      "Session whose file systems place a file in different directories (as RR_MOVED does) cannot be continued",
      ResultCode::ObjectExists);
}

}  // namespace

class KoVolume::SessionImport {
 public:
  SessionImport(KoVolume& volume, Window window, const SessionSource& source)
      : volume_(volume), window_(window), source_(source) {}

  // Behind the contents of the files, in bytes from the start of their zone.
  uint64_t filesEnd() const { return filesEnd_; }
  // Behind the largest volume space that an ISO 9660 or Joliet descriptor gives, in bytes from the session's start.
  uint64_t volumeSpaceEnd() const { return volumeSpaceEnd_; }

  ResultCode Run() {
    const FileSetMask mask = volume_.fileSetMask();
    // A session that this library rewrote in place, whose publishing write was torn, shows the new session in the
    // file sets whose descriptors reached the disc and the earlier one in the others. UDF's session, the earlier one
    // since its descriptors come last, is then taken for all of them, and the next recording publishes it in each.
    const FileSetMask walked = source_.zone() && !ViewsAgree(mask) ? FileSetMask::Udf : mask;
    alsoNamed_ = mask & ~walked;
    for (const FileSetType type : TypesIn(mask)) {
      type_ = type;
      if (type == FileSetType::Udf) {
        KO_TRY(ImportUdf(*volume_.udfFileSet()));
      } else {
        KO_TRY(ImportIso(*volume_.isoFileSet(type), Has(walked, MaskOf(type))));
      }
    }
    VolDirEntry* root = nullptr;
    KO_TRY(volume_.VolFsFindDirectory({}, root));
    return VolFsJoinByName(*root, LeadingFileSet(mask));
  }

 private:
  struct Place {
    FsVolumeZone* zone;
    uint64_t offset;
  };

  ResultCode ImportUdf(UdfFileSet& fileSet) {
    UdfVolumeImport importer(source_);
    KO_TRY(importer.Create(window_));
    KO_TRY(fileSet.AdoptDescriptor(importer));
    UdfAdList extents;
    KO_TRY(importer.GetRootInfo(info_, extents));
    return ImportUdfDir(importer, std::move(extents), fileSet.root());
  }

  ResultCode ImportUdfDir(UdfVolumeImport& importer, UdfAdList extents, Directory& directory) {
    std::unique_ptr<UdfDirImport> listing;
    const std::u16string path = directory.entry().GetPathName();
    KO_TRY(importer.OpenDirectory(info_, std::move(extents), listing,
                                  path.empty() ? std::u16string(1, kVolumeSeparator) : path));
    UdfAdList childExtents;
    return ImportEntries(
        directory, [&] { return listing->ReadEntry(window_, name_.id(type_), info_, childExtents); },
        [&](Directory& child) { return ImportUdfDir(importer, childExtents, child); });
  }

  // Without `walks` only the descriptor's texts and dates are taken.
  ResultCode ImportIso(IsoFileSet& fileSet, bool walks) {
    IsoVolumeImport importer(source_);
    KO_TRY(importer.Create(window_, type_));
    volumeSpaceEnd_ = std::max(volumeSpaceEnd_, uint64_t{importer.descriptor()->volumeSpaceSize} * source_.blockSize());
    KO_TRY(fileSet.AdoptDescriptor(importer));
    if (!walks) return ResultCode::Ok;
    KO_TRY(importer.GetRootInfo(info_));
    return ImportIsoDir(importer, fileSet.root());
  }

  // The files that a file set lists, as first sector and size.
  using Listing = std::vector<std::pair<uint32_t, uint64_t>>;
  static constexpr int kDeepestSurvey = 1024;

  // Whether every file set lists the same files; always for a disc whose UDF another program wrote, whose file sets
  // may differ on purpose. Where one cannot be read through, the import proper tells why.
  bool ViewsAgree(FileSetMask mask) {
    if (!Has(mask, FileSetMask::Udf)) return true;
    const MutedMessages toldByTheImport;
    std::optional<Listing> first;
    bool agree = true;
    for (const FileSetType type : TypesIn(mask)) {
      type_ = type;
      Listing files;
      if (Failed(type == FileSetType::Udf ? SurveyUdf(files) : SurveyIso(files))) return true;
      std::ranges::sort(files);
      NoteFilesEnd(files);
      if (!first) first = std::move(files);
      agree = agree && files == *first;
    }
    return agree || !ownUdf_;
  }

  // A session that only some file sets show keeps its files until the next one is published.
  void NoteFilesEnd(const Listing& files) {
    const FsVolumeZone& zone = *source_.zone();
    for (const auto& [sector, size] : files) {
      if (sector < zone.start()) continue;
      filesEnd_ = std::max(
          filesEnd_, (uint64_t{sector - zone.start()} + DivideRoundingUp(size, zone.userBytes())) * zone.sectorSize());
    }
  }

  ResultCode SurveyUdf(Listing& files) {
    UdfVolumeImport importer(source_);
    KO_TRY(importer.Create(window_));
    ownUdf_ = importer.descriptors()->implementationUse.implementationId.IsOwnImplementation();
    UdfAdList extents;
    KO_TRY(importer.GetRootInfo(info_, extents));
    return SurveyUdfDir(importer, std::move(extents), files, 0);
  }

  ResultCode SurveyUdfDir(UdfVolumeImport& importer, UdfAdList extents, Listing& files, int depth) {
    if (depth > kDeepestSurvey) return ResultCode::BadStructure;
    std::unique_ptr<UdfDirImport> listing;
    KO_TRY(importer.OpenDirectory(info_, std::move(extents), listing, std::u16string(1, kVolumeSeparator)));
    ObjectId id;
    UdfAdList childExtents;
    return SurveyEntries(
        files, [&] { return listing->ReadEntry(window_, id, info_, childExtents); },
        [&] { return SurveyUdfDir(importer, std::move(childExtents), files, depth + 1); });
  }

  ResultCode SurveyIso(Listing& files) {
    IsoVolumeImport importer(source_);
    KO_TRY(importer.Create(window_, type_));
    KO_TRY(importer.GetRootInfo(info_));
    return SurveyIsoDir(importer, files, 0);
  }

  ResultCode SurveyIsoDir(IsoVolumeImport& importer, Listing& files, int depth) {
    if (depth > kDeepestSurvey) return ResultCode::BadStructure;
    std::unique_ptr<IsoDirImport> listing;
    KO_TRY(importer.OpenDirectory(info_, listing));
    ObjectId id;
    return SurveyEntries(
        files, [&] { return listing->ReadEntry(window_, id, info_); },
        [&] { return SurveyIsoDir(importer, files, depth + 1); });
  }

  ResultCode SurveyEntries(Listing& files, FunctionRef<ResultCode()> readEntry, FunctionRef<ResultCode()> descend) {
    for (;;) {
      const ResultCode read = readEntry();
      if (Failed(read)) return read == ResultCode::ObjectNotFound ? ResultCode::Ok : read;
      if ((info_.Attributes & KO_OBJECT_DIRECTORY) != 0) {
        KO_TRY(descend());
      } else if (info_.Size != 0) {
        files.emplace_back(info_.StartSector, info_.Size);
      }
    }
  }

  ResultCode ImportIsoDir(IsoVolumeImport& importer, Directory& directory) {
    std::unique_ptr<IsoDirImport> listing;
    KO_TRY(importer.OpenDirectory(info_, listing));
    return ImportEntries(
        directory, [&] { return listing->ReadEntry(window_, name_.id(type_), info_); },
        [&](Directory& child) { return ImportIsoDir(importer, child); });
  }

  // The walk holds on to entries, not to their records: joining deletes those.
  ResultCode ImportEntries(Directory& directory, FunctionRef<ResultCode()> readEntry,
                           FunctionRef<ResultCode(Directory&)> descend) {
    for (;;) {
      const ResultCode read = readEntry();
      if (Failed(read)) return read == ResultCode::ObjectNotFound ? ResultCode::Ok : read;
      VolDirEntry* parent = nullptr;
      KO_TRY(VolDirEntry::Of(directory.entry(), parent));
      if ((info_.Attributes & KO_OBJECT_DIRECTORY) == 0) {
        KO_TRY(ImportFile(parent));
        continue;
      }
      auto object = std::make_unique<VolDirEntry>();
      KO_TRY(CreateEntry(*parent, EntryKind::Directory, *object));
      KO_TRY(descend(*object.release()->directory(type_)));
    }
  }

  ResultCode ImportFile(VolDirEntry* parent) {
    // An empty file has no place, whatever its entry says, and is paired by name at the end.
    if (info_.Size == 0) return CreateFile(*parent, {volume_.GetDataZone(), 0});

    Place place{};
    KO_TRY(FindPlace(place));
    VolDirEntry* object = nullptr;
    KO_TRY(FindObjectAt(place, object));
    if (!object) return CreateFile(*parent, place);

    if (object->entry(type_)) return RefuseHardLink();
    VolDirEntry* knownParent = nullptr;
    KO_TRY(object->GetParent(knownParent));
    const ResultCode joined = VolFsJoinObjects(parent, *knownParent);
    if (joined == ResultCode::BadRequest) return RefuseMovedDirectory();
    KO_TRY(joined);
    return CreateEntry(*parent, EntryKind::File, *object);
  }

  ResultCode FindPlace(Place& place) const {
    FsVolumeZone* const zone = source_.zone() ? source_.zone() : volume_.FindZoneBySector(info_.StartSector);
    if (!zone || (!source_.zone() && !zone->Has(ZoneFlags::Protected)) || info_.StartSector < zone->start()) {
      return ReportFailure("Bad object address detected in KoVolume::VolFsImportCreateNewObject()",
                           ResultCode::BadStructure);
    }
    const uint64_t first = info_.StartSector - zone->start();
    if (first + DivideRoundingUp(info_.Size, zone->userBytes()) > zone->length()) {
      return ReportFailure("Illegal object size in KoVolume::VolFsImportCreateNewObject()", ResultCode::BadStructure);
    }
    place = {zone, first * zone->sectorSize()};
    return ResultCode::Ok;
  }

  // Leaves `object` alone when no tree has the file yet.
  ResultCode FindObjectAt(const Place& place, VolDirEntry*& object) const {
    for (const FileSetType type : TypesIn(volume_.fileSetMask())) {
      DirEntry* entry = nullptr;
      const ResultCode result =
          volume_.fileSet(type)->root().FindEntryByOffset(info_, *place.zone, place.offset, entry);
      if (result == ResultCode::ObjectNotFound) continue;
      KO_TRY(result);
      return VolDirEntry::Of(*entry, object);
    }
    return ResultCode::Ok;
  }

  ResultCode CreateFile(const VolDirEntry& parent, const Place& place) {
    filesEnd_ = std::max(
        filesEnd_, place.offset + DivideRoundingUp(info_.Size, place.zone->userBytes()) * place.zone->sectorSize());
    auto container = std::make_unique<DataContainer>(volume_.records());
    KO_TRY(container->SetInfo({}, info_));
    container->SetOffset(place.offset);
    container->SetFlags(ZoneDataFlags::Fixed | ZoneDataFlags::Recorded, info_.Size != 0);
    auto object = std::make_unique<VolDirEntry>();
    KO_TRY(object->AttachContainer(std::move(container), *place.zone));
    KO_TRY(CreateEntry(parent, EntryKind::File, *object));
    Ignore(object.release());
    return ResultCode::Ok;
  }

  ResultCode CreateEntry(const VolDirEntry& parent, EntryKind kind, VolDirEntry& object) const {
    // A better file set may know of an attribute that this one cannot express.
    const uint32_t known = object.fileSets() != FileSetMask::None ? Raw(object.leadingEntry().attributes()) : 0;
    ResultCode created = VolFsCreateEntries(name_, parent, MaskOf(type_), kind, object);
    if (!Failed(created) && alsoNamed_ != FileSetMask::None) created = NameInOtherFileSets(parent, kind, object);
    if (created == ResultCode::TooDeep) ReportFileMessage(MsgId::TooDeep, PathOf(parent));
    KO_TRY(created);
    object.SetAttributes(known | info_.Attributes);
    return ResultCode::Ok;
  }

  // Of the entry that was read last, below `parent`.
  std::u16string PathOf(const VolDirEntry& parent) const {
    const FileSet& fileSet = *volume_.fileSet(type_);
    const ObjectId& id = name_.id(type_);
    return parent.directory(type_)->entry().GetPathName() + kVolumeSeparator +
           std::u16string(fileSet.GetStringFromId({id.data(), id.size()}).view());
  }

  // The entries of the file sets that are not read get their names from the one that is, as added objects do.
  ResultCode NameInOtherFileSets(const VolDirEntry& parent, EntryKind kind, VolDirEntry& object) const {
    EntryName name;
    KO_TRY(object.entry(type_)->GetName(name));
    VolFsName others;
    KO_TRY(others.SetName(name.view()));
    KO_TRY(others.MakeUniqueIds(parent, alsoNamed_, kind, Strictness::Lenient));
    return VolFsCreateEntries(others, parent, alsoNamed_, kind, object);
  }

  KoVolume& volume_;
  Window window_;
  SessionSource source_;
  FileSetMask alsoNamed_ = FileSetMask::None;
  bool ownUdf_ = false;
  // The file set that is being read, and its entry that was read last.
  FileSetType type_ = FileSetType::Udf;
  VolFsName name_;
  koObjectInfo info_{};
  uint64_t filesEnd_ = 0;
  uint64_t volumeSpaceEnd_ = 0;
};

ResultCode KoVolume::VolFsImportSession(Window window, const DevTrackEntry& track) {
  if (!Has(track.control, TrackControl::Data)) {
    return ReportBadRequest("First track in addressed session is not a data track");
  }
  return SessionImport(*this, window, SessionSource(window, *medium_->GetDevice(), track.start)).Run();
}

// The session is rewritten in place, so the new one must not touch what this one reads until it is published.
ResultCode KoVolume::VolFsImportFromZone(Window window) {
  FsVolumeZone& zone = *dataZone_;
  uint32_t reach = 0;
  SessionSource source(zone);
  source.EndAt(medium_->info().readableEnd);
  source.TrackReach(reach);
  SessionImport import(*this, window, source);
  KO_TRY(import.Run());
  const uint64_t structuresEnd = uint64_t{Remainder(reach, zone.start())} * zone.sectorSize();
  const uint64_t kept = std::max(structuresEnd, import.filesEnd());
  KO_TRY(CheckNoPartitionBehind(window, std::max(kept, import.volumeSpaceEnd())));
  zone.KeepEarlierSession(kept);
  return ResultCode::Ok;
}

// An image made for USB sticks as well may list partitions of its own behind its file systems, which no tree shows.
ResultCode KoVolume::CheckNoPartitionBehind(Window window, uint64_t sessionEnd) {
  FsVolumeZone& zone = *dataZone_;
  ByteVector systemArea(size_t{kIsoSystemAreaSectors} * zone.userBytes());
  // A system area that cannot be read holds no table.
  if (Failed(zone.ReadSectors(window, zone.start(), kIsoSystemAreaSectors, systemArea))) return ResultCode::Ok;
  for (const ListedPartition& partition : ListPartitions(systemArea)) {
    if (partition.endByte > sessionEnd) return RefuseListedPartition(partition, zone.sectorSize());
  }
  return ResultCode::Ok;
}

}  // namespace ko
