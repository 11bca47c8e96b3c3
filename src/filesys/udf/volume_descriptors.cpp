/*
 * Builds the blocks of the volume descriptor sequence and of the integrity sequence from the
 * settings and layout of a UdfVolume. The helpers each fill one descriptor or table, and the two
 * functions at the end put them in order and let the volume tag them and pad them to whole blocks.
 * Partition start, extents and free counts are read while building, so the layout must be final by
 * then. The presence of a metadata partition decides the partition count, the maps, the tables and
 * the minimum read revision, which have to agree.
 */
#include "filesys/udf/volume_descriptors.h"

#include "engine/zone.h"
#include "filesys/udf/metadata_partition.h"
#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_volume.h"
#include "filesys/udf/volume_structures.h"

namespace ko {
namespace {

// ECMA-167 3/11.2: a logical volume lies on a single volume.
constexpr uint16_t kInterchangeLevel = 2;

UdfEntityId OurImplementation(const UdfVolume& volume) { return volume.MakeEntityId(UdfEntityIdKind::Implementation); }

UdfPrimaryVolumeDescriptor MakePrimary(const UdfVolume& volume) {
  const UdfVolumeLabel& label = volume.label();
  UdfPrimaryVolumeDescriptor descriptor{};
  descriptor.volumeId = label.volumeId;
  descriptor.volumeSequenceNumber = label.sequenceNumber;
  descriptor.maximumVolumeSequenceNumber = label.setSize;
  descriptor.interchangeLevel = descriptor.maximumInterchangeLevel = kInterchangeLevel;
  descriptor.characterSetList = descriptor.maximumCharacterSetList = kCs0Only;
  descriptor.volumeSetId = label.volumeSetId;
  descriptor.descriptorCharacterSet = descriptor.explanatoryCharacterSet = kCs0CharSpec;
  descriptor.recorded = label.recorded.Store();
  descriptor.implementationId = OurImplementation(volume);
  // The volume set identifier is marked as common to the set only when there is more than one
  // volume to share it.
  if (label.setSize > 1) descriptor.flags = UdfPrimaryVolumeDescriptor::kCommonVolumeSetId;
  return descriptor;
}

ImplementationUseDescriptor MakeImplementationUse(const UdfVolume& volume) {
  ImplementationUseDescriptor descriptor{};
  descriptor.contentsId = volume.MakeEntityId(UdfEntityIdKind::LogicalVolumeInfo);
  descriptor.characterSet = kCs0CharSpec;
  descriptor.logicalVolumeId = volume.label().logicalVolumeId;
  descriptor.implementationId = OurImplementation(volume);
  descriptor.implementationUse = volume.label().implementationUse;
  return descriptor;
}

// The bitmap is stored as a short address, which has no room for a partition reference and so
// counts within this partition. The access type depends on the medium being written as well as on
// the options.
PartitionDescriptor MakePartition(const UdfVolume& volume, const LONG_AD& bitmap) {
  PartitionDescriptor descriptor{};
  descriptor.flags = PartitionDescriptor::kAllocated;
  descriptor.partitionNumber = UdfVolume::kPartitionNumber;
  descriptor.contents = volume.MakeEntityId(UdfEntityIdKind::PartitionContents);
  if (volume.IsDvdVideoOrAudio()) descriptor.contents.flags = UdfEntityId::kProtected;
  descriptor.unallocatedSpaceBitmap = bitmap.StoreShort();
  descriptor.accessType = Raw(volume.GetAccessType());
  descriptor.start = volume.GetPartitionStart();
  descriptor.length = volume.GetPartitionLength();
  descriptor.implementationId = OurImplementation(volume);
  return descriptor;
}

uint32_t PartitionCount(const UdfVolume& volume) { return volume.metadataPartition() ? 2 : 1; }

// The order of the maps is fixed: MapLsn2Lba writes kPhysicalPartition (0) and kMetadataPartition
// (1) into addresses as indexes into this table. Swapping them would send each address to the
// wrong partition.
ResultCode MakePartitionMaps(const UdfVolume& volume, ByteVector& maps) {
  Append(maps, PhysicalPartitionMap{.header = PhysicalPartitionMap::kHeader,
                                    .volumeSequenceNumber = volume.label().sequenceNumber,
                                    .partitionNumber = UdfVolume::kPartitionNumber});
  if (const UdfMetaDataPartition* metadata = volume.metadataPartition()) {
    MetadataPartitionMap map;
    KO_TRY(metadata->BuildPartitionMap(map));
    Append(maps, map);
  }
  return ResultCode::Ok;
}

// `maps` gives only its length here. The caller must append the same bytes behind the descriptor.
LogicalVolumeDescriptor MakeLogicalVolume(const UdfVolume& volume, const LONG_AD& fileSet, Bytes maps) {
  LogicalVolumeDescriptor descriptor{};
  descriptor.characterSet = kCs0CharSpec;
  descriptor.logicalVolumeId = volume.label().logicalVolumeId;
  descriptor.blockSize = volume.zone()->userBytes();
  descriptor.domainId = volume.MakeEntityId(UdfEntityIdKind::Domain);
  descriptor.fileSet = fileSet.StoreLong();
  descriptor.mapTableLength = static_cast<uint32_t>(maps.size());
  descriptor.mapCount = PartitionCount(volume);
  descriptor.implementationId = OurImplementation(volume);
  descriptor.integritySequence = volume.structures().integrity.GetExtent();
  return descriptor;
}

// The oldest revision that knows every structure in use.
UdfRevision MinimumReadRevision(const UdfVolume& volume) {
  // A volume of 2.60 with a metadata partition asks for 2.50, and without one for 2.00. Below 2.00
  // the kind decides: 1.50 gives 1.02 when read-only and 1.50 otherwise.
  if (volume.metadataPartition()) return UdfRevision::V250;
  if (volume.revision() >= UdfRevision::V200) return UdfRevision::V200;
  return volume.partitionKind() == UdfPartitionKind::ReadOnly ? UdfRevision::V102 : UdfRevision::V150;
}

IntegrityImplementationUse MakeIntegrityImplementationUse(const UdfVolume& volume) {
  uint32_t files = 0;
  uint32_t directories = 1;  // the root
  // The callback returns nothing but Ok, so there is no failure to pass on. Entries that are not
  // listed are left out: three listed files and two listed directories give 3 and, with the root,
  // 3.
  Ignore(volume.fileSet()->root().ForEachDescendant([&](const DirEntry& entry) {
    if (UdfDirEntry::From(entry).IsListed()) ++(entry.IsDirectory() ? directories : files);
    return ResultCode::Ok;
  }));
  return {.implementationId = OurImplementation(volume),
          .fileCount = files,
          .directoryCount = directories,
          .minimumReadRevision = Raw(MinimumReadRevision(volume)),
          .minimumWriteRevision = Raw(volume.revision()),
          .maximumWriteRevision = Raw(volume.revision())};
}

// The free blocks of each partition, the size of each, and the implementation use.
ByteVector MakeIntegrityTables(const UdfVolume& volume) {
  // All free counts come before all sizes, not pairs by partition. With 1000 of 5000 blocks free
  // and 64 of 128 in the metadata partition, the tables read 1000, 64, 5000, 128. The order within
  // each pair follows the partition maps.
  const UdfMetaDataPartition* metadata = volume.metadataPartition();
  ByteVector tables;
  Append(tables, Le32(volume.structures().bitmap.CountFreeBlocks()));
  if (metadata) Append(tables, Le32(metadata->CountFreeBlocks()));
  Append(tables, Le32(volume.GetPartitionLength()));
  if (metadata) Append(tables, Le32(metadata->sectorCount()));
  Append(tables, MakeIntegrityImplementationUse(volume));
  return tables;
}

}  // namespace

ResultCode BuildVolumeDescriptorSequence(const UdfVolume& volume, uint32_t sector, ByteVector& blocks) {
  // Everything that can fail is done before the first block is appended, so an error leaves
  // `blocks` as it was.
  LONG_AD bitmap;
  KO_TRY(volume.structures().bitmap.GetExtent(bitmap));
  const FsVolumeZoneData& fileSetDescriptor = volume.fileSet()->descriptor();
  LONG_AD fileSet;
  KO_TRY(volume.MapLsn2Lba(fileSetDescriptor, fileSet));
  // MapLsn2Lba gives the address a length of 0, so the length of the file set descriptor is filled
  // in here.
  fileSet.length = static_cast<uint32_t>(fileSetDescriptor.GetDataSize());
  ByteVector maps;
  KO_TRY(MakePartitionMaps(volume, maps));

  // The primary, implementation use, partition, logical volume and unallocated space descriptors, and the terminator.
  constexpr size_t kDescriptors = 6;
  blocks.reserve(blocks.size() + kDescriptors * volume.zone()->userBytes());
  uint32_t number = 0;
  // The sequence number and the sector advance together. Starting at sector 32, the primary
  // descriptor gets number 0 at 32 and the unallocated space descriptor number 4 at 36. The
  // terminator bypasses this because it is given no number, and lands at 37.
  const auto appendNumbered = [&](auto descriptor, Bytes tail = {}) {
    descriptor.sequenceNumber = number;
    volume.AppendBlock(blocks, descriptor, sector + number++, tail);
  };
  appendNumbered(MakePrimary(volume));
  appendNumbered(MakeImplementationUse(volume));
  appendNumbered(MakePartition(volume, bitmap));
  // The maps go in twice: once for the length in the descriptor, once as the variable part behind
  // it.
  appendNumbered(MakeLogicalVolume(volume, fileSet, maps), maps);
  appendNumbered(UnallocatedSpaceDescriptor{});
  volume.AppendBlock(blocks, TerminatingDescriptor{}, sector + number);
  return ResultCode::Ok;
}

ByteVector BuildIntegritySequence(const UdfVolume& volume, uint32_t sector) {
  IntegrityDescriptor descriptor{};
  descriptor.recorded = volume.label().closed.Store();
  descriptor.integrityType = IntegrityDescriptor::kClosed;
  // This is the counter's value at the time of the call, so identifiers must all have been taken
  // before; a later TakeUniqueId would hand out one that the descriptor still declares free.
  descriptor.nextUniqueId = volume.nextUniqueId();
  descriptor.partitionCount = PartitionCount(volume);
  // Must match what MakeIntegrityTables appends last, since the tables in front of it are sized by
  // the partition count alone.
  descriptor.implementationUseLength = sizeof(IntegrityImplementationUse);

  constexpr size_t kDescriptors = 2;  // with the terminator
  ByteVector blocks;
  blocks.reserve(kDescriptors * volume.zone()->userBytes());
  volume.AppendBlock(blocks, descriptor, sector, MakeIntegrityTables(volume));
  volume.AppendBlock(blocks, TerminatingDescriptor{}, sector + 1);
  return blocks;
}

}  // namespace ko
