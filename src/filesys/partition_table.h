// The partition tables that hybrid images keep in their first sectors beside their file systems: a master boot record,
// and the GUID partition table that its protective entry announces.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace ko {

struct ListedPartition {
  uint32_t number;  // as the table counts them, from 1
  uint64_t firstByte;
  uint64_t endByte;  // behind its last byte
};

// The partitions that the tables in `firstSectors`, read from the start of the disc, list; none without a master boot
// record. A GUID partition table is taken as far as `firstSectors` hold it.
std::vector<ListedPartition> ListPartitions(Bytes firstSectors);

}  // namespace ko
