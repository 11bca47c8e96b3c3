#include "filesys/udf/udf_directory.h"

#include <utility>

#include "engine/zone.h"
#include "filesys/udf/priorities.h"
#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

// Appends File Identifier Descriptors to a stream. They straddle blocks; each tag names the block in which it starts.
class FidWriter {
 public:
  FidWriter(const UdfVolume& volume, uint32_t firstBlock, ByteVector& stream)
      : volume_(volume), firstBlock_(firstBlock), stream_(stream) {}

  ResultCode MakeParentFid(const UdfDirEntry& parent) { return AppendFid(parent, FileCharacteristics::Parent, {}); }

  ResultCode MakeFid(const UdfDirEntry& child) {
    ObjectId id;
    KO_TRY(child.GetObjectId(id));
    return AppendFid(child, FileCharacteristics::None, id);
  }

 private:
  ResultCode AppendFid(const UdfDirEntry& entry, FileCharacteristics characteristics, Bytes id) {
    LONG_AD address;
    KO_TRY(entry.icb()->GetAddress(address));
    SetFlag(characteristics, FileCharacteristics::Directory, entry.IsDirectory());
    SetFlag(characteristics, FileCharacteristics::Hidden, entry.IsHidden());

    FileIdentifierDescriptor descriptor{};
    descriptor.fileVersion = 1;
    descriptor.characteristics = characteristics;
    descriptor.identifierLength = static_cast<uint8_t>(id.size());
    descriptor.icb = address.StoreLong();
    descriptor.icb.uniqueId = static_cast<uint32_t>(entry.icb()->uniqueId());

    const size_t start = stream_.size();
    stream_.resize(start + FileIdentifierDescriptor::LengthWith(descriptor.identifierLength));
    const MutableBytes bytes = MutableBytes(stream_).subspan(start);
    StoreAt(bytes, 0, descriptor);
    CopyBytes(bytes.subspan(sizeof(descriptor)), id);
    const auto block = static_cast<uint32_t>(firstBlock_ + start / volume_.zone()->userBytes());
    volume_.MakeTag(bytes, descriptor.kTagId, block);
    return ResultCode::Ok;
  }

  const UdfVolume& volume_;
  uint32_t firstBlock_;
  ByteVector& stream_;
};

}  // namespace

UdfDirEntry::UdfDirEntry(UdfFileSet& fileSet, EntryKind kind) : DirEntry(fileSet, kind) {}

UdfFileSet& UdfDirEntry::udfFileSet() const { return static_cast<UdfFileSet&>(fileSet()); }

FsVolumeZoneData* UdfDirEntry::dataItem() const {
  const UdfFEICB* icb = this->icb();
  return icb ? icb->dataItem() : nullptr;
}

bool UdfDirEntry::IsListed() const {
  const UdfFEICB* icb = this->icb();
  return icb && icb->Exists();
}

ResultCode UdfDirEntry::GetObjectInfo(koObjectInfo& info, HostPath* sourcePath) const {
  if (!icb()) return ReportInternalError("Object has no ICB assigned to it in UdfDirEntry::GetObjectInfo()");
  return DirEntry::GetObjectInfo(info, sourcePath);
}

ResultCode UdfDirEntry::PrepareToJoin(Directory& newParent) {
  UdfFEICB* icb = this->icb();
  if (!icb) return ResultCode::BadParameter;
  const bool addsLink = IsDirectory() && parent() != &newParent;
  if (addsLink && UdfDirectory::From(newParent).icb()->GetLinkCount() == UdfFEICB::kMaxLinks) {
    return ReportFailure("Too many links for the parent directory", ResultCode::BadRequest);
  }
  FsVolumeZone& zone = *udfFileSet().volume().zone();
  if (!icb->zone()) KO_TRY(zone.AddData(*icb));
  FsVolumeZoneData* contents = icb->dataItem();
  return contents && !contents->zone() ? zone.AddData(*contents) : ResultCode::Ok;
}

UdfLinkedEntry::~UdfLinkedEntry() { ClearIcb(); }

ResultCode UdfLinkedEntry::SetIcb(UdfLinkedFEICB& icb) {
  ClearIcb();
  if (icb.GetLinkCount() == UdfFEICB::kMaxLinks) {
    return ReportFailure("Too many links for this object", ResultCode::BadRequest);
  }
  icb_ = &icb;
  nextLink_ = std::exchange(icb.firstEntry_, this);
  return ResultCode::Ok;
}

void UdfLinkedEntry::ClearIcb() {
  if (!icb_) return;
  UdfLinkedEntry** link = &icb_->firstEntry_;
  while (*link != this) link = &(*link)->nextLink_;
  *link = nextLink_;
  icb_ = nullptr;
  nextLink_ = nullptr;
}

