// The children of a directory entry and the operations on them, alike for every file system. IsoDirectory and
// UdfDirectory derive from their kind of entry first and from this class last.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/list.h"
#include "base/result.h"
#include "filesys/dir_entry.h"
#include "filesys/find_context.h"
#include "filesys/name_index.h"

namespace ko {

class FsVolumeZone;

enum class MoveMode : uint8_t { CheckOnly, Move };

class Directory {
 public:
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  DirEntry& entry() const { return entry_; }
  // 0 for the root.
  uint32_t level() const;
  // In the order of enumeration and recording; a new child comes last.
  EntryList& children() { return children_; }
  const EntryList& children() const { return children_; }
  size_t subdirectoryCount() const { return subdirectoryCount_; }
  bool IsEmpty() const { return children_.empty(); }
  // True for `other` itself and for everything below it.
  bool IsWithin(const Directory& other) const;

  // The identifier that FileSet::MakeObjectId gives, when no child has it. Otherwise one with a numeric suffix where
  // rules and strictness allow that, else ObjectExists.
  ResultCode MakeUniqueObjectId(EntryKind kind, std::u16string_view name, Strictness strictness, ObjectId& id);
  // The same for an `id` that FileSet::MakeObjectId gave `name` leniently and that a child is known to have.
  // `numbered`, where not null, is what FileSet::PrepareNumbering gave `name` before.
  ResultCode RenumberTakenId(EntryKind kind, std::u16string_view name, ObjectId& id,
                             const NumberedIds* numbered = nullptr);

  // An entry of this directory's file system that is not in the tree yet. `key` is FileSet::KeyOf(id), where known.
  ResultCode CreateEntry(EntryKind kind, const ObjectId& id, std::unique_ptr<DirEntry>& created,
                         std::optional<uint32_t> key = std::nullopt);
  // Makes room in the index for `count` more children, as many as are about to be added.
  void ReserveChildren(size_t count) { index_.Reserve(count); }
  // Those children are in. What spared look-ups for the next of them goes, which a volume of many directories would
  // otherwise keep for each; the numbers that later names of a stem go on from stay.
  void EndAddingChildren() { lastNumbered_.reset(); }
  // Checks path length and depth, but not whether the identifier is taken. On success the directory deletes `added`
  // unless somebody else does so first.
  ResultCode AddEntry(DirEntry& added);
  ResultCode AddEntry(std::unique_ptr<DirEntry> added);
  // Makes `moved` the last child under a new identifier. A directory cannot move into its own subtree.
  ResultCode MoveEntry(DirEntry& moved, const ObjectId& id, MoveMode mode);
  // Changes the order of the children; `child` comes first when `predecessor` is null.
  void PlaceAfter(DirEntry& child, DirEntry* predecessor);
  void DeleteChildren();

  // Prepares a look-up of `id` and its insertion; see NameIndex::Prefetch.
  void Prefetch(const ObjectId& id) const { index_.Prefetch(entry_.fileSet().NameKeyOf(id)); }
  void Prefetch(uint32_t key) const { index_.Prefetch(key); }
  // The look-ups know "." and "..". They answer ObjectNotFound, with `found` null, when there is no such entry. Of
  // children whose names differ only in case, as a foreign disc may hold them, the one of exactly that name comes
  // first, and `exact`, where given, tells whether it was found.
  ResultCode FindEntry(const ObjectId& id, DirEntry*& found, bool* exact = nullptr);
  // The same where FileSet::KeyOf(id) is known: a name mostly needs no folding then.
  ResultCode FindEntry(const ObjectId& id, uint32_t key, DirEntry*& found, bool* exact = nullptr);
  ResultCode FindEntryByName(std::u16string_view name, DirEntry*& found, bool* exact = nullptr);
  // Also finds an entry by the name from which its hashed identifier was made.
  ResultCode FindChild(std::u16string_view name, DirEntry*& found, bool* exact = nullptr);
  // Exact when every step is.
  ResultCode ResolvePath(std::u16string_view path, DirEntry*& found, bool* exact = nullptr);
  // The file of the whole tree that is fixed at `offset` in `zone` and has the size and, to the second, the write time
  // of `info`. Of several, this directory's own come first, then those below it, then those of its parent likewise.
  ResultCode FindEntryByOffset(const koObjectInfo& info, const FsVolumeZone& zone, uint64_t offset, DirEntry*& found);

