// One file or directory of a volume. Each file system has a tree of its own, with its own names; this record ties
// together the object's entries in them, and owns the contents of a file.
//
// Once it has entries the record belongs to them, and goes with the last. Deleting the record deletes the object: its
// entries, what lies below them, and its container.
#pragma once

#include <memory>

#include "filesys/dir_entry.h"
#include "filesys/volume_object.h"
#include "runtime/object_memory.h"
#include "volume/file_set_mask.h"

namespace ko {

class DataContainer;
class Directory;
class FsVolumeZone;

class VolDirEntry final : public VolumeObject, public PooledObject {
 public:
  VolDirEntry();
  VolDirEntry(const VolDirEntry&) = delete;
  VolDirEntry& operator=(const VolDirEntry&) = delete;
  ~VolDirEntry();

  // NotADirectory for an entry without record: the files that a video format makes itself have none.
  static ResultCode Of(const DirEntry& entry, VolDirEntry*& object);

  // Those in which the object has an entry.
  FileSetMask fileSets() const { return entries_.present(); }
  // BadRequest, with a message, unless it has one in each of `required`.
  ResultCode CheckFileSets(FileSetMask required) const;

  // Null when the object has none in that file set.
  DirEntry* entry(FileSetType type) const { return entries_[type]; }
  // Null for a file too.
  Directory* directory(FileSetType type) const;
  Directory* isoDirectory() const { return directory(FileSetType::Iso9660); }
  Directory* jolietDirectory() const { return directory(FileSetType::Joliet); }
  Directory* udfDirectory() const { return directory(FileSetType::Udf); }
  DataContainer* container() const { return container_.get(); }

  // These need the object to have an entry.
  DirEntry& leadingEntry() const { return *entries_[LeadingFileSet(fileSets())]; }
  bool IsDirectory() const { return leadingEntry().IsDirectory(); }
  bool IsRootDirectory() const { return leadingEntry().IsRoot(); }
  // The root is its own parent.
  ResultCode GetParent(VolDirEntry*& parent) const;

  // Makes `entry` the object's entry in its file set, where it must have none yet. A record that held it before loses
  // it, and is for the caller to delete should that leave it empty.
  ResultCode AttachEntry(DirEntry& entry);
  // The entry lives on without a record.
  void DetachEntry(FileSetType type);
  // Leaves the record alive, also when it is empty afterwards.
  void DeleteEntries(FileSetMask mask);
  // For a record that has no entries yet. The container enters `zone` unless it is in one.
  ResultCode AttachContainer(std::unique_ptr<DataContainer> container, FsVolumeZone& zone);

  // A directory that a format depends on can be neither deleted nor renamed by the host. The mark lies in the
  // entries, which have room for it, and goes to those attached later.
  void Pin();
  bool IsPinned() const { return leadingEntry().IsPinned() || IsRootDirectory(); }

  // Takes the read-only and hidden bits of koObjectInfo::Attributes.
  void SetAttributes(uint32_t attributes);

  ResultCode CompleteObjectInfo(FileTimeMode mode, koObjectInfo& info, HostPath* sourcePath) const override;
  FsVolumeZoneData* contents() const override;
  void Detach(DirEntry& entry) override;

 private:
  ResultCode LinkToContainer(DirEntry& entry);
  void Forget(FileSetType type);

  PerFileSet<DirEntry*> entries_;
  std::unique_ptr<DataContainer> container_;
};

}  // namespace ko
