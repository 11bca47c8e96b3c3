// The descriptors of a UDF volume as they lie on the medium (ECMA-167 parts 2 to 4, profiled by UDF 1.02 to 2.60).
// The writer and the importer share them.
#pragma once

#include <array>
#include <cstdint>

#include "base/endian.h"
#include "base/flags.h"
#include "filesys/udf/cs0.h"
#include "filesys/udf/entity_id.h"
#include "filesys/udf/primitives.h"
#include "filesys/udf/timestamp.h"

namespace ko {

// The first anchor lies this many sectors behind the start of a session, and the last but one as many before its end.
inline constexpr uint32_t kAnchorDistance = 256;

// ECMA-167 2/9.1
struct VolumeStructureDescriptor {
  uint8_t structureType;
  std::array<char, 5> standardIdentifier;
  uint8_t structureVersion;
};
static_assert(sizeof(VolumeStructureDescriptor) == 7);

// ECMA-167 3/10.1
struct UdfPrimaryVolumeDescriptor {
  static constexpr TagId kTagId = TagId::PrimaryVolume;
  static constexpr uint16_t kCommonVolumeSetId = 1;

  TAG tag;
  Le32 sequenceNumber;
  Le32 primaryDescriptorNumber;
  UdfDString<32> volumeId;
  Le16 volumeSequenceNumber;
  Le16 maximumVolumeSequenceNumber;
  Le16 interchangeLevel;
  Le16 maximumInterchangeLevel;
  Le32 characterSetList;
  Le32 maximumCharacterSetList;
  UdfDString<128> volumeSetId;
  UdfCharSpec descriptorCharacterSet;
  UdfCharSpec explanatoryCharacterSet;
  EXTENT volumeAbstract;
  EXTENT volumeCopyrightNotice;
  UdfEntityId applicationId;
  TimestampField recorded;
  UdfEntityId implementationId;
  std::array<uint8_t, 64> implementationUse;
  Le32 predecessorSequenceLocation;
  Le16 flags;
  std::array<uint8_t, 22> reserved;
};
static_assert(sizeof(UdfPrimaryVolumeDescriptor) == 512);

// ECMA-167 3/10.2
struct AnchorDescriptor {
  static constexpr TagId kTagId = TagId::Anchor;

  TAG tag;
  EXTENT mainSequence;
  EXTENT reserveSequence;
  std::array<uint8_t, 480> reserved;
};
static_assert(sizeof(AnchorDescriptor) == 512);

// ECMA-167 3/10.3
struct VolumeDescriptorPointer {
  TAG tag;
  Le32 sequenceNumber;
  EXTENT nextSequence;
};
static_assert(sizeof(VolumeDescriptorPointer) == 28);

// ECMA-167 3/10.4 with the logical volume information of UDF 2.2.7.2
struct ImplementationUseDescriptor {
  static constexpr TagId kTagId = TagId::ImplementationUse;

  TAG tag;
  Le32 sequenceNumber;
  UdfEntityId contentsId;
  UdfCharSpec characterSet;
  UdfDString<128> logicalVolumeId;
  std::array<UdfDString<36>, 3> information;
  UdfEntityId implementationId;
  UdfDString<128> implementationUse;
};
static_assert(sizeof(ImplementationUseDescriptor) == 512);

// ECMA-167 3/10.5.7
enum class UdfAccessType : uint32_t { ReadOnly = 1, WriteOnce = 2, Overwritable = 4 };

// ECMA-167 3/10.5 with the Partition Header Descriptor of 4/14.3
struct PartitionDescriptor {
  static constexpr TagId kTagId = TagId::Partition;
  static constexpr uint16_t kAllocated = 1;

  TAG tag;
  Le32 sequenceNumber;
  Le16 flags;
  Le16 partitionNumber;
  UdfEntityId contents;
  ShortAdField unallocatedSpaceTable;
  ShortAdField unallocatedSpaceBitmap;
  std::array<uint8_t, 112> restOfHeader;
  Le32 accessType;
  Le32 start;
  Le32 length;
  UdfEntityId implementationId;
  std::array<uint8_t, 128> implementationUse;
  std::array<uint8_t, 156> reserved;
};
static_assert(sizeof(PartitionDescriptor) == 512);

// ECMA-167 3/10.6; the partition maps follow.
struct LogicalVolumeDescriptor {
  static constexpr TagId kTagId = TagId::LogicalVolume;

