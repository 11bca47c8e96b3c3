// The name of an object that is being made or moved, and the identifiers that the file sets derive from it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "filesys/object_id.h"
#include "platform/file.h"
#include "volume/file_set_mask.h"

namespace ko {

class VolDirEntry;

class VolFsName {
 public:
  // NameTooLong, with a message, beyond 255 characters.
  ResultCode SetName(std::u16string_view name);
  // The names of `source`, which was found at `path`.
  ResultCode SetFromSource(const HostPath& path, const HostFindData& source);
  const std::u16string& name() const { return name_; }

  ObjectId& id(FileSetType type) {
    keyed_ &= ~MaskOf(type);
    return ids_[type];
  }
  const ObjectId& id(FileSetType type) const { return ids_[type]; }
  // FileSet::KeyOf(id(type)), where PrepareFromSource made it.
  std::optional<uint32_t> key(FileSetType type) const {
    return Has(keyed_, MaskOf(type)) ? std::optional(keys_[type]) : std::nullopt;
  }

  // Makes the identifiers that the rules of `parent`'s file sets in `mask` give the name, whether taken or not.
  ResultCode MakeIds(const VolDirEntry& parent, FileSetMask mask, EntryKind kind);
  // SetFromSource and MakeIds at once, for the next MakeIds of the same arguments to find done. Neither reads nor
  // changes the tree, so another thread may add meanwhile. Reports nothing: false leaves it all to the calls
  // themselves.
  bool PrepareFromSource(const HostPath& path, const HostFindData& source, const VolDirEntry& parent, FileSetMask mask,
                         EntryKind kind);
  // Makes identifiers that no child of `parent` has. The first is treated as `first` says; the others may get a suffix.
  ResultCode MakeUniqueIds(const VolDirEntry& parent, FileSetMask mask, EntryKind kind, Strictness first);
  // Numbers the identifiers in `conflicts`, which MakeIds made and ResolveIds found taken, without making and looking
  // them up again.
  ResultCode RenumberConflicts(const VolDirEntry& parent, FileSetMask conflicts, EntryKind kind);

  // Tells the host when `result` says that the rules refuse the name, naming `source` or, if that is empty, the object.
  ResultCode ReportNameError(ResultCode result, const HostPath& source) const;

  // Who carries the identifiers in a directory.
  struct Holders {
    VolDirEntry* namesake = nullptr;  // the object of this name
    bool exact = false;               // whose identifier is exactly the one made, not one that differs in case
    // Where an identifier belongs to an object that a better file set knows under another name.
    FileSetMask conflicts = FileSetMask::None;
  };
  // The entries of `ignored` do not count, nor, with `exactOnly`, identifiers that differ in case alone.
  ResultCode ResolveIds(const VolDirEntry& parent, FileSetMask mask, Holders& holders,
                        const VolDirEntry* ignored = nullptr, bool exactOnly = false) const;

 private:
  std::u16string_view NameFor(const FileSet& fileSet) const;
  // Notes which file set refused the name, for ReportNameError.
  ResultCode NoteRefusal(ResultCode result, const FileSet& fileSet);

  std::u16string name_;
  std::u16string alternateName_;  // the host's short name, if any
  PerFileSet<ObjectId> ids_;
  // What PrepareFromSource made the identifiers for.
  struct Prepared {
    const VolDirEntry* parent;
    FileSetMask mask;
    EntryKind kind;
  };
  std::optional<Prepared> prepared_;
  PerFileSet<uint32_t> keys_;
  FileSetMask keyed_ = FileSetMask::None;
  // FileSet::PrepareNumbering of the name, for the file sets that may number it, and for what.
  PerFileSet<std::unique_ptr<NumberedIds>> numbering_;
  std::optional<Prepared> numberedFor_;
  // The file set whose identifier failed last, and whether its rules refuse every name that they would change.
  FileSetType refusedBy_ = FileSetType::Iso9660;
  bool refusedUnchanged_ = false;
};

}  // namespace ko
