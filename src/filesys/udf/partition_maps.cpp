#include "filesys/udf/partition_maps.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/numbers.h"
#include "filesys/udf/volume_reader.h"
#include "runtime/report.h"

namespace ko {
namespace {

enum class MapKind : uint8_t { Physical, Virtual, Sparable, Metadata, Unknown };

struct Map {
  MapKind kind = MapKind::Unknown;
  uint16_t partitionNumber = 0;
};

ResultCode Unsupported(const char* reason) { return ReportFailure(reason, ResultCode::UnsupportedMedium); }

ResultCode CheckPartitionContents(const PartitionDescriptor& descriptor) {
  if (!descriptor.contents.Is(UdfEntityIdKind::PartitionContents)) {
    return RefuseUdfVolume("Illegal Partition Descriptor found in UDF volume");
  }
  return ResultCode::Ok;
}

// A rewritable partition (ECMA-167 3/10.5.7) must be erased before it is written again; it comes with a sparable
// partition, whose map is the better cause to name, so the access is looked at behind the maps.
ResultCode CheckPartitionAccess(const PartitionDescriptor& descriptor) {
  using enum UdfAccessType;
  const auto access = static_cast<UdfAccessType>(descriptor.accessType.value());
  return IsOneOf(access, ReadOnly, WriteOnce, Overwritable)
             ? ResultCode::Ok
             : Unsupported("Unsupported access type of Partition Descriptor in UDF volume");
}

Map Identify(Bytes map) {
  if (const auto physical = LoadAt<PhysicalPartitionMap>(map); physical && physical->header == physical->kHeader) {
    return {MapKind::Physical, physical->partitionNumber};
  }
  if (const auto typed = LoadAt<MetadataPartitionMap>(map); typed && typed->header == typed->kHeader) {
    const UdfEntityId& type = typed->partitionType;
    if (type.Is(UdfEntityIdKind::VirtualPartition)) return {MapKind::Virtual, typed->partitionNumber};
    if (type.Is(UdfEntityIdKind::SparablePartition)) return {MapKind::Sparable, typed->partitionNumber};
    if (type.Is(UdfEntityIdKind::MetadataPartition)) return {MapKind::Metadata, typed->partitionNumber};
  }
  return {};
}

ResultCode ReadMap(ByteReader& table, std::span<const PartitionDescriptor> descriptors, MapKind& kind,
                   UdfPartition& partition) {
  constexpr const char* kBadMap = "Bad or unsupported Partition Map in UDF Logical Volume Descriptor";
  const std::optional<PartitionMapHeader> header = table.Peek<PartitionMapHeader>();
  if (!header || header->length > table.remaining()) {
    return RefuseUdfVolume("Illegal length of Partition Map in UDF Logical Volume Descriptor");
  }
  const Bytes bytes = table.Take(header->length);
  const Map map = Identify(bytes);
  if (map.kind == MapKind::Unknown) return Unsupported(kBadMap);
  const auto descriptor = std::find_if(descriptors.begin(), descriptors.end(), [&](const PartitionDescriptor& other) {
    return other.partitionNumber == map.partitionNumber;
  });
  if (descriptor == descriptors.end()) return Unsupported("Required Partition Descriptor not found in UDF volume");

  kind = map.kind;
  if (kind == MapKind::Metadata) {
    partition.metadata = LoadAt<MetadataPartitionMap>(bytes);
  } else if (kind != MapKind::Virtual) {
    if (descriptor->length > UINT32_MAX - descriptor->start) return Unsupported(kBadMap);
    partition.start = descriptor->start;
    partition.length = descriptor->length;
  }
  return ResultCode::Ok;
}

// A virtual or a metadata partition lies within another.
ResultCode CheckCombination(std::vector<MapKind> kinds) {
  using enum MapKind;
  std::sort(kinds.begin(), kinds.end());
  const MapKind first = kinds.front();
  const MapKind last = kinds.back();
  if (kinds.size() == 1) {
    if (!IsOneOf(first, Physical, Sparable)) return Unsupported("Bad Partition Map in UDF Logical Volume Descriptor");
  } else if (!(first == Physical && last != Sparable) && !(first == Sparable && last == Metadata)) {
    return RefuseUdfVolume("Bad combination of Partition Maps in UDF Logical Volume Descriptor");
  }
  if (last == Virtual) return Unsupported("Unsupported Virtual Partition Map in UDF Logical Volume Descriptor");
  if (first == Sparable) return Unsupported("Unsupported Sparable Partition Map in UDF Logical Volume Descriptor");
  return ResultCode::Ok;
}

}  // namespace

ResultCode ReadPartitionMaps(Bytes logicalVolume, std::span<const PartitionDescriptor> descriptors,
                             std::vector<UdfPartition>& partitions) {
  for (const PartitionDescriptor& descriptor : descriptors) KO_TRY(CheckPartitionContents(descriptor));
  const auto volume = ByteReader(logicalVolume).Read<LogicalVolumeDescriptor>();
  if (volume.mapCount < 1 || volume.mapCount > kMaxUdfPartitions) {
    return RefuseUdfVolume("Illegal number of Partition Maps in UDF Logical Volume Descriptor");
  }
  ByteReader table(Slice(logicalVolume, sizeof(volume), volume.mapTableLength));
  std::vector<MapKind> kinds(volume.mapCount);
  partitions.assign(volume.mapCount, {});
  for (size_t i = 0; i < kinds.size(); ++i) KO_TRY(ReadMap(table, descriptors, kinds[i], partitions[i]));
  KO_TRY(CheckCombination(kinds));
  for (const PartitionDescriptor& descriptor : descriptors) KO_TRY(CheckPartitionAccess(descriptor));
  return ResultCode::Ok;
}

}  // namespace ko
