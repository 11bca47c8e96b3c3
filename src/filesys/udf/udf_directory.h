// The entries of the UDF tree. The entry of a host's file is its own File Entry; the others are linked to the File
// Entry of their object. A directory owns its File Entry and records its children as File Identifier Descriptors, in
// the order of Directory::children.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "filesys/block_data.h"
#include "filesys/directory.h"
#include "filesys/udf/file_entry.h"

namespace ko {

class UdfFileSet;

class UdfDirEntry : public DirEntry {
 public:
  // For an entry that is known to belong to a UDF file set.
  static UdfDirEntry& From(DirEntry& entry) { return static_cast<UdfDirEntry&>(entry); }
  static const UdfDirEntry& From(const DirEntry& entry) { return static_cast<const UdfDirEntry&>(entry); }

  UdfFileSet& udfFileSet() const;
  // Null until the entry has a File Entry, which it needs before it can be added to a directory.
  virtual UdfFEICB* icb() const = 0;
  FsVolumeZoneData* dataItem() const override;
  // Whether its directory lists it on the medium.
  bool IsListed() const;
  ResultCode GetObjectInfo(koObjectInfo& info, HostPath* sourcePath = nullptr) const override;

  // The entry's object has received contents, or lost them.
  virtual ResultCode LinkContents() = 0;
  virtual void UnlinkContents() = 0;

 protected:
  UdfDirEntry(UdfFileSet& fileSet, EntryKind kind);

  ResultCode PrepareToJoin(Directory& parent) override;
};

// An entry that is linked to a File Entry, which other entries may share.
class UdfLinkedEntry : public UdfDirEntry {
 public:
  // A file, which needs a File Entry before it can be added to a directory.
  explicit UdfLinkedEntry(UdfFileSet& fileSet) : UdfLinkedEntry(fileSet, EntryKind::File) {}
  ~UdfLinkedEntry() override;

  UdfFEICB* icb() const override { return icb_; }
  // Fails, leaving the entry without File Entry, when `icb` has UdfFEICB::kMaxLinks already.
  ResultCode SetIcb(UdfLinkedFEICB& icb);
  void ClearIcb();

  // A shared File Entry names its contents itself, so an object's contents are refused; they are for a UdfFileEntry.
  ResultCode LinkContents() override;
  void UnlinkContents() override {}

 protected:
  UdfLinkedEntry(UdfFileSet& fileSet, EntryKind kind) : UdfDirEntry(fileSet, kind) {}

 private:
  friend class UdfLinkedFEICB;

  UdfLinkedFEICB* icb_ = nullptr;
  // The next entry of the same File Entry; a File Entry rarely has more than one.
  UdfLinkedEntry* nextLink_ = nullptr;
};

// The entry of a file whose contents are those of its volume object, as a host's file is: it is its own File Entry,
// which no other entry shares, and has it while the object has contents. A volume holds one for each such file, and
// this saves the pointers by which an entry and a File Entry would find each other.
class UdfFileEntry final : public UdfDirEntry, public UdfFEICB {
 public:
  explicit UdfFileEntry(UdfFileSet& fileSet);

  using DirEntry::operator new;
  using DirEntry::operator delete;

  UdfFEICB* icb() const override;
  FsVolumeZoneData* dataItem() const override { return object() ? object()->contents() : nullptr; }
  uint32_t GetEntryCount() const override { return 1; }

  // The File Entry enters the zone, or leaves it to be made anew when the object has contents again.
  ResultCode LinkContents() override;
  void UnlinkContents() override;

 private:
  const UdfDirEntry* firstEntry() const override { return this; }
  ResultCode Write(Window window) override;
};

class UdfDirectory final : public UdfLinkedEntry, public Directory {
 public:
  explicit UdfDirectory(UdfFileSet& fileSet);

  static UdfDirectory& From(Directory& directory) { return static_cast<UdfDirectory&>(directory); }

  using DirEntry::AsDirectory;
  Directory* AsDirectory() override { return this; }

  // Moves every File Entry and directory below this one to `priority`, in the order of the tree.
  void SetTreePriority(DataPriority priority);
  // Moves the contents of every file below this directory that are in a zone and not yet recorded to `priority`, in
  // the order of the tree. With kKeepPriority each goes behind the others of its own priority.
  static constexpr DataPriority kKeepPriority = 0;
  void SetFilePriority(DataPriority priority);

 private:
  friend class UdfFileSet;

  // The directory's contents.
  class FidStream final : public BlockData {
   public:
    explicit FidStream(UdfDirectory& directory);

   private:
    ResultCode Place(Window window) override;
    ResultCode Write(Window window) override;

    UdfDirectory& directory_;
  };

  std::unique_ptr<DirEntry> NewEntry(EntryKind kind) override;

  uint64_t GetFidStreamSize() const;
  ResultCode BuildFidStream(ByteVector& stream) const;

  FidStream stream_;
  UdfLinkedFEICB ownIcb_;
};

}  // namespace ko
