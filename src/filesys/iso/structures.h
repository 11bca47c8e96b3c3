// The structures of ECMA-119 as they lie on the medium, for the writer and the importer.
#pragma once

#include <array>
#include <cstdint>

#include "base/endian.h"
#include "base/flags.h"

namespace ko {

// ECMA-119 6.1.2: the least size of a logical sector, however small the blocks are.
inline constexpr uint32_t kIsoSectorSize = 2048;
// ECMA-119 6.2.1: the logical sectors in front of the volume descriptors.
inline constexpr uint32_t kIsoSystemAreaSectors = 16;
// In bytes, without the version. The standards allow less; hosts may choose rules that go this far.
inline constexpr uint32_t kMaxIsoIdLength = 128;
// The most whole sectors that the 32-bit length of an extent can hold.
inline constexpr uint64_t kMaxIsoFileSize = 0xFFFFF800;

// ECMA-119 8.4.26.1
struct IsoLongTime {
  std::array<char, 16> digits;  // YYYYMMDDhhmmss and hundredths
  int8_t quarterHours;          // east of Greenwich
};
static_assert(sizeof(IsoLongTime) == 17);

// ECMA-119 9.1.5
struct IsoShortTime {
  uint8_t yearsSince1900;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  int8_t quarterHours;
};
static_assert(sizeof(IsoShortTime) == 7);

// ECMA-119 9.1.6
enum class IsoFileFlags : uint8_t {
  None = 0,
  Hidden = 0x01,
  Directory = 0x02,
  Associated = 0x04,
  RecordFormat = 0x08,
  MultiExtent = 0x80,
};
KO_FLAGS(IsoFileFlags);

// ECMA-119 9.1. The identifier follows, then a byte to make the length even, then the system use area.
struct DirectoryRecord {
  uint8_t length;
  uint8_t extendedAttributeLength;
  Both32 extent;
  Both32 dataLength;
  IsoShortTime recorded;
  IsoFileFlags flags;
  uint8_t fileUnitSize;
  uint8_t interleaveGap;
  Both16 volumeSequenceNumber;
  uint8_t identifierLength;
};
static_assert(sizeof(DirectoryRecord) == 33);

// ECMA-119 6.8.2.2: the identifiers of the first two records of a directory. The root is named like the first.
enum class DotId : uint8_t { Self = 0, Parent = 1 };

// The shortest record there is.
struct DotRecord {
  DirectoryRecord record;
  DotId identifier;
};
static_assert(sizeof(DotRecord) == 34);

enum class XaAttributes : uint16_t { Form1 = 0x0800, Form2 = 0x1000, Audio = 0x4000, Directory = 0x8800 };

// What CD-ROM XA puts into the system use area of a directory record.
struct XaSystemUse {
  Be16 groupId;
  Be16 userId;
  Be16 attributes;
  std::array<char, 2> signature;
  uint8_t fileNumber;
  std::array<uint8_t, 5> reserved;
};
static_assert(sizeof(XaSystemUse) == 14);

// ECMA-119 9.4. The identifier follows, then a byte to make the length even.
template <std::endian kOrder>
struct PathTableRecord {
  uint8_t identifierLength;
  uint8_t extendedAttributeLength;
  Endian<uint32_t, kOrder> extent;
  Endian<uint16_t, kOrder> parentNumber;
};
static_assert(sizeof(PathTableRecord<std::endian::little>) == 8);

// ECMA-119 8.1.1
enum class IsoDescriptorType : uint8_t { BootRecord = 0, Primary = 1, Supplementary = 2, Terminator = 255 };

// ECMA-119 8.1
struct IsoDescriptorHeader {
  static constexpr IsoDescriptorHeader Of(IsoDescriptorType type) { return {type, {'C', 'D', '0', '0', '1'}, 1}; }

  bool IsValid() const { return *this == Of(type); }
  bool operator==(const IsoDescriptorHeader&) const = default;

  IsoDescriptorType type;
  std::array<char, 5> standardIdentifier;
  uint8_t version;
};
static_assert(sizeof(IsoDescriptorHeader) == 7);

// Joliet: "%/" and the level of UCS-2.
using JolietEscape = std::array<char, 3>;
inline constexpr JolietEscape kUcs2Level1 = {'%', '/', '@'};
inline constexpr JolietEscape kUcs2Level2 = {'%', '/', 'C'};
inline constexpr JolietEscape kUcs2Level3 = {'%', '/', 'E'};

inline constexpr uint8_t kIsoFileStructureVersion = 1;

// ECMA-119 8.4 and 8.5: the Primary and the Supplementary Volume Descriptor.
struct IsoDescriptorRecord {
  IsoDescriptorHeader header;
  uint8_t volumeFlags;
  std::array<uint8_t, 32> systemId;
  std::array<uint8_t, 32> volumeId;
  std::array<uint8_t, 8> unused;
  Both32 volumeSpaceSize;
  JolietEscape escapeSequence;
  std::array<uint8_t, 29> furtherEscapeSequences;
  Both16 volumeSetSize;
  Both16 volumeSequenceNumber;
  Both16 logicalBlockSize;
  Both32 pathTableSize;
  Le32 littleEndianPathTable;
  Le32 optionalLittleEndianPathTable;
  Be32 bigEndianPathTable;
  Be32 optionalBigEndianPathTable;
  DotRecord root;
  std::array<uint8_t, 128> volumeSetId;
  std::array<uint8_t, 128> publisherId;
  std::array<uint8_t, 128> dataPreparerId;
  std::array<uint8_t, 128> applicationId;
  std::array<uint8_t, 37> copyrightFileId;
  std::array<uint8_t, 37> abstractFileId;
  std::array<uint8_t, 37> bibliographicFileId;
  IsoLongTime creation;
  IsoLongTime modification;
  IsoLongTime expiration;
  IsoLongTime effective;
  uint8_t fileStructureVersion;
  uint8_t reserved;
  std::array<uint8_t, 141> applicationUse;
  std::array<char, 8> xaSignature;  // CD-ROM XA claims this part of the application use field
  std::array<uint8_t, 363> furtherApplicationUse;
  std::array<uint8_t, 653> reservedForFuture;
};
static_assert(sizeof(IsoDescriptorRecord) == kIsoSectorSize);

}  // namespace ko
