#include "filesys/udf/file_entry.h"

#include <numeric>
#include <utility>

#include "base/numbers.h"
#include "engine/zone.h"
#include "filesys/udf/priorities.h"
#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

// ECMA-167 4/14.9.5: five bits each for others, the group and the owner.
constexpr uint32_t kExecute = 0x01;
constexpr uint32_t kWrite = 0x02;
constexpr uint32_t kRead = 0x04;
constexpr uint32_t kChangeAttributes = 0x08;
constexpr uint32_t kDelete = 0x10;
constexpr uint32_t ForEverybody(uint32_t rights) { return rights | rights << 5 | rights << 10; }

constexpr uint32_t kNobody = UINT32_MAX;

template <class Data>
struct ImplementationAttribute {
  ImplementationUseAttribute header;
  Le16 headerChecksum;
  Data data;
};

// The extended attributes of every File Entry on a DVD (UDF 3.3.4.5.1).
struct DvdAttributes {
  ExtendedAttributeHeader header;
  ImplementationAttribute<Le16> freeSpace;
  ImplementationAttribute<CgmsField> cgms;
};
static_assert(sizeof(DvdAttributes) == 132);

template <class Data>
ImplementationAttribute<Data> MakeAttribute(const UdfEntityId& id, const Data& data) {
  ImplementationAttribute<Data> attribute{};
  attribute.header.type = ImplementationUseAttribute::kType;
  attribute.header.subtype = ImplementationUseAttribute::kSubtype;
  attribute.header.length = sizeof(attribute);
  attribute.header.implementationUseLength = sizeof(attribute) - sizeof(attribute.header);
  attribute.header.implementationId = id;
  const Bytes header = AsBytes(attribute.header);
  attribute.headerChecksum = static_cast<uint16_t>(std::accumulate(header.begin(), header.end(), 0));
  attribute.data = data;
  return attribute;
}

DvdAttributes MakeDvdAttributes(const UdfVolume& volume, uint32_t block) {
  DvdAttributes attributes{};
  attributes.header.implementationAttributesLocation = sizeof(attributes.header);
  attributes.header.applicationAttributesLocation = sizeof(attributes);
  volume.MakeTag(AsMutableBytes(attributes.header), attributes.header.kTagId, block);
  attributes.freeSpace = MakeAttribute(volume.MakeEntityId(UdfEntityIdKind::FreeAttributeSpace), Le16(0));
  attributes.cgms = MakeAttribute(volume.MakeEntityId(UdfEntityIdKind::DvdCgmsInfo), volume.cgmsInfo().Encode());
  return attributes;
}

uint32_t ExtendedAttributesLength(const UdfVolume& volume) {
  return volume.cgmsInfo().present() ? sizeof(DvdAttributes) : 0;
}

bool UsesExtendedEntries(const UdfVolume& volume) { return volume.revisionInfo().nsrVersion() >= kNsr03; }

IcbFileType FileTypeOf(UdfObjectType type) {
  switch (type) {
    case UdfObjectType::Directory: return IcbFileType::Directory;
    case UdfObjectType::RealTimeFile: return IcbFileType::RealTimeFile;
    case UdfObjectType::MetadataFile: return IcbFileType::MetadataFile;
    case UdfObjectType::MetadataMirrorFile: return IcbFileType::MetadataMirrorFile;
    case UdfObjectType::MetadataBitmapFile: return IcbFileType::MetadataBitmapFile;
    default: return IcbFileType::File;
  }
}

// The most whole blocks that an allocation descriptor can cover, in bytes.
uint32_t LongestExtent(uint32_t blockSize) { return kExtentLengthLimit - blockSize; }

}  // namespace

UdfFEICB::UdfFEICB(UdfFileSet& fileSet, UdfObjectType type) : type_(type), fileSet_(fileSet.number()) {
  SetFlags(ZoneDataFlags::Meta);
  SetDataPriority(udf_priority::kTree);
}

UdfLinkedFEICB::~UdfLinkedFEICB() {
  while (firstEntry_) firstEntry_->ClearIcb();
}

uint32_t UdfLinkedFEICB::GetEntryCount() const {
  uint32_t count = 0;
  for (const UdfLinkedEntry* entry = firstEntry_; entry; entry = entry->nextLink_) ++count;
  return count;
}

