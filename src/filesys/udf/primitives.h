// The small records of ECMA-167 from which every UDF descriptor is built, as they lie on the medium.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/endian.h"
#include "base/flags.h"

namespace ko {

// ECMA-167 3/7.2.1 and 4/7.2.1
enum class TagId : uint16_t {
  PrimaryVolume = 1,
  Anchor = 2,
  VolumePointer = 3,
  ImplementationUse = 4,
  Partition = 5,
  LogicalVolume = 6,
  UnallocatedSpace = 7,
  Terminating = 8,
  Integrity = 9,
  FileSet = 256,
  FileIdentifier = 257,
  AllocationExtent = 258,
  IndirectEntry = 259,
  TerminalEntry = 260,
  FileEntry = 261,
  ExtendedAttributeHeader = 262,
  UnallocatedSpaceEntry = 263,
  SpaceBitmap = 264,
  PartitionIntegrityEntry = 265,
  ExtendedFileEntry = 266,
};

// The descriptor versions of the second and the third edition of ECMA-167.
inline constexpr uint16_t kNsr02 = 2;
inline constexpr uint16_t kNsr03 = 3;

// ECMA-167 3/7.2
struct TAG {
  // The tag at the start of `descriptor`; empty when its checksum is wrong.
  static TAG Read(Bytes descriptor);
  // Takes the CRC of everything behind the tag's place in `descriptor` and stores the tag there with its checksum.
  void Store(MutableBytes descriptor);

  TagId id() const { return static_cast<TagId>(static_cast<uint16_t>(identifier)); }
  bool IsEmpty() const;
  bool HasKnownVersion() const { return descriptorVersion == kNsr02 || descriptorVersion == kNsr03; }
  // A CRC that claims more bytes than there are passes untested.
  bool CheckCrc(Bytes descriptor) const;

  Le16 identifier;
  Le16 descriptorVersion;
  uint8_t checksum;
  uint8_t reserved;
  Le16 serialNumber;
  Le16 crc;
  Le16 crcLength;
  Le32 location;
};
static_assert(sizeof(TAG) == 16);

// Lengths of extents have 30 bits.
inline constexpr uint32_t kExtentLengthBits = 30;
inline constexpr uint32_t kExtentLengthLimit = 1u << kExtentLengthBits;

// ECMA-167 3/7.1: sectors of the volume space.
struct EXTENT {
  // Whether the extent is sound; warns when it is not.
  bool Check() const;

  Le32 length;
  Le32 location;
};
static_assert(sizeof(EXTENT) == 8);

// ECMA-167 4/14.14.1.1
enum class ExtentType : uint8_t { Recorded, Allocated, Unallocated, Continuation };

// ECMA-167 4/14.14.1
struct ShortAdField {
  Le32 typeAndLength;
  Le32 block;
};
static_assert(sizeof(ShortAdField) == 8);

// ECMA-167 4/14.14.2, with the implementation use of UDF 2.3.4.3
struct LongAdField {
  Le32 typeAndLength;
  Le32 block;
  Le16 partition;
  Le16 flags;
  Le32 uniqueId;
};
static_assert(sizeof(LongAdField) == 16);

// An allocation descriptor of either form, or the address of an ICB: blocks of a partition.
struct LONG_AD {
  static LONG_AD ReadShort(const ShortAdField& field, uint16_t partition);
  static LONG_AD ReadLong(const LongAdField& field);
  ShortAdField StoreShort() const;
  LongAdField StoreLong() const;

  bool operator==(const LONG_AD&) const = default;

  uint32_t block = 0;
  uint32_t length = 0;  // in bytes, below kExtentLengthLimit
  uint16_t partition = 0;
  ExtentType type = ExtentType::Recorded;
};

// ECMA-167 4/14.6.6 and UDF 2.3.5.2
enum class IcbFileType : uint8_t {
  Directory = 4,
  File = 5,
  RealTimeFile = 249,
  MetadataFile = 250,
  MetadataMirrorFile = 251,
  MetadataBitmapFile = 252,
};

// ECMA-167 4/14.6.8
enum class IcbFlags : uint16_t {
  ShortDescriptors = 0,
  LongDescriptors = 0x0001,
  DescriptorTypeMask = 0x0007,
  SortedDirectory = 0x0008,
  NonRelocatable = 0x0010,
  Archive = 0x0020,
  Contiguous = 0x0200,
  System = 0x0400,
  TransformedAndAbove = 0xF800,
};
KO_FLAGS(IcbFlags);

// ECMA-167 4/14.6
struct ICBTAG {
  static constexpr uint16_t kSingleEntryStrategy = 4;

  IcbFlags flags() const { return static_cast<IcbFlags>(static_cast<uint16_t>(flagBits)); }

  Le32 priorDirectEntries;
  Le16 strategyType;
  Le16 strategyParameter;
  Le16 maximumEntries;
  uint8_t reserved;
  IcbFileType fileType;
  Le32 parentBlock;
  Le16 parentPartition;
  Le16 flagBits;
};
static_assert(sizeof(ICBTAG) == 20);

}  // namespace ko
