// UdfFEICB is the File Entry of one file or directory: it holds the object's unique ID and knows the item that carries
// the contents. A UdfLinkedFEICB is shared by the directory entries that link to it; the entry of a host's file is its
// own File Entry.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>

#include "filesys/block_data.h"
#include "filesys/file_set.h"
#include "filesys/udf/primitives.h"
#include "filesys/udf/timestamp.h"

namespace ko {

class UdfDirEntry;
class UdfFileSet;
class UdfLinkedEntry;
class UdfVolume;

enum class UdfObjectType : uint8_t {
  Directory,
  File,
  FileIfNotEmpty,  // without contents it is not recorded at all
  RealTimeFile,
  MetadataFile,
  MetadataMirrorFile,
  MetadataBitmapFile,
};

// It starts with udf_priority::kTree and enters the zone with the first entry that is added to a directory. A derived
// class that knows the object's attributes and times overrides Write and hands them to WriteFileEntry.
class UdfFEICB : public BlockData {
 public:
  static constexpr uint32_t kMaxLinks = UINT16_MAX;

  UdfFEICB(UdfFileSet& fileSet, UdfObjectType type);

  UdfObjectType objectType() const { return type_; }
  void SetObjectType(UdfObjectType type) { type_ = type; }
  // What carries the contents; may be null.
  virtual FsVolumeZoneData* dataItem() const = 0;
  // False for a FileIfNotEmpty that is empty.
  bool Exists() const;

  // The directory entries that name it.
  virtual uint32_t GetEntryCount() const = 0;
  // The entries, and for a directory also the parent entries of its subdirectories.
  uint32_t GetLinkCount() const;

  uint64_t uniqueId() const { return uniqueId_; }
  // For the root and the metadata files; every other File Entry draws a number when it is first laid out.
  void UseUniqueIdZero() { hasUniqueId_ = true; }
  bool hasUniqueId() const { return hasUniqueId_; }
  // For a File Entry made after the layout has drawn its number among those that `ReserveUniqueIds` kept free.
  void UseUniqueId(uint64_t id) { hasUniqueId_ = true, uniqueId_ = id; }
  // When it draws its own number, it draws so many more for the files that follow it but have no File Entry yet.
  void ReserveUniqueIds(uint16_t count) { reservedIds_ = count; }

  // The address by which a directory or the File Set Descriptor refers to it.
  ResultCode GetAddress(LONG_AD& address) const;

 protected:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;
  // `info` may be null. An entry without size sends nothing.
  ResultCode WriteFileEntry(Window window, const koObjectInfo* info) const;

  UdfVolume& volume() const;
  // The bytes of a block that are left for allocation descriptors.
  uint32_t GetDescriptorRoom() const;
  // The finished entry for `block`, around allocation descriptors that cover `length` bytes.
  ByteVector BuildEntry(uint32_t block, const koObjectInfo* info, uint64_t length, Bytes descriptors) const;
  // The entry whose subdirectories are links too, or null.
  virtual const UdfDirEntry* firstEntry() const = 0;
  // As a File Entry that is made anew, which draws its unique ID when it is next laid out.
  void ForgetUniqueId() {
    hasUniqueId_ = false;
    uniqueId_ = 0;
  }

 private:
  template <class Entry>
  ByteVector BuildEntryAs(uint32_t block, const koObjectInfo* info, uint64_t length, Bytes descriptors) const;
  TimestampField MakeStamp(KoFileTime time) const;
  ICBTAG MakeIcbTag(const koObjectInfo* info) const;
  uint32_t GetPermissions() const;
  uint64_t GetContentSize() const;
  uint32_t GetContentBlockSize() const;
  bool NeedsLongDescriptors() const;
  ResultCode CheckDescriptorsFit() const;
  ResultCode DescribeContents(ByteVector& descriptors) const;

  UdfFileSet& fileSet() const;

  UdfObjectType type_;
  bool hasUniqueId_ = false;
  FileSet::Number fileSet_;
  uint16_t reservedIds_ = 0;
  uint64_t uniqueId_ = 0;
};

// A File Entry that entries link to: a directory's, that of a format's own file, or one with several names.
class UdfLinkedFEICB : public UdfFEICB {
 public:
  UdfLinkedFEICB(UdfFileSet& fileSet, UdfObjectType type, FsVolumeZoneData* dataItem)
      : UdfFEICB(fileSet, type), dataItem_(dataItem) {}
  ~UdfLinkedFEICB() override;  // unlinks the entries that are left

  FsVolumeZoneData* dataItem() const override { return dataItem_; }
  // Counted along the chain of entries, which rarely holds more than one.
  uint32_t GetEntryCount() const override;

 protected:
  const UdfDirEntry* firstEntry() const override;

 private:
  friend class UdfLinkedEntry;

  FsVolumeZoneData* dataItem_;
  UdfLinkedEntry* firstEntry_ = nullptr;
};

}  // namespace ko
