// The entries of the UDF tree. Each is linked to the File Entry of its object; a directory owns its File Entry and
// records its children as File Identifier Descriptors, in the order of Directory::children.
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
  // A file, which needs a File Entry before it can be added to a directory.
  explicit UdfDirEntry(UdfFileSet& fileSet) : UdfDirEntry(fileSet, EntryKind::File) {}
  ~UdfDirEntry() override;

  // For an entry that is known to belong to a UDF file set.
  static UdfDirEntry& From(DirEntry& entry) { return static_cast<UdfDirEntry&>(entry); }
  static const UdfDirEntry& From(const DirEntry& entry) { return static_cast<const UdfDirEntry&>(entry); }

  UdfFileSet& udfFileSet() const;
  UdfFEICB* icb() const { return icb_; }
  FsVolumeZoneData* dataItem() const override { return icb_ ? icb_->dataItem() : nullptr; }
  // Whether its directory lists it on the medium.
  bool IsListed() const { return icb_ && icb_->Exists(); }
  ResultCode GetObjectInfo(koObjectInfo& info, HostPath* sourcePath = nullptr) const override;

  // Fails, leaving the entry without File Entry, when `icb` has UdfFEICB::kMaxLinks already.
  ResultCode SetIcb(UdfFEICB& icb);
  void ClearIcb();

 protected:
  UdfDirEntry(UdfFileSet& fileSet, EntryKind kind);

  ResultCode PrepareToJoin(Directory& parent) override;

 private:
  friend class UdfFEICB;

  UdfFEICB* icb_ = nullptr;
  // The next entry of the same File Entry; a File Entry rarely has more than one.
  UdfDirEntry* nextLink_ = nullptr;
};

class UdfDirectory final : public UdfDirEntry, public Directory {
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
  UdfFEICB ownIcb_;
};

}  // namespace ko
