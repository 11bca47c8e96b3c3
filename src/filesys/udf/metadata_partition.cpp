#include "filesys/udf/metadata_partition.h"

#include <algorithm>

#include "base/numbers.h"
#include "engine/zone.h"
#include "filesys/udf/priorities.h"
#include "filesys/udf/udf_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

// Enough for a File Entry and the continuations that list every section on its own.
constexpr uint32_t kCopyEntryBytes = 8 * kKiB;

// Takes as many descriptors from `extents` as fit into `room` bytes. When some are left, the last is `continuation`.
ByteVector TakeDescriptors(std::span<const LONG_AD>& extents, size_t room, const LONG_AD& continuation) {
  const size_t slots = room / sizeof(ShortAdField);
  const size_t count = extents.size() <= slots ? extents.size() : slots - 1;
  ByteVector descriptors;
  for (const LONG_AD& extent : extents.first(count)) Append(descriptors, extent.StoreShort());
  extents = extents.subspan(count);
  if (!extents.empty()) Append(descriptors, continuation.StoreShort());
  return descriptors;
}

}  // namespace

ResultCode UdfMetaDataSection::Write(Window window) {
  if (size() == 0) return ResultCode::Ok;
  FsVolumeMetaZone* const metaZone = home_ ? home_->metaZone() : nullptr;
  if (!metaZone) return ReportInternalError("Meta zone not found in UdfMetaDataSection::Write()");
  return metaZone->WriteSection(window, *zone(), metaOffset_, size());
}

void UdfMetaData::Insert(FsVolumeZone& zone, DataPriority priority) {
  for (UdfMetaDataSection& section : sections_) {
    section.SetHome(zone);
    section.SetDataPriority(priority);
    zone.InsertDataSorted(section);
  }
}

// Many readers take the metadata file for one extent, although UDF 2.2.13.1 allows several. So the first section holds
// it all, and goes wherever the main zone has room for the whole of it. Split, each section takes an equal share and
// may fill a hole of its own.
void UdfMetaData::SizeSections(uint32_t sectors, uint32_t sectorSize, bool split) {
  const uint32_t share = split ? RoundUp(DivideRoundingUp(sectors, kSectionCount), kAllocationUnit) : sectors;
  uint32_t first = 0;
  for (UdfMetaDataSection& section : sections_) {
    const uint32_t count = std::min(share, sectors - first);
    section.SetRange(uint64_t{first} * sectorSize, uint64_t{count} * sectorSize);
    first += count;
  }
}

ResultCode UdfMetaData::GetADLsForSections(const UdfVolume& volume, std::vector<LONG_AD>& extents) const {
  const uint32_t blockSize = volume.zone()->userBytes();
  const uint32_t longest = RoundDown(kExtentLengthLimit - blockSize, kAllocationUnit * blockSize);
  for (const UdfMetaDataSection& section : sections_) {
    if (section.size() == 0) continue;
    LONG_AD start;
    KO_TRY(volume.MapLsn2Lba(section, start));
    // Sections that lie back to back share a descriptor, as far as its length goes.
    for (uint64_t left = section.GetDataSize(); left != 0;) {
      LONG_AD extent = start;
      extent.length = static_cast<uint32_t>(std::min<uint64_t>(left, longest));
      left -= extent.length;
      start.block += extent.length / blockSize;
      if (!extents.empty() && extents.back().block + extents.back().length / blockSize == extent.block) {
        const uint32_t joined = std::min(extent.length, longest - extents.back().length);
        extents.back().length += joined;
        extent.length -= joined;
        extent.block += joined / blockSize;
      }
      if (extent.length != 0) extents.push_back(extent);
    }
  }
  return ResultCode::Ok;
}

