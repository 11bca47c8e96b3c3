/*
 * Turns partition tables that are already in memory into byte ranges. ListPartitions walks the
 * entries of the master boot record and lists each used one, but a protective entry hands over to
 * ListGpt, which appends the partitions of its own table to the same list. Both get their
 * structures from LoadAt, and an empty result means that the bytes at hand do not hold the
 * structure.
 */
#include "filesys/partition_table.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/endian.h"

namespace ko {
namespace {

// Both tables count sectors of this size, whatever the medium's.
constexpr uint64_t kTableSectorSize = 512;
constexpr uint16_t kBootSignature = 0xAA55;
constexpr uint8_t kUnusedEntry = 0;
constexpr uint8_t kProtectiveEntry = 0xEE;  // UEFI 2.10 5.2.3
constexpr std::array<uint8_t, 8> kGptSignature = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};

struct MbrPartitionEntry {
  uint8_t status;
  std::array<uint8_t, 3> firstChs;
  uint8_t type;
  std::array<uint8_t, 3> lastChs;
  Le32 firstSector;
  Le32 sectorCount;
};
static_assert(sizeof(MbrPartitionEntry) == 16);

struct MasterBootRecord {
  std::array<uint8_t, 446> bootCode;
  std::array<MbrPartitionEntry, 4> partitions;
  Le16 signature;
};
// The entries start at byte 446, no multiple of four, so the size comes out only while Le32 needs
// no alignment: 446 + 4 * 16 + 2 = 512.
static_assert(sizeof(MasterBootRecord) == kTableSectorSize);

// UEFI 2.10 5.3.2
struct GptHeader {
  std::array<uint8_t, 8> signature;
  Le32 revision;
  Le32 headerSize;
  Le32 headerCrc;
  Le32 reserved;
  Le64 myLba;
  Le64 alternateLba;
  Le64 firstUsableLba;
  Le64 lastUsableLba;
  std::array<uint8_t, 16> diskGuid;
  Le64 entriesLba;
  Le32 entryCount;
  Le32 entrySize;
  Le32 entriesCrc;
};
static_assert(sizeof(GptHeader) == 92);

// UEFI 2.10 5.3.3
struct GptPartitionEntry {
  std::array<uint8_t, 16> typeGuid;  // all zeros for an unused entry
  std::array<uint8_t, 16> uniqueGuid;
  Le64 firstLba;
  Le64 lastLba;  // inclusive
};

void ListGpt(Bytes firstSectors, std::vector<ListedPartition>& listed) {
  const std::optional<GptHeader> header = LoadAt<GptHeader>(firstSectors, kTableSectorSize);
  // Entries may be larger than the structure, and the rest of each is then stepped over; smaller
  // ones would overlap.
  if (!header || header->signature != kGptSignature || header->entrySize < sizeof(GptPartitionEntry) ||
      header->entriesLba >= firstSectors.size()) {
    return;
  }
  // Neither product can wrap: each factor is below 2^32, or the size of the bytes.
  const uint64_t entries = header->entriesLba * kTableSectorSize;
  for (uint64_t index = 0; index < header->entryCount; ++index) {
    // The sum cannot wrap either: it grows by less than 2^32 a turn, and the first entry not
    // wholly within the bytes ends the loop, however large entryCount is.
    const std::optional<GptPartitionEntry> entry =
        LoadAt<GptPartitionEntry>(firstSectors, entries + (index * header->entrySize));
    if (!entry) return;
    const bool unused = std::ranges::all_of(entry->typeGuid, [](uint8_t byte) { return byte == 0; });
    // A partition that ends beyond all that can be addressed lies on no disc.
    if (unused || entry->lastLba < entry->firstLba || entry->lastLba >= UINT64_MAX / kTableSectorSize) continue;
    // Since lastLba is inclusive, sectors 64 to 163 give bytes 32768 to 83968. Skipped entries are
    // counted too, so the numbers can have gaps.
    listed.push_back({static_cast<uint32_t>(index + 1), entry->firstLba * kTableSectorSize,
                      (entry->lastLba + 1) * kTableSectorSize});
  }
}

}  // namespace

std::vector<ListedPartition> ListPartitions(Bytes firstSectors) {
  const std::optional<MasterBootRecord> record = LoadAt<MasterBootRecord>(firstSectors);
  if (!record || record->signature != kBootSignature) return {};
  std::vector<ListedPartition> listed;
  for (uint32_t index = 0; index < record->partitions.size(); ++index) {
    const MbrPartitionEntry& entry = record->partitions[index];
    if (entry.type == kUnusedEntry || entry.sectorCount == 0) continue;
    if (entry.type == kProtectiveEntry) {
      ListGpt(firstSectors, listed);
      continue;
    }
    // Widened before the multiplication, as the product needs more than 32 bits from sector
    // 8388608 on.
    const uint64_t first = uint64_t{entry.firstSector} * kTableSectorSize;
    listed.push_back({index + 1, first, first + (uint64_t{entry.sectorCount} * kTableSectorSize)});
  }
  return listed;
}

}  // namespace ko
