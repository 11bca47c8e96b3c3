// The entries of an ISO 9660 or Joliet tree. A file's contents are those of its volume object, or the item that a
// format names for a file of its own; a directory owns the extent in which it records its children, sorted by
// identifier.
#pragma once

#include <cstdint>
#include <memory>

#include "filesys/directory.h"
#include "filesys/iso/sector_data.h"

namespace ko {

class IsoFileSet;

// What a file holds, which its CD-ROM XA attributes tell.
enum class IsoFileType : uint8_t {
  Data,
  OptionalData,  // not recorded while it is empty
  Form2,
  Audio,
};

class IsoDirEntry : public DirEntry {
 public:
  // A file.
  explicit IsoDirEntry(IsoFileSet& fileSet) : IsoDirEntry(fileSet, EntryKind::File) {}

  // For an entry that is known to belong to an ISO 9660 or Joliet file set.
  static IsoDirEntry& From(DirEntry& entry) { return static_cast<IsoDirEntry&>(entry); }
  static const IsoDirEntry& From(const DirEntry& entry) { return static_cast<const IsoDirEntry&>(entry); }

  IsoFileSet& isoFileSet() const;

  // An item that is in no zone when the entry joins a directory goes into the volume's.
  FsVolumeZoneData* dataItem() const override { return object() ? object()->contents() : nullptr; }
  IsoFileType fileType() const { return fileType_; }

  // The CD-ROM XA file number.
  uint8_t fileNumber() const { return fileNumber_; }
  void SetFileNumber(uint8_t number) { fileNumber_ = number; }

 protected:
  IsoDirEntry(IsoFileSet& fileSet, EntryKind kind, IsoFileType type = IsoFileType::Data);

  ResultCode PrepareToJoin(Directory& parent) override;

 private:
  IsoFileType fileType_ = IsoFileType::Data;
  uint8_t fileNumber_ = 0;
};

// The entry of a file that a format makes itself, which has no volume object: it names the item that carries it, if
// any.
class IsoItemEntry final : public IsoDirEntry {
 public:
  IsoItemEntry(IsoFileSet& fileSet, FsVolumeZoneData* item, IsoFileType type)
      : IsoDirEntry(fileSet, EntryKind::File, type), item_(item) {}

  FsVolumeZoneData* dataItem() const override { return item_; }

 private:
  FsVolumeZoneData* item_;
};

class IsoDirectory final : public IsoDirEntry, public Directory {
 public:
  explicit IsoDirectory(IsoFileSet& fileSet);

  static IsoDirectory& From(Directory& directory) { return static_cast<IsoDirectory&>(directory); }

  using DirEntry::AsDirectory;
  Directory* AsDirectory() override { return this; }
  FsVolumeZoneData* dataItem() const override { return const_cast<Extent*>(&extent_); }

  // Every layout does this. Equal identifiers keep their order.
  ResultCode SortEntries();

 private:
  friend class IsoFileSet;

  class Extent final : public IsoSectorData {
   public:
    explicit Extent(IsoDirectory& directory) : directory_(directory) {}

   private:
    ResultCode Place(Window window) override;
    ResultCode Write(Window window) override;

    IsoDirectory& directory_;
  };

  std::unique_ptr<DirEntry> NewEntry(EntryKind kind) override;

  Extent extent_{*this};
};

}  // namespace ko