UdfMetaDataFEICB::UdfMetaDataFEICB(UdfFileSet& fileSet, UdfObjectType type, DataPriority priority,
                                   FsVolumeZoneData* dataItem)
    : UdfLinkedFEICB(fileSet, type, dataItem) {
  ClearFlags(ZoneDataFlags::Meta);
  SetFlags(ZoneDataFlags::AlignToBlock);
  SetDataPriority(priority);
  UseUniqueIdZero();
}

UdfMetaDataPartition::CopyEntry::CopyEntry(UdfMetaDataPartition& partition, UdfObjectType type, DataPriority priority)
    : UdfMetaDataFEICB(*partition.volume_.fileSet(), type, priority, nullptr), partition_(partition) {}

ResultCode UdfMetaDataPartition::CopyEntry::Place(Window) {
  SetSectorCount(std::max(kCopyEntryBytes / blockSize(), zone()->GetBlockingFactor()));
  return ResultCode::Ok;
}

ResultCode UdfMetaDataPartition::CopyEntry::Write(Window window) {
  std::vector<LONG_AD> extents;
  KO_TRY(partition_.GetMetaData(objectType()).GetADLsForSections(volume(), extents));
  LONG_AD address;
  KO_TRY(GetAddress(address));

  std::span<const LONG_AD> left = extents;
  ByteVector blocks;
  for (uint32_t block = address.block; blocks.empty() || !left.empty(); ++block) {
    if (block - address.block == GetSectorCount()) {
      return ReportInternalError("Too many metadata sections in UdfMetaDataFEICB::CommandWriteFile()");
    }
    const LONG_AD next{.block = block + 1, .length = blockSize(), .type = ExtentType::Continuation};
    if (blocks.empty()) {
      const uint64_t length = uint64_t{partition_.sectorCount_} * blockSize();
      blocks = BuildEntry(block, nullptr, length, TakeDescriptors(left, GetDescriptorRoom(), next));
    } else {
      const size_t room = blockSize() - sizeof(AllocationExtentDescriptor);
      AppendBytes(blocks, BuildAllocationExtent(block, TakeDescriptors(left, room, next)));
    }
    blocks.resize(RoundUp(blocks.size(), blockSize()));
  }
  return SendContents(window, blocks);
}

ByteVector UdfMetaDataPartition::CopyEntry::BuildAllocationExtent(uint32_t block, Bytes descriptors) const {
  AllocationExtentDescriptor header{};
  header.allocationDescriptorsLength = static_cast<uint32_t>(descriptors.size());
  ByteVector bytes;
  Append(bytes, header);
  AppendBytes(bytes, descriptors);
  volume().MakeTag(bytes, header.kTagId, block);
  return bytes;
}

UdfMetaDataPartition::UdfMetaDataSeparator::UdfMetaDataSeparator(UdfMetaDataPartition& partition)
    : partition_(partition) {
  SetFlags(ZoneDataFlags::Meta);
  SetDataPriority(PriorityFromEnd(1));
}

ResultCode UdfMetaDataPartition::UdfMetaDataSeparator::Place(Window window) {
  KO_TRY(FsVolumeZoneSeparator::Place(window));
  return partition_.Layout(GetSectorAddress());
}

UdfMetaDataPartition::UdfMetaDataPartition(UdfVolume& volume)
    : volume_(volume),
      bitmap_(volume, this),
      mainIcb_(*this, UdfObjectType::MetadataFile, udf_priority::kMetadata),
      mirrorIcb_(*this, UdfObjectType::MetadataMirrorFile, udf_priority::kMetadataMirror),
      bitmapIcb_(*volume.fileSet(), UdfObjectType::MetadataBitmapFile, udf_priority::kMetadataBitmapEntry, &bitmap_),
      separator_(*this) {
  bitmap_.SetDataPriority(udf_priority::kMetadataBitmap);
}

UdfMetaDataPartition::~UdfMetaDataPartition() { volume_.zone()->DeleteMetaZone(); }

