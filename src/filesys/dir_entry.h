// One named object in the tree of a file set, the base of IsoDirEntry and UdfDirEntry. An entry leaves its directory
// when it is destroyed, and a directory deletes the entries that it still holds.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/flags.h"
#include "base/list.h"
#include "base/result.h"
#include "filesys/file_set.h"
#include "runtime/object_memory.h"

namespace ko {

class Directory;
class FsVolumeZoneData;

enum class EntryAttributes : uint8_t { None = 0, ReadOnly = KO_OBJECT_READ_ONLY, Hidden = KO_OBJECT_HIDDEN };
KO_FLAGS(EntryAttributes);

class DirEntry : public ListLink<DirEntry>, public PooledObject {
 public:
  virtual ~DirEntry();

  FileSet& fileSet() const { return FileSet::WithNumber(fileSet_); }
  EntryKind kind() const { return kind_; }
  bool IsDirectory() const { return kind_ == EntryKind::Directory; }
  bool IsRoot() const;
  // Null for a file.
  virtual Directory* AsDirectory() { return nullptr; }
  const Directory* AsDirectory() const { return const_cast<DirEntry*>(this)->AsDirectory(); }
  // Null outside the tree; the root is its own parent.
  Directory* parent() const { return parent_; }
  // What carries the contents; may be null.
  virtual FsVolumeZoneData* dataItem() const = 0;

  // Null for the entries of a format's own files.
  VolumeObject* object() const { return object_; }
  void SetObject(VolumeObject* object) { object_ = object; }

  EntryAttributes attributes() const { return attributes_; }
  void SetAttributes(EntryAttributes attributes) { attributes_ = attributes; }
  bool IsHidden() const { return Has(attributes_, EntryAttributes::Hidden); }

  // An entry on which a format depends, which the host can neither delete nor rename.
  bool IsPinned() const { return pinned_; }
  void Pin() { pinned_ = true; }

  size_t idLength() const { return idLength_; }
  ResultCode GetObjectId(ObjectId& id) const;
  // None of these looks for another entry of the same name. `key` is FileSet::KeyOf(id), where it is known.
  ResultCode SetObjectId(const ObjectId& id, std::optional<uint32_t> key = std::nullopt);
  ResultCode SetObjectName(std::u16string_view name, Strictness strictness = Strictness::Lenient);

  ResultCode GetName(EntryName& name) const;
  // For messages: "\dir\name", empty for the root, ending in "..." when it is too long.
  std::u16string GetPathName() const;

  // What the entry knows, completed by its object. `sourcePath` may be null.
  virtual ResultCode GetObjectInfo(koObjectInfo& info, HostPath* sourcePath = nullptr) const;

 protected:
  DirEntry(FileSet& fileSet, EntryKind kind) : kind_(kind), fileSet_(fileSet.number()) {}

  // The last step before the entry is added or moved to `parent`: puts its items into their zone. A failure leaves
  // the tree as it is.
  virtual ResultCode PrepareToJoin(Directory& parent) = 0;

 private:
  friend class Directory;
  friend class FileSet;
  friend class NameIndex;

  void SetNameKey(std::span<const uint8_t> id, std::optional<uint32_t> key = std::nullopt);

  Directory* parent_ = nullptr;
  VolumeObject* object_ = nullptr;
  DirEntry* nextInBucket_ = nullptr;
  uint32_t nameKey_ = 0;
  uint32_t idPosition_ = 0;
  uint8_t idLength_ = 0;
  EntryKind kind_;
  EntryAttributes attributes_ = EntryAttributes::None;
  bool pinned_ = false;
  FileSet::Number fileSet_;
};

using EntryList = List<DirEntry, DirEntry>;

}  // namespace ko
