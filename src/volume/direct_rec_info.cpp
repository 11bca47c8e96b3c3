/*
 * Turns a VdrInfo into an information block and back. Building picks the form by the number of
 * sections: a single one fits the fixed structure alone, otherwise a table follows it, and a CRC
 * closes either form. Parsing goes from the signature to the version and CRC, and then holds the
 * sections against the limits of the medium. The section to come is neither stored nor restored,
 * so a parsed VdrInfo has its current section and number at their defaults.
 */
#include "volume/direct_rec_info.h"

#include <algorithm>
#include <cstddef>

#include "base/crc16.h"
#include "base/endian.h"
#include "runtime/report.h"

namespace ko {
namespace {

using Signature = std::array<char, 48>;
constexpr Signature kSignature{"Orvel Direct Recording Information Structure"};
constexpr size_t kSignatureTolerance = 24;  // bytes that may differ

// The block ends with the CRC of all that precedes.
struct BlockForm {
  uint32_t version;
  size_t size;

  // 254 for version 1 and 2046 for version 2.
  size_t crcOffset() const { return size - sizeof(Le16); }
};
constexpr BlockForm kOneSection{1, 256};
constexpr BlockForm kSectionTable{2, 2048};

// The layout on the medium, little-endian through the Le types. Fields must keep their offsets,
// which the reserved bytes hold in place.
struct DrInfoStructure {
  Le32 version;
  Signature signature;
  uint8_t reserved1[4];
  Le64 time;
  uint8_t reserved2[64];
  MediumType mediumType;
  uint8_t reserved3[3];
  Le32 blockingFactor;
  uint8_t reserved4[24];
  Le32 title;     // version 1
  Le32 fileType;  // version 1
  Le32 moveThreshold;
  uint8_t dirty;
  uint8_t reserved5[3];
  Le32 sectionCount;  // version 2
  uint8_t reserved6[12];
  Le32 sectorSize;
  Le32 start;   // version 1
  Le32 length;  // version 1
  Le32 freeSectors;
  Le32 headReserve;
  Le32 tailReserve;
  // In version 1 the last two bytes hold the CRC, which is stored over them after the structure.
  uint8_t reserved7[40];
};
static_assert(sizeof(DrInfoStructure) == 256 && offsetof(DrInfoStructure, sectorSize) == 192);

// In version 2 a table of these follows.
struct DrSectionEntry {
  Le32 title;
  Le32 fileType;
  Le32 start;
  Le32 length;
};
static_assert(sizeof(DrSectionEntry) == 16);

// Fifty entries, the most that are read, end at 256 + 50 * 16 = 1056, well before the CRC at 2046.
size_t EntryOffset(size_t index) { return sizeof(DrInfoStructure) + index * sizeof(DrSectionEntry); }

// The zero padding behind the text is compared too. A sector of zeros differs in the 44 characters
// of the text and is refused.
bool ResemblesSignature(const Signature& signature) {
  size_t differences = 0;
  for (size_t i = 0; i < signature.size(); ++i) differences += signature[i] != kSignature[i];
  return differences <= kSignatureTolerance;
}

// An unknown version is tried as the table form and then fails the comparison. A sector too short
// to hold the CRC fails as well, so a block that passes has its full size.
bool IsIntact(Bytes sector, uint32_t version) {
  const BlockForm form = version == kOneSection.version ? kOneSection : kSectionTable;
  const std::optional<Le16> crc = LoadAt<Le16>(sector, form.crcOffset());
  return version == form.version && crc && Crc16Check(sector.first(form.crcOffset()), *crc);
}

std::vector<VdrSection> ReadSections(const DrInfoStructure& block, Bytes sector) {
  if (block.version == kOneSection.version) return {{block.title, block.fileType, block.start, block.length}};
  std::vector<VdrSection> sections;
  // The count comes from the medium, so it is capped; entries past the fiftieth are ignored. A
  // count of 0 gives an empty list, which VdrParseInfo refuses.
  while (sections.size() < std::min<uint32_t>(block.sectionCount, kMaxFileSections)) {
    const DrSectionEntry entry = *LoadAt<DrSectionEntry>(sector, EntryOffset(sections.size()));
    sections.push_back({entry.title, entry.fileType, entry.start, entry.length});
  }
  return sections;
}

// Sections must ascend without overlapping, though gaps are allowed. After 500 sectors at 1000 the
// next section may start at 1500 but not at 1499. The sums are 64 bits wide, so that a large start
// and length cannot wrap round and pass.
bool IsWithin(const VdrInfo& info, const VdrLimits& limits) {
  if (info.sectorSize != limits.sectorSize || info.blockingFactor != limits.blockingFactor) return false;
  uint64_t reached = limits.firstSector;
  for (const VdrSection& section : info.sections) {
    if (section.start < reached) return false;
    reached = uint64_t{section.start} + section.length;
  }
  return reached + info.freeSectors <= limits.endSector;
}

}  // namespace

void VdrBuildInfo(const VdrInfo& info, MutableBytes sector) {
  const BlockForm form = info.sections.size() == 1 ? kOneSection : kSectionTable;
  FillBytes(sector);

  DrInfoStructure block{};
  block.version = form.version;
  block.signature = kSignature;
  block.time = info.time;
  block.mediumType = info.mediumType;
  block.blockingFactor = info.blockingFactor;
  block.moveThreshold = info.moveThreshold;
  block.dirty = info.dirty;
  block.sectorSize = info.sectorSize;
  block.freeSectors = info.freeSectors;
  block.headReserve = info.headReserve;
  block.tailReserve = info.tailReserve;
  if (form.version == kOneSection.version) {
    const VdrSection& section = info.sections.front();
    block.title = section.title;
    block.fileType = section.fileType;
    block.start = section.start;
    block.length = section.length;
  } else {
    block.sectionCount = static_cast<uint32_t>(info.sections.size());
    for (size_t i = 0; i < info.sections.size(); ++i) {
      const VdrSection& section = info.sections[i];
      StoreAt(sector, EntryOffset(i), DrSectionEntry{section.title, section.fileType, section.start, section.length});
    }
  }
  StoreAt(sector, 0, block);
  // Must come last, since it covers everything before it, the zeros of unused fields included.
  StoreAt(sector, form.crcOffset(), Le16{Crc16(sector.first(form.crcOffset()))});
}

std::optional<VdrInfo> VdrParseInfo(Bytes sector, const VdrLimits& limits) {
  const std::optional<DrInfoStructure> block = LoadAt<DrInfoStructure>(sector);
  if (!block || !ResemblesSignature(block->signature)) return std::nullopt;
  if (!IsIntact(sector, block->version)) {
    ReportMessage("Check sum or version of direct recording information is wrong");
    return std::nullopt;
  }

  VdrInfo info{.time = block->time,
               .mediumType = block->mediumType,
               .blockingFactor = block->blockingFactor,
               .sectorSize = block->sectorSize,
               .freeSectors = block->freeSectors,
               .headReserve = block->headReserve,
               .tailReserve = block->tailReserve,
               .dirty = block->dirty != 0,
               .moveThreshold = block->moveThreshold,
               .sections = ReadSections(*block, sector)};
  if (info.sections.empty()) {
    ReportInternalError("Number of file sections in direct recording information is illegal");
    return std::nullopt;
  }
  if (!IsWithin(info, limits)) {
    ReportMessage("Direct recording information does not match the medium");
    return std::nullopt;
  }
  return info;
}

}  // namespace ko