  TAG tag;
  Le32 sequenceNumber;
  UdfCharSpec characterSet;
  UdfDString<128> logicalVolumeId;
  Le32 blockSize;
  UdfEntityId domainId;
  LongAdField fileSet;
  Le32 mapTableLength;
  Le32 mapCount;
  UdfEntityId implementationId;
  std::array<uint8_t, 128> implementationUse;
  EXTENT integritySequence;
};
static_assert(sizeof(LogicalVolumeDescriptor) == 440);

// ECMA-167 3/10.7.1
struct PartitionMapHeader {
  bool operator==(const PartitionMapHeader&) const = default;

  uint8_t type;
  uint8_t length;
};

// ECMA-167 3/10.7.2
struct PhysicalPartitionMap {
  static constexpr PartitionMapHeader kHeader{1, 6};

  PartitionMapHeader header;
  Le16 volumeSequenceNumber;
  Le16 partitionNumber;
};
static_assert(sizeof(PhysicalPartitionMap) == PhysicalPartitionMap::kHeader.length);

// UDF 2.2.10. The maps of virtual and sparable partitions are the same up to the partition number.
struct MetadataPartitionMap {
  static constexpr PartitionMapHeader kHeader{2, 64};
  static constexpr uint32_t kNoFile = 0xFFFFFFFF;
  static constexpr uint8_t kDuplicateMetadata = 1;

  PartitionMapHeader header;
  Le16 reserved;
  UdfEntityId partitionType;
  Le16 volumeSequenceNumber;
  Le16 partitionNumber;
  Le32 metadataFile;
  Le32 mirrorFile;
  Le32 bitmapFile;
  Le32 allocationUnit;
  Le16 alignmentUnit;
  uint8_t flags;
  std::array<uint8_t, 5> reservedAtEnd;
};
static_assert(sizeof(MetadataPartitionMap) == MetadataPartitionMap::kHeader.length);

// ECMA-167 3/10.8
struct UnallocatedSpaceDescriptor {
  static constexpr TagId kTagId = TagId::UnallocatedSpace;

  TAG tag;
  Le32 sequenceNumber;
  Le32 extentCount;
};
static_assert(sizeof(UnallocatedSpaceDescriptor) == 24);

// ECMA-167 3/10.9
struct TerminatingDescriptor {
  static constexpr TagId kTagId = TagId::Terminating;

  TAG tag;
  std::array<uint8_t, 496> reserved;
};
static_assert(sizeof(TerminatingDescriptor) == 512);

// ECMA-167 3/10.10; the free blocks and then the size of each partition follow, then IntegrityImplementationUse.
struct IntegrityDescriptor {
  static constexpr TagId kTagId = TagId::Integrity;
  static constexpr uint32_t kClosed = 1;

  TAG tag;
  TimestampField recorded;
  Le32 integrityType;
  EXTENT nextExtent;
  Le64 nextUniqueId;
  std::array<uint8_t, 24> restOfContentsUse;
  Le32 partitionCount;
  Le32 implementationUseLength;
};
static_assert(sizeof(IntegrityDescriptor) == 80);

// UDF 2.2.6.4
struct IntegrityImplementationUse {
  UdfEntityId implementationId;
  Le32 fileCount;
  Le32 directoryCount;
  Le16 minimumReadRevision;
  Le16 minimumWriteRevision;
  Le16 maximumWriteRevision;
};
static_assert(sizeof(IntegrityImplementationUse) == 46);

// ECMA-167 4/14.1
struct UdfFileSetDescriptor {
  static constexpr TagId kTagId = TagId::FileSet;

  TAG tag;
  TimestampField recorded;
  Le16 interchangeLevel;
  Le16 maximumInterchangeLevel;
  Le32 characterSetList;
  Le32 maximumCharacterSetList;
  Le32 fileSetNumber;
  Le32 descriptorNumber;
  UdfCharSpec logicalVolumeCharacterSet;
  UdfDString<128> logicalVolumeId;
  UdfCharSpec fileSetCharacterSet;
  UdfDString<32> fileSetId;
  UdfDString<32> copyrightFileId;
  UdfDString<32> abstractFileId;
  LongAdField rootDirectory;
  UdfEntityId domainId;
  LongAdField nextExtent;
  LongAdField systemStreamDirectory;
  std::array<uint8_t, 32> reserved;
};
static_assert(sizeof(UdfFileSetDescriptor) == 512);

// ECMA-167 4/14.4.3
enum class FileCharacteristics : uint8_t { None = 0, Hidden = 0x01, Directory = 0x02, Deleted = 0x04, Parent = 0x08 };
KO_FLAGS(FileCharacteristics);

// ECMA-167 4/14.4; the implementation use, the identifier and the padding follow.
struct FileIdentifierDescriptor {
  static constexpr TagId kTagId = TagId::FileIdentifier;

