/*
 * Puts one file that the volume makes itself into every directory tree of the volume's file set
 * mask. AddEntry goes from tree to tree: it finds the parent directory, makes sure that the name
 * is free, makes the entry and adds it to the parent. ISO9660 and Joliet entries are given this
 * object directly, the UDF entry reaches it by way of icb_. AddEntryAfter relies on entries_ being
 * filled for these trees. The rest deals with the order, size and position of the contents.
 */
#include "formats/dvd/video_dvd_file.h"

#include "filesys/iso/iso_directory.h"
#include "filesys/udf/udf_directory.h"
#include "formats/dvd/base_av_dvd_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

const char* NameOf(FileSetType type) {
  if (type == FileSetType::Udf) return "UDF";
  return type == FileSetType::Joliet ? "Joliet" : "ISO9660";
}

// The directory of the tree that stands for `directory`, where no entry has the name yet.
ResultCode FindFreeParent(const VolDirEntry& directory, FileSetType type, std::u16string_view name,
                          Directory*& parent) {
  parent = directory.directory(type);
  if (!parent) {
    return ReportInternalError(Format("%s directory entry missing in VideoDvdFile::AddEntry()", NameOf(type)));
  }
  // A file of the host's under this name would leave the disc with two.
  DirEntry* namesake = nullptr;
  // ObjectNotFound is the good case here. A name that is found ends as ObjectExists, and a search
  // that fails in another way passes its own error on.
  if (const ResultCode found = parent->FindEntryByName(name, namesake); found != ResultCode::ObjectNotFound) {
    return FirstFailure(found, ResultCode::ObjectExists);
  }
  return ResultCode::Ok;
}

}  // namespace

VideoDvdFile::VideoDvdFile(BaseAvDvdVolume& volume) : volume_(volume) {}
VideoDvdFile::~VideoDvdFile() = default;

ResultCode VideoDvdFile::AddEntry(const VolDirEntry& directory, std::u16string_view name, DataPriority orderKey,
                                  WhenEmpty whenEmpty) {
  SetDataPriority(orderKey);
  // A failure ends the loop and leaves the entries of the trees already done. CheckNameIsFree goes
  // through the same trees without making anything, so it can tell of a taken name beforehand.
  for (const FileSetType type : TypesIn(volume_.fileSetMask())) {
    Directory* parent = nullptr;
    KO_TRY(FindFreeParent(directory, type, name, parent));
    KO_TRY(MakeEntry(type, whenEmpty));
    KO_TRY(entries_[type]->SetObjectName(name));
    KO_TRY(parent->AddEntry(*entries_[type]));
  }
  return ResultCode::Ok;
}

ResultCode VideoDvdFile::AddEntryAfter(const VideoDvdFile& previous, const VolDirEntry& directory,
                                       std::u16string_view name, DataPriority orderKey, WhenEmpty whenEmpty) {
  KO_TRY(AddEntry(directory, name, orderKey, whenEmpty));
  for (const FileSetType type : TypesIn(volume_.fileSetMask())) {
    DirEntry& entry = *entries_[type];
    // `previous` must have its own entry in this tree by now, in the same directory as the new
    // one.
    entry.parent()->PlaceAfter(entry, previous.entries_[type].get());
  }
  return ResultCode::Ok;
}

ResultCode VideoDvdFile::CheckNameIsFree(const VolDirEntry& directory, std::u16string_view name) const {
  for (const FileSetType type : TypesIn(volume_.fileSetMask())) {
    Directory* parent = nullptr;
    KO_TRY(FindFreeParent(directory, type, name, parent));
  }
  return ResultCode::Ok;
}

ResultCode VideoDvdFile::MakeEntry(FileSetType type, WhenEmpty whenEmpty) {
  const bool optional = whenEmpty == WhenEmpty::LeftOut;
  if (type != FileSetType::Udf) {
    entries_[type] = std::make_unique<IsoItemEntry>(*volume_.isoFileSet(type), this,
                                                    optional ? IsoFileType::OptionalData : IsoFileType::Data);
    return ResultCode::Ok;
  }
  UdfFileSet& fileSet = *volume_.udfFileSet();
  // The File Entry comes first, because the directory entry is linked to it below. HasEntries goes
  // by icb_, which is set here alone.
  icb_ =
      std::make_unique<UdfLinkedFEICB>(fileSet, optional ? UdfObjectType::FileIfNotEmpty : UdfObjectType::File, this);
  entries_[type] = std::make_unique<UdfLinkedEntry>(fileSet);
  return static_cast<UdfLinkedEntry&>(*entries_[type]).SetIcb(*icb_);
}

ResultCode VideoDvdFile::SetOrderKey(DataPriority orderKey) {
  Requeue(*this, orderKey);
  // The old key may have sent the contents to the zone behind a recorded file. The next layout decides that anew.
  return Has(ZoneDataFlags::Fixed) ? ResultCode::Ok : volume_.GetDataZone()->AddData(*this);
}

uint32_t VideoDvdFile::GetSectorCount() const {
  // A started sector counts whole: 2,049 bytes take 2 sectors, and an empty file takes none.
  return static_cast<uint32_t>(DivideRoundingUp(size(), kDataSectorSize));
}

void VideoDvdFile::MoveToBlockBoundary() {
  // The blocking factor counts sectors, the offset bytes. With 16 sectors to a block, offset
  // 40,000 moves to 65,536, and an offset on a boundary stays.
  SetOffset(RoundUp(offset(), uint64_t{zone()->GetBlockingFactor()} * kDataSectorSize));
}

ResultCode VideoDvdFile::Prepare() {
  const FsVolumeZone& home = *zone();
  // GetSectorCount and MoveToBlockBoundary calculate with kDataSectorSize, so their results hold
  // only in a zone that passes this test.
  if (home.sectorSize() == kDataSectorSize && home.userBytes() == kDataSectorSize && home.unit() == kDataSectorSize) {
    return ResultCode::Ok;
  }
  return ReportFailure("Illegal block/sector size for a DVD Video volume", ResultCode::BadRequest);
}

}  // namespace ko
