// Finds out from the maps of a recorded Logical Volume Descriptor which partitions a volume has.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "filesys/udf/descriptors.h"

namespace ko {

inline constexpr size_t kMaxUdfPartitions = 2;

struct UdfPartition {
  // A metadata partition has no start, and its length is that of its file.
  uint32_t start = 0;
  uint32_t length = 0;
  std::optional<MetadataPartitionMap> metadata;
};

// `logicalVolume` is the descriptor's whole block. What passes is one or two physical partitions, or a physical one and
// a metadata partition.
ResultCode ReadPartitionMaps(Bytes logicalVolume, std::span<const PartitionDescriptor> descriptors,
                             std::vector<UdfPartition>& partitions);

}  // namespace ko