ResultCode UdfMetaDataPartition::Create() {
  FsVolumeZone& zone = *volume_.zone();
  if (!zone.metaZone()) KO_TRY(zone.MakeMetaZone());
  mirror_.reset();
  if (Has(volume_.options(), UdfVolumeOptions::MetadataMirror)) mirror_.emplace();
  KO_TRY(zone.AddData(mainIcb_));
  SetSectionPriority(udf_priority::kMetadata);
  KO_TRY(InsertMirror());
  return zone.AddData(separator_);
}

void UdfMetaDataPartition::SetSectionPriority(DataPriority priority) { main_.Insert(*volume_.zone(), priority); }

void UdfMetaDataPartition::PlaceEntriesAmongFiles(bool amongFiles) {
  // An entry that stays keeps its place beside the metadata file's sections.
  const auto orUsual = [amongFiles](DataPriority usual) { return amongFiles ? kDefaultPriority : usual; };
  mainIcb_.SetDataPriority(orUsual(udf_priority::kMetadata));
  bitmapIcb_.SetDataPriority(orUsual(udf_priority::kMetadataBitmapEntry));
  bitmap_.SetDataPriority(orUsual(udf_priority::kMetadataBitmap));
}

// The meta zone is laid out first, so the main zone may still be rearranged.
ResultCode UdfMetaDataPartition::Layout(uint32_t usedSectors) {
  KO_TRY(ArrangeBitmap());
  KO_TRY(InsertMirror());
  sectorCount_ = RoundUp(usedSectors, UdfMetaData::kAllocationUnit);
  const uint32_t sectorSize = volume_.zone()->sectorSize();
  main_.SizeSections(sectorCount_, sectorSize, split_);
  if (mirror_) mirror_->SizeSections(sectorCount_, sectorSize, split_);
  return ResultCode::Ok;
}

ResultCode UdfMetaDataPartition::ArrangeBitmap() {
  if (volume_.GetAccessType() == UdfAccessType::ReadOnly) {
    bitmap_.RemoveFromZone();
    bitmapIcb_.RemoveFromZone();
    return ResultCode::Ok;
  }
  KO_TRY(volume_.zone()->AddData(bitmap_));
  return volume_.zone()->AddData(bitmapIcb_);
}

// Behind the contents of all files, as far from the main copy as can be.
ResultCode UdfMetaDataPartition::InsertMirror() {
  KO_TRY(volume_.zone()->AddData(mirrorIcb_));
  if (mirror_) mirror_->Insert(*volume_.zone(), udf_priority::kMetadataMirror);
  return ResultCode::Ok;
}

const UdfMetaData& UdfMetaDataPartition::GetMetaData(UdfObjectType type) const {
  return type == UdfObjectType::MetadataMirrorFile && mirror_ ? *mirror_ : main_;
}

ResultCode UdfMetaDataPartition::BuildPartitionMap(MetadataPartitionMap& map) const {
  LONG_AD main;
  LONG_AD mirror;
  LONG_AD bitmap{.block = MetadataPartitionMap::kNoFile};
  KO_TRY(mainIcb_.GetAddress(main));
  KO_TRY(mirrorIcb_.GetAddress(mirror));
  if (bitmapIcb_.zone()) KO_TRY(bitmapIcb_.GetAddress(bitmap));

  map = {};
  map.header = MetadataPartitionMap::kHeader;
  map.partitionType = volume_.MakeEntityId(UdfEntityIdKind::MetadataPartition);
  map.volumeSequenceNumber = volume_.label().sequenceNumber;
  map.partitionNumber = UdfVolume::kPartitionNumber;
  map.metadataFile = main.block;
  map.mirrorFile = mirror.block;
  map.bitmapFile = bitmap.block;
  map.allocationUnit = UdfMetaData::kAllocationUnit;
  map.alignmentUnit = static_cast<uint16_t>(volume_.zone()->GetBlockingFactor());
  map.flags = mirror_ ? MetadataPartitionMap::kDuplicateMetadata : 0;
  return ResultCode::Ok;
}

}  // namespace ko