const UdfDirEntry* UdfLinkedFEICB::firstEntry() const { return firstEntry_; }

UdfFileSet& UdfFEICB::fileSet() const { return static_cast<UdfFileSet&>(FileSet::WithNumber(fileSet_)); }

UdfVolume& UdfFEICB::volume() const { return fileSet().volume(); }

bool UdfFEICB::Exists() const { return type_ != UdfObjectType::FileIfNotEmpty || GetContentSize() != 0; }

uint32_t UdfFEICB::GetLinkCount() const {
  const UdfDirEntry* first = firstEntry();
  const Directory* directory = first ? first->AsDirectory() : nullptr;
  return GetEntryCount() + (directory ? static_cast<uint32_t>(directory->subdirectoryCount()) : 0);
}

ResultCode UdfFEICB::GetAddress(LONG_AD& address) const {
  KO_TRY(volume().MapLsn2Lba(*this, address));
  address.length = size() != 0 ? blockSize() : 0;
  return ResultCode::Ok;
}

ResultCode UdfFEICB::Place(Window) {
  SetSectorCount(Exists() ? 1 : 0);
  if (!std::exchange(hasUniqueId_, true)) {
    uniqueId_ = volume().TakeUniqueId();
    for (uint32_t reserved = 0; reserved < reservedIds_; ++reserved) Ignore(volume().TakeUniqueId());
  }
  return CheckDescriptorsFit();
}

ResultCode UdfFEICB::Write(Window window) { return WriteFileEntry(window, nullptr); }

ResultCode UdfFEICB::WriteFileEntry(Window window, const koObjectInfo* info) const {
  if (size() == 0) return ResultCode::Ok;
  LONG_AD address;
  KO_TRY(volume().MapLsn2Lba(*this, address));
  ByteVector descriptors;
  KO_TRY(DescribeContents(descriptors));
  return SendContents(window, BuildEntry(address.block, info, GetContentSize(), descriptors));
}

uint32_t UdfFEICB::GetDescriptorRoom() const {
  const uint32_t fixedPart = UsesExtendedEntries(volume()) ? sizeof(ExtendedFileEntry) : sizeof(FileEntry);
  return blockSize() - fixedPart - ExtendedAttributesLength(volume());
}

ByteVector UdfFEICB::BuildEntry(uint32_t block, const koObjectInfo* info, uint64_t length, Bytes descriptors) const {
  return UsesExtendedEntries(volume()) ? BuildEntryAs<ExtendedFileEntry>(block, info, length, descriptors)
                                       : BuildEntryAs<FileEntry>(block, info, length, descriptors);
}

template <class Entry>
ByteVector UdfFEICB::BuildEntryAs(uint32_t block, const koObjectInfo* info, uint64_t length, Bytes descriptors) const {
  const FileTimeMode mode = info ? volume().fileTimeMode() : FileTimeMode::VolumeTime;
  const bool allTimes = mode == FileTimeMode::SourceTimes;
  const TimestampField volumeTime = volume().fileTimeStamp().Store();

  Entry entry{};
  entry.head.icbTag = MakeIcbTag(info);
  entry.head.uid = entry.head.gid = kNobody;
  entry.head.permissions = GetPermissions();
  entry.head.linkCount = static_cast<uint16_t>(GetLinkCount());
  entry.head.informationLength = length;
  entry.blocksRecorded = DivideRoundingUp(length, GetContentBlockSize());
  entry.accessed = allTimes ? MakeStamp(info->LastAccessTime) : volumeTime;
  entry.modified = allTimes || mode == FileTimeMode::SourceWriteTime ? MakeStamp(info->LastWriteTime) : volumeTime;
  entry.attributesChanged = volumeTime;
  if constexpr (std::is_same_v<Entry, ExtendedFileEntry>) {
    entry.objectSize = length;
    entry.created = allTimes ? MakeStamp(info->CreationTime) : volumeTime;
  }
  entry.checkpoint = 1;
  entry.tail = {.implementationId = volume().MakeEntityId(UdfEntityIdKind::Implementation),
                .uniqueId = uniqueId_,
                .extendedAttributesLength = ExtendedAttributesLength(volume()),
                .allocationDescriptorsLength = static_cast<uint32_t>(descriptors.size())};

  ByteVector bytes;
  bytes.reserve(sizeof(entry) + sizeof(DvdAttributes) + descriptors.size());
  Append(bytes, entry);
  if (volume().cgmsInfo().present()) Append(bytes, MakeDvdAttributes(volume(), block));
  AppendBytes(bytes, descriptors);
  volume().MakeTag(bytes, Entry::kTagId, block);
  return bytes;
}

