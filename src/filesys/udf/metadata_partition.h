// The metadata partition of UDF 2.50 and 2.60 (UDF 2.2.10, 2.2.13). Its blocks are those of the zone's meta zone, which
// collects the File Set Descriptor, the File Entries and the directories. In the physical partition they are the
// contents of the metadata file and, a second time if asked for, of the mirror file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "filesys/udf/descriptors.h"
#include "filesys/udf/file_entry.h"
#include "filesys/udf/space_bitmap.h"

namespace ko {

// A part of the meta zone as an item of the main zone.
class UdfMetaDataSection final : public FsVolumeZoneData {
 public:
  UdfMetaDataSection() { SetFlags(ZoneDataFlags::AlignToBlock); }

  void SetRange(uint64_t metaOffset, uint64_t size) {
    metaOffset_ = metaOffset;
    SetSize(size);
  }
  // The zone whose meta zone the section stands for, where it may have moved to another.
  void SetHome(FsVolumeZone& home) { home_ = &home; }

 private:
  ResultCode Write(Window window) override;

  uint64_t metaOffset_ = 0;
  FsVolumeZone* home_ = nullptr;
};

// One copy of the metadata.
class UdfMetaData {
 public:
  // In sectors.
  static constexpr uint32_t kAllocationUnit = 32;

  // Puts the sections, in their order, behind the items of `priority`.
  void Insert(FsVolumeZone& zone, DataPriority priority);
  // Gives the sections `sectors`, a multiple of the allocation unit: all to the first, or split among them all.
  void SizeSections(uint32_t sectors, uint32_t sectorSize, bool split);
  // Sections that lie back to back share a descriptor.
  ResultCode GetADLsForSections(const UdfVolume& volume, std::vector<LONG_AD>& extents) const;

 private:
  static constexpr uint32_t kSectionCount = 512;

  std::array<UdfMetaDataSection, kSectionCount> sections_;
};

// The File Entry of the metadata file, of its mirror or of its bitmap, which lies in the physical partition.
class UdfMetaDataFEICB : public UdfLinkedFEICB {
 public:
  UdfMetaDataFEICB(UdfFileSet& fileSet, UdfObjectType type, DataPriority priority, FsVolumeZoneData* dataItem);
};

class UdfMetaDataPartition {
 public:
  explicit UdfMetaDataPartition(UdfVolume& volume);
  ~UdfMetaDataPartition();

  // Also to be called when the volume's options have changed.
  ResultCode Create();
  void SetSectionPriority(DataPriority priority);
  // A session laid over an earlier one on a disc rewritten in place gets entries of its own among the new files, so
  // that the earlier session's entries stay whole until the partition map points to the new ones.
  void PlaceEntriesAmongFiles(bool amongFiles);
  // The copies lie in one extent each, which readers expect, unless they are split into sections for a medium that has
  // no room for one. Takes effect at the next layout.
  void SplitIntoSections(bool split) { split_ = split; }

  // These need the layout.
  uint32_t sectorCount() const { return sectorCount_; }
  uint32_t CountFreeBlocks() const { return bitmap_.zone() ? bitmap_.CountFreeBlocks() : 0; }
  ResultCode BuildPartitionMap(MetadataPartitionMap& map) const;

 private:
  // The File Entry of one copy, with room behind it for the descriptors that it cannot hold.
  class CopyEntry final : public UdfMetaDataFEICB {
   public:
    CopyEntry(UdfMetaDataPartition& partition, UdfObjectType type, DataPriority priority);

   private:
    ResultCode Place(Window window) override;
    ResultCode Write(Window window) override;
    ByteVector BuildAllocationExtent(uint32_t block, Bytes descriptors) const;

    UdfMetaDataPartition& partition_;
  };

  // The last item of the meta zone: where it is placed, the size of the partition is known.
  class UdfMetaDataSeparator final : public FsVolumeZoneSeparator {
   public:
    explicit UdfMetaDataSeparator(UdfMetaDataPartition& partition);

   private:
    ResultCode Place(Window window) override;

    UdfMetaDataPartition& partition_;
  };

  ResultCode Layout(uint32_t usedSectors);
  ResultCode ArrangeBitmap();
  ResultCode InsertMirror();
  // Without a copy of its own the mirror file describes the main one.
  const UdfMetaData& GetMetaData(UdfObjectType type) const;

  UdfVolume& volume_;
  uint32_t sectorCount_ = 0;
  bool split_ = false;
  UdfMetaData main_;
  std::optional<UdfMetaData> mirror_;
  UdfSBD bitmap_;
  CopyEntry mainIcb_;
  CopyEntry mirrorIcb_;
  UdfMetaDataFEICB bitmapIcb_;
  UdfMetaDataSeparator separator_;
};

}  // namespace ko
