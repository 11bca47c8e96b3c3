// The structures of a UDF volume that lie outside its partition, and the two marks that bound the partition. Each is an
// item of the volume's zone that finds its own place and builds its sectors from the state of the volume.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "filesys/block_data.h"
#include "filesys/udf/descriptors.h"
#include "filesys/udf/space_bitmap.h"

namespace ko {

class UdfVolume;

class UdfVolumeStructure : public BlockData {
 public:
  UdfVolumeStructure(const UdfVolume& volume, DataPriority priority, uint32_t sectors);

  EXTENT GetExtent() const;

 protected:
  ResultCode Prepare() override;
  // Gives a descriptor sequence blocks of the medium that it shares with nothing else.
  void AlignSequence();

  const UdfVolume& volume_;

 private:
  uint32_t sectors_;
};

// One descriptor of the Volume Recognition Sequence (ECMA-167 2/8.3).
class UdfVrsDescriptor final : public BlockData {
 public:
  // In the order of the sequence.
  enum class Kind : uint8_t { Beginning, Nsr, Terminating, Blank };

  UdfVrsDescriptor(const UdfVolume& volume, Kind kind);

 private:
  ResultCode Prepare() override;
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;
  VolumeStructureDescriptor Fill() const;

  const UdfVolume& volume_;
  Kind kind_;
};

// Its priority says which of the three anchors it is.
class UdfAnchor final : public UdfVolumeStructure {
 public:
  UdfAnchor(const UdfVolume& volume, DataPriority priority) : UdfVolumeStructure(volume, priority, 1) {}

 private:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;
  uint32_t ChooseEndSector(Window window, uint32_t proposed, uint32_t sectorsBehind) const;
};

class UdfVolumeDescriptorSequence final : public UdfVolumeStructure {
 public:
  static constexpr uint32_t kSectors = 16;

  UdfVolumeDescriptorSequence(const UdfVolume& volume, DataPriority priority)
      : UdfVolumeStructure(volume, priority, kSectors) {}

 private:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;
};

class UdfIntegrity final : public UdfVolumeStructure {
 public:
  explicit UdfIntegrity(const UdfVolume& volume);

  // Over a session rewritten in place, whose integrity sequence lies in these sectors of the zone: the new sequence
  // gets a place of its own and is written before the descriptors that point at it too, so that whichever Logical
  // Volume Descriptor a cut leaves, the integrity descriptor it names counts its files.
  void KeepClearOf(uint32_t sector, uint32_t sectors) { earlier_ = {sector, sector + sectors}; }

 private:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;

  std::optional<std::pair<uint32_t, uint32_t>> earlier_;  // first and end sector
};

// The zeros that, with the reserve sequence, fill the room between the last two anchors.
class UdfEndPadding final : public UdfVolumeStructure {
 public:
  explicit UdfEndPadding(const UdfVolume& volume);

 private:
  ResultCode Write(Window window) override { return SendContents(window, {}); }
};

// Its priority says whether it starts or ends the partition.
class UdfPartitionSeparator final : public FsVolumeZoneSeparator {
 public:
  UdfPartitionSeparator(const UdfVolume& volume, DataPriority priority);

 private:
  ResultCode Prepare() override;
  ResultCode Place(Window window) override;

  const UdfVolume& volume_;
};

struct UdfVolumeStructures {
  explicit UdfVolumeStructures(const UdfVolume& volume);

  UdfVrsDescriptor beginning;
  UdfVrsDescriptor nsr;
  UdfVrsDescriptor terminating;
  UdfVrsDescriptor blank;
  UdfVolumeDescriptorSequence mainSequence;
  UdfVolumeDescriptorSequence reserveSequence;
  UdfIntegrity integrity;
  UdfAnchor firstAnchor;
  UdfPartitionSeparator partitionStart;
  UdfSBD bitmap;
  UdfPartitionSeparator partitionEnd;
  UdfAnchor lastButOneAnchor;
  UdfEndPadding endPadding;
  UdfAnchor lastAnchor;
};

}  // namespace ko