  // Calls `visit(DirEntry&) -> ResultCode` for everything below this directory, a directory before its contents.
  template <class Visitor>
  ResultCode ForEachDescendant(Visitor&& visit) {
    for (DirEntry& child : children_) {
      KO_TRY(visit(child));
      if (child.IsDirectory()) KO_TRY(child.AsDirectory()->ForEachDescendant(visit));
    }
    return ResultCode::Ok;
  }

 protected:
  explicit Directory(DirEntry& entry) : entry_(entry) {}
  ~Directory();

  virtual std::unique_ptr<DirEntry> NewEntry(EntryKind kind) = 0;

  void BecomeRoot() { entry_.parent_ = this; }

  // For a file system that sorts its directories: holds from MarkSorted until a child is added or renamed.
  bool sorted() const { return sorted_; }
  void MarkSorted() { sorted_ = true; }

 private:
  friend class DirEntry;
  friend class FileSet;
  friend class KoFindContext;

  ResultCode CheckLimits(const DirEntry& newcomer, size_t idLength) const;
  uint64_t PathLength() const;
  // The stem that was numbered last. The next name of that stem, mostly the very next name, learns from it whether the
  // numbers around its own are taken by looking up the keys alone.
  struct LastNumbered {
    EntryKind kind;
    uint64_t stem;
    ObjectId taken;  // what the names of the stem are before they are numbered
    uint32_t number;
    ObjectId given;  // the identifier with `number`
    uint32_t givenKey;
    uint32_t highest = 0;  // the highest number of a length, free when it was looked up, and its key
    uint32_t highestKey = 0;
  };

  ResultCode MakeNumberedId(EntryKind kind, std::u16string_view name, const NumberedIds* numbered, ObjectId& id);
  ResultCode ProbeNumber(const NumberedIds& ids, uint32_t number, ObjectId& id, bool& taken);
  ResultCode ContinuesRun(const NumberedIds& ids, uint32_t number, ObjectId& id, bool& continues);
  ResultCode BisectNumbers(const NumberedIds& ids, ObjectId& id, uint32_t& number);
  // True where a child has exactly `id`, whose key is `key`; false says nothing.
  bool HoldsExactly(const ObjectId& id, uint32_t key) const;
  // A child left or changed its identifier, and may have freed a number.
  void ForgetNumbers() {
    nextNumbers_.reset();
    lastNumbered_.reset();
  }
  // `spelled` is the name as it stands, `folded` its folded form.
  ResultCode FindFolded(std::u16string_view spelled, const EntryName& folded, uint32_t key, DirEntry*& found,
                        bool* exact);
  ResultCode IsTaken(const ObjectId& id, bool& taken);
  void LinkChild(DirEntry& child);
  void UnlinkChild(DirEntry& child);
  void StepFindsOver(const DirEntry& child);
  void ResetFinds();

  DirEntry& entry_;
  EntryList children_;
  List<KoFindContext> finds_;
  NameIndex index_;
  // For each stem that has been numbered, by the wide key of its kind and folded identifier: the number after the
  // last one given. Most numbered names then cost a few probes instead of a bisection.
  std::unique_ptr<std::unordered_map<uint64_t, uint32_t>> nextNumbers_;
  std::unique_ptr<LastNumbered> lastNumbered_;
  uint32_t subdirectoryCount_ = 0;
  bool sorted_ = true;
};

}  // namespace ko