ResultCode UdfLinkedEntry::LinkContents() {
  return ReportInternalError("Linked entry cannot take the contents of its object in UdfLinkedEntry::LinkContents()");
}

UdfFileEntry::UdfFileEntry(UdfFileSet& fileSet)
    : UdfDirEntry(fileSet, EntryKind::File), UdfFEICB(fileSet, UdfObjectType::File) {}

UdfFEICB* UdfFileEntry::icb() const { return dataItem() ? const_cast<UdfFileEntry*>(this) : nullptr; }

ResultCode UdfFileEntry::LinkContents() {
  return zone() ? ResultCode::Ok : udfFileSet().volume().zone()->AddData(*this);
}

void UdfFileEntry::UnlinkContents() {
  RemoveFromZone();
  SetDataPriority(udf_priority::kTree);
  ForgetUniqueId();
}

// The object knows the attributes and times of its source.
ResultCode UdfFileEntry::Write(Window window) {
  koObjectInfo info{};
  if (object()) KO_TRY(object()->CompleteObjectInfo(volume().fileTimeMode(), info, nullptr));
  return WriteFileEntry(window, &info);
}

UdfDirectory::UdfDirectory(UdfFileSet& fileSet)
    : UdfLinkedEntry(fileSet, EntryKind::Directory),
      Directory(static_cast<DirEntry&>(*this)),
      stream_(*this),
      ownIcb_(fileSet, UdfObjectType::Directory, &stream_) {
  Ignore(SetIcb(ownIcb_));  // the first link
}

std::unique_ptr<DirEntry> UdfDirectory::NewEntry(EntryKind kind) {
  if (kind == EntryKind::Directory) return std::make_unique<UdfDirectory>(udfFileSet());
  return std::make_unique<UdfFileEntry>(udfFileSet());
}

void UdfDirectory::SetTreePriority(DataPriority priority) {
  for (DirEntry& child : children()) {
    if (UdfFEICB* icb = UdfDirEntry::From(child).icb()) Requeue(*icb, priority);
    if (!child.IsDirectory()) continue;
    UdfDirectory& subdirectory = From(*child.AsDirectory());
    Requeue(subdirectory.stream_, priority);
    subdirectory.SetTreePriority(priority);
  }
}

void UdfDirectory::SetFilePriority(DataPriority priority) {
  for (DirEntry& child : children()) {
    if (child.IsDirectory()) {
      From(*child.AsDirectory()).SetFilePriority(priority);
    } else if (FsVolumeZoneData* data = child.dataItem(); data && data->zone() && !data->Has(ZoneDataFlags::Recorded)) {
      Requeue(*data, priority == kKeepPriority ? data->priority() : priority);
    }
  }
}

uint64_t UdfDirectory::GetFidStreamSize() const {
  uint64_t size = FileIdentifierDescriptor::LengthWith(0);  // the parent
  for (const DirEntry& child : children()) {
    const UdfDirEntry& entry = UdfDirEntry::From(child);
    if (!entry.icb()) ReportInternalError("Directory entry has no ICB assigned to it and will not be recorded");
    if (entry.IsListed()) size += FileIdentifierDescriptor::LengthWith(static_cast<uint32_t>(entry.idLength()));
  }
  return size;
}

ResultCode UdfDirectory::BuildFidStream(ByteVector& stream) const {
  const UdfVolume& volume = udfFileSet().volume();
  LONG_AD address;
  KO_TRY(volume.MapLsn2Lba(stream_, address));
  stream.clear();
  stream.reserve(stream_.GetDataSize());
  FidWriter writer(volume, address.block, stream);
  if (parent()) KO_TRY(writer.MakeParentFid(From(*parent())));
  for (const DirEntry& child : children()) {
    const UdfDirEntry& entry = UdfDirEntry::From(child);
    if (entry.IsListed()) KO_TRY(writer.MakeFid(entry));
  }
  if (stream.size() == stream_.GetDataSize()) return ResultCode::Ok;
  return ReportInternalError("Inconsistencies detected in UdfDirectory::Command(WRITE)");
}

UdfDirectory::FidStream::FidStream(UdfDirectory& directory) : directory_(directory) {
  SetFlags(ZoneDataFlags::Meta);
  SetDataPriority(udf_priority::kTree);
}

ResultCode UdfDirectory::FidStream::Place(Window) {
  SetDataSize(directory_.GetFidStreamSize());
  return ResultCode::Ok;
}

ResultCode UdfDirectory::FidStream::Write(Window window) {
  UdfFileSet::LastFidStream& last = directory_.udfFileSet().lastFidStream_;
  if (last.directory != &directory_) {
    last.directory = nullptr;
    KO_TRY(directory_.BuildFidStream(last.bytes));
    last.directory = &directory_;
  }
  return SendContents(window, last.bytes);
}

}  // namespace ko