  // The length of a whole descriptor with this many bytes of implementation use and identifier.
  static constexpr uint32_t LengthWith(uint32_t variableBytes) {
    constexpr uint32_t kAlignment = 4;
    return (sizeof(FileIdentifierDescriptor) + variableBytes + kAlignment - 1) / kAlignment * kAlignment;
  }

  TAG tag;
  Le16 fileVersion;
  FileCharacteristics characteristics;
  uint8_t identifierLength;
  LongAdField icb;
  Le16 implementationUseLength;
};
static_assert(sizeof(FileIdentifierDescriptor) == 38);

// ECMA-167 4/14.5; the allocation descriptors follow.
struct AllocationExtentDescriptor {
  static constexpr TagId kTagId = TagId::AllocationExtent;

  TAG tag;
  Le32 previousExtent;
  Le32 allocationDescriptorsLength;
};
static_assert(sizeof(AllocationExtentDescriptor) == 24);

// What the two kinds of File Entry begin with.
struct FileEntryHead {
  TAG tag;
  ICBTAG icbTag;
  Le32 uid;
  Le32 gid;
  Le32 permissions;
  Le16 linkCount;
  uint8_t recordFormat;
  uint8_t recordDisplayAttributes;
  Le32 recordLength;
  Le64 informationLength;
};

// What they end with; the extended attributes and the allocation descriptors follow.
struct FileEntryTail {
  UdfEntityId implementationId;
  Le64 uniqueId;
  Le32 extendedAttributesLength;
  Le32 allocationDescriptorsLength;
};

// ECMA-167 4/14.9
struct FileEntry {
  static constexpr TagId kTagId = TagId::FileEntry;

  FileEntryHead head;
  Le64 blocksRecorded;
  TimestampField accessed;
  TimestampField modified;
  TimestampField attributesChanged;
  Le32 checkpoint;
  LongAdField extendedAttributeIcb;
  FileEntryTail tail;
};
static_assert(sizeof(FileEntry) == 176);

// ECMA-167 4/14.17
struct ExtendedFileEntry {
  static constexpr TagId kTagId = TagId::ExtendedFileEntry;

  FileEntryHead head;
  Le64 objectSize;
  Le64 blocksRecorded;
  TimestampField accessed;
  TimestampField modified;
  TimestampField created;
  TimestampField attributesChanged;
  Le32 checkpoint;
  Le32 reserved;
  LongAdField extendedAttributeIcb;
  LongAdField streamDirectoryIcb;
  FileEntryTail tail;
};
static_assert(sizeof(ExtendedFileEntry) == 216);

// ECMA-167 4/14.10.1
struct ExtendedAttributeHeader {
  static constexpr TagId kTagId = TagId::ExtendedAttributeHeader;

  TAG tag;
  Le32 implementationAttributesLocation;
  Le32 applicationAttributesLocation;
};
static_assert(sizeof(ExtendedAttributeHeader) == 24);

// ECMA-167 4/14.10.8; the implementation use follows and begins with a checksum of this record (UDF 3.3.4.5).
struct ImplementationUseAttribute {
  static constexpr uint32_t kType = 2048;
  static constexpr uint8_t kSubtype = 1;

  Le32 type;
  uint8_t subtype;
  std::array<uint8_t, 3> reserved;
  Le32 length;
  Le32 implementationUseLength;
  UdfEntityId implementationId;
};
static_assert(sizeof(ImplementationUseAttribute) == 48);

// ECMA-167 4/14.12; the bitmap follows.
struct SpaceBitmapDescriptor {
  static constexpr TagId kTagId = TagId::SpaceBitmap;

  TAG tag;
  Le32 bitCount;
  Le32 byteCount;
};
static_assert(sizeof(SpaceBitmapDescriptor) == 24);

}  // namespace ko
