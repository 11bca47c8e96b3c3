// UdfVolume writes UDF, revisions 1.02 to 2.60, into a zone. It holds the settings of the volume, chooses the volume
// structures that they call for, bounds the partition and owns the file set.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/zone_data.h"
#include "filesys/dvd_cgms_info.h"
#include "filesys/udf/descriptors.h"
#include "filesys/volume_object.h"
#include "runtime/medium_type.h"

namespace ko {

class UdfFileSet;
class UdfMetaDataPartition;
class UdfVolumeImport;
struct UdfImportedDescriptors;
struct UdfVolumeStructures;

// Neither a sparing table nor a virtual allocation table is recorded: the kind only chooses the access type.
enum class UdfPartitionKind : int32_t {
  Default = 0,
  ReadOnly = KO_UDF_PARTITION_READ_ONLY,
  Overwritable = KO_UDF_PARTITION_OVERWRITABLE,
  WriteOnce = KO_UDF_PARTITION_WRITE_ONCE,
};

enum class UdfVolumeOptions : uint32_t {
  None = 0,
  WriteOnce = KO_UDF_OPTION_WRITE_ONCE,
  Overwritable = KO_UDF_OPTION_OVERWRITABLE,
  MetadataMirror = KO_UDF_OPTION_METADATA_MIRROR,
  EndAnchors = KO_UDF_OPTION_END_ANCHORS,
};
KO_FLAGS(UdfVolumeOptions);

// What the descriptors say about the volume.
struct UdfVolumeLabel {
  UdfDString<32> volumeId{};
  UdfDString<128> volumeSetId{};
  UdfDString<128> logicalVolumeId{};
  UdfDString<128> implementationUse{};
  uint16_t setSize = 1;
  uint16_t sequenceNumber = 1;
  TIMESTAMP recorded;
  TIMESTAMP closed;  // the date of the integrity descriptor
};

class UdfVolume {
 public:
  static constexpr uint16_t kPartitionNumber = 0;
  // Indexes into the partition maps.
  static constexpr uint16_t kPhysicalPartition = 0;
  static constexpr uint16_t kMetadataPartition = 1;

  UdfVolume();
  UdfVolume(const UdfVolume&) = delete;
  UdfVolume& operator=(const UdfVolume&) = delete;
  ~UdfVolume();

  // `zone` must be in a volume and outlive this object. Busy when created already.
  ResultCode Create(FsVolumeZone& zone, const HostPath& tempDirectory);
  void Destroy();
  // Empties the tree and returns to the times and identifiers of a new volume.
  void Reset();

  // Null until created.
  UdfFileSet* fileSet() const { return fileSet_.get(); }
  FsVolumeZone* zone() const { return zone_; }

  ResultCode SetRevisionAndOptions(UdfRevision revision, UdfPartitionKind kind, UdfVolumeOptions options);
  // Without times the volume's own creation time counts, and files take theirs from their sources again.
  void SetTimeStamps(const koVolumeTimes* times);
  void SetFileTimes(const koFileTimes& times);
  void SetCgmsInfo(const DvdCgmsInfo& info);

  // The sectors that the volume needs behind its partition.
  uint32_t GetEndSectors() const;

  // The rest serves the structures of the volume.

  const UdfRevisionInfo& revisionInfo() const { return revisionInfo_; }
  UdfRevision revision() const { return revisionInfo_.revision; }
  UdfPartitionKind partitionKind() const { return partitionKind_; }
  UdfVolumeOptions options() const { return options_; }
  UdfVolumeLabel& label() { return label_; }
  const UdfVolumeLabel& label() const { return label_; }
  FileTimeMode fileTimeMode() const { return fileTimeMode_; }
  const TIMESTAMP& fileTimeStamp() const { return fileTimeStamp_; }
  const DvdCgmsInfo& cgmsInfo() const { return cgmsInfo_; }
  bool IsDvdVideoOrAudio() const;
  const UdfVolumeStructures& structures() const { return *structures_; }
  UdfMetaDataPartition* metadataPartition() const { return metadata_.get(); }

  // What the options ask for, as far as the medium being written allows it.
  UdfAccessType GetAccessType() const;
  MediumType GetMediaType() const;
  // The sectors from the start of the zone to the end of an overwritable medium; 0 on any other.
  uint32_t GetAvailableSectors(Window window) const;

  // In sectors, once laid out.
  uint32_t GetPartitionStart() const;
  uint32_t GetPartitionLength() const;
  // The partition and the block in which `item` starts, with a length of 0.
  ResultCode MapLsn2Lba(const FsVolumeZoneData& item, LONG_AD& address) const;
  // Fails when the contents of a file cannot be addressed from the partition.
  ResultCode CheckFilesLieInPartition() const;

  uint64_t nextUniqueId() const { return nextUniqueId_; }
  uint64_t TakeUniqueId();

  UdfEntityId MakeEntityId(UdfEntityIdKind kind) const { return UdfEntityId::Build(revisionInfo_, kind); }
  // Gives a finished descriptor its tag.
  void MakeTag(MutableBytes descriptor, TagId id, uint32_t location) const;
  // Appends a block that holds `descriptor`, with its tag, and its variable part.
  template <class Descriptor>
  void AppendBlock(ByteVector& blocks, const Descriptor& descriptor, uint32_t location, Bytes tail = {}) const {
    AppendTagged(blocks, Descriptor::kTagId, location, AsBytes(descriptor), tail);
  }

  ResultCode AdoptDescriptor(const UdfVolumeImport& imported);

 private:
  // UDF 3.2.1.1 reserves the lower values of the low 32 bits.
  static constexpr uint32_t kFirstUniqueId = 16;

  ResultCode AddStructures(const HostPath& tempDirectory);
  ResultCode ArrangeStructures();
  ResultCode Include(FsVolumeZoneData& structure, bool wanted);
  ResultCode ArrangeMetadataPartition();
  bool HasReserveSequenceAtEnd() const;
  void AppendTagged(ByteVector& blocks, TagId id, uint32_t location, Bytes head, Bytes tail) const;
  void AdoptLabel(const UdfImportedDescriptors& imported);

  FsVolumeZone* zone_ = nullptr;
  UdfRevisionInfo revisionInfo_;
  UdfPartitionKind partitionKind_ = UdfPartitionKind::ReadOnly;
  UdfVolumeOptions options_ = UdfVolumeOptions::None;
  UdfVolumeLabel label_;
  FileTimeMode fileTimeMode_ = FileTimeMode::SourceWriteTime;
  TIMESTAMP fileTimeStamp_;
  DvdCgmsInfo cgmsInfo_;
  uint64_t nextUniqueId_ = kFirstUniqueId;
  std::optional<uint32_t> fixedPartitionStart_;
  std::unique_ptr<UdfVolumeStructures> structures_;
  std::unique_ptr<UdfFileSet> fileSet_;
  std::unique_ptr<UdfMetaDataPartition> metadata_;
};

}  // namespace ko
