// The importer's access to a recorded UDF volume: checked descriptors, addresses within partitions, and File Entries.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "filesys/session_source.h"
#include "filesys/udf/descriptors.h"
#include "filesys/udf/partition_maps.h"

namespace ko {

using UdfAdList = std::vector<LONG_AD>;

// Reports why a volume is refused; the result is BadStructure.
ResultCode RefuseUdfVolume(const char* reason);

// One block of the volume with the tag at its start, which is empty when the block holds no descriptor.
struct UdfBlock {
  // No descriptor's fixed part is longer than the smallest block.
  static constexpr uint32_t kMinimumSize = 512;

  template <class Descriptor>
  Descriptor As(size_t offset = 0) const {
    return LoadAt<Descriptor>(bytes, offset).value_or(Descriptor{});
  }

  TAG tag{};
  ByteVector bytes;
};

class UdfVolumeReader {
 public:
  explicit UdfVolumeReader(const SessionSource& source) : source_(source) {}

  const SessionSource& source() const { return source_; }
  uint32_t blockSize() const { return source_.blockSize(); }

  // BadStructure with an empty tag, and without a message, for a block that is no descriptor.
  ResultCode ReadDescriptor(Window window, uint32_t sector, UdfBlock& block) const;

  // Must come before all that follows.
  ResultCode ReadPartitions(Window window, const UdfBlock& logicalVolume,
                            std::span<const PartitionDescriptor> descriptors);
  bool HasMetadataMirror() const;

  // The first sector of an extent that lies wholly in its partition, and in one piece on the medium.
  std::optional<uint32_t> FindSector(const LONG_AD& extent) const;
  // The same, refusing the volume when there is none.
  ResultCode MapAddress(const LONG_AD& extent, uint32_t& sector) const;

  // The File Entry of a file or a directory.
  ResultCode ReadIcb(Window window, const LONG_AD& icb, koObjectInfo& info, UdfAdList& extents) const;

 private:
  // What the two kinds of File Entry have in common.
  struct Entry {
    FileEntryHead head;
    TimestampField created;
    TimestampField accessed;
    TimestampField modified;
    UdfAdList extents;
  };

  ResultCode ReadMetadataFile(Window window, uint16_t metadataPartition);
  std::optional<uint32_t> FindInMetadataFile(const LONG_AD& extent) const;
  ResultCode ReadOneBlock(Window window, const LONG_AD& address, const char* badLength, UdfBlock& block) const;
  ResultCode ReadFileEntry(Window window, const LONG_AD& icb, Entry& entry) const;
  ResultCode ReadADsFromFEICB(Window window, UdfBlock& block, uint64_t offset, uint64_t length, uint16_t partition,
                              Entry& entry) const;
  static ResultCode ReadDescriptorArea(Bytes block, uint64_t offset, uint64_t length, uint16_t partition, Entry& entry,
                                       std::optional<LONG_AD>& continuation);
  ResultCode CutToInformationLength(Entry& entry) const;
  // Whether each recorded extent lies in the session.
  ResultCode CheckInSession(const UdfAdList& extents) const;
  ResultCode CheckContiguous(const UdfAdList& extents) const;

  SessionSource source_;
  std::vector<UdfPartition> partitions_;
  UdfAdList metadataFile_;
  std::vector<uint64_t> metadataOffsets_;  // where each extent of the metadata file starts in it
};

}  // namespace ko