// A time that the source does not know becomes the volume's.
TimestampField UdfFEICB::MakeStamp(KoFileTime time) const {
  TIMESTAMP stamp = volume().fileTimeStamp();
  if (ToFileTime(time) != kNoFileTime) stamp.SetTime(ToFileTime(time));
  return stamp.Store();
}

ICBTAG UdfFEICB::MakeIcbTag(const koObjectInfo* info) const {
  IcbFlags flags = NeedsLongDescriptors() ? IcbFlags::LongDescriptors : IcbFlags::ShortDescriptors;
  if (type_ == UdfObjectType::RealTimeFile && ko::Has(fileSet().treeOptions(), UdfTreeOptions::BdRomFixedStreams)) {
    flags |= IcbFlags::NonRelocatable;
  }
  if (info && info->Attributes & KO_OBJECT_ARCHIVE) flags |= IcbFlags::Archive;
  if (info && info->Attributes & KO_OBJECT_SYSTEM) flags |= IcbFlags::System;
  if (volume().IsDvdVideoOrAudio()) flags |= IcbFlags::Contiguous | IcbFlags::NonRelocatable;

  ICBTAG tag{};
  tag.strategyType = ICBTAG::kSingleEntryStrategy;
  tag.maximumEntries = 1;
  tag.fileType = FileTypeOf(type_);
  tag.flagBits = Raw(flags);
  return tag;
}

uint32_t UdfFEICB::GetPermissions() const {
  uint32_t rights = type_ == UdfObjectType::Directory ? kRead | kExecute : kRead;
  if (ko::Has(fileSet().treeOptions(), UdfTreeOptions::Writable)) rights |= kWrite | kChangeAttributes | kDelete;
  return ForEverybody(rights);
}

uint64_t UdfFEICB::GetContentSize() const {
  const FsVolumeZoneData* contents = dataItem();
  return contents ? contents->GetDataSize() : 0;
}

uint32_t UdfFEICB::GetContentBlockSize() const {
  const FsVolumeZoneData* contents = dataItem();
  const FsVolumeZone* zone = contents ? contents->zone() : nullptr;
  return zone ? zone->userBytes() : blockSize();
}

// A short descriptor cannot leave the partition of its File Entry.
bool UdfFEICB::NeedsLongDescriptors() const {
  const FsVolumeZoneData* contents = dataItem();
  if (!contents) return false;
  const FsVolumeZone* zone = contents->zone();
  return this->zone()->IsMetaZone() != (zone && zone->IsMetaZone());
}

// There are no continuation extents, which limits a file to some hundred extents of 1 GiB.
ResultCode UdfFEICB::CheckDescriptorsFit() const {
  const uint64_t extents = DivideRoundingUp(GetContentSize(), LongestExtent(GetContentBlockSize()));
  const size_t descriptorSize = NeedsLongDescriptors() ? sizeof(LongAdField) : sizeof(ShortAdField);
  if (extents * descriptorSize <= GetDescriptorRoom()) return ResultCode::Ok;
  return ReportFailure("File is too large for a File Entry in UDF volume", ResultCode::NoSpace);
}

ResultCode UdfFEICB::DescribeContents(ByteVector& descriptors) const {
  uint64_t left = GetContentSize();
  if (left == 0) return ResultCode::Ok;
  KO_TRY(CheckDescriptorsFit());  // contents that size themselves are placed after their File Entry
  LONG_AD extent;
  KO_TRY(volume().MapLsn2Lba(*dataItem(), extent));
  const uint32_t contentBlockSize = GetContentBlockSize();
  for (; left > 0; left -= extent.length, extent.block += extent.length / contentBlockSize) {
    extent.length = static_cast<uint32_t>(std::min<uint64_t>(left, LongestExtent(contentBlockSize)));
    if (NeedsLongDescriptors()) {
      Append(descriptors, extent.StoreLong());
    } else {
      Append(descriptors, extent.StoreShort());
    }
  }
  return ResultCode::Ok;
}

}  // namespace ko
