/*
 * Holds the children of one directory in a list, for their order, and in an index by name key, for
 * lookups, and finds free identifiers for new ones. A newcomer gets its identifier first, then
 * passes the path and depth limits, and LinkChild ties it in last, after the steps that can fail.
 * Lookups compare the children that share a key, and a name spelled exactly goes before one that
 * matches only after case folding. Linking and unlinking must also keep running finds, remembered
 * numbers and the file set's `places_` in step.
 */
#include "filesys/directory.h"

#include <algorithm>

#include "runtime/names.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kMaxSuffixDigits = 7;
constexpr uint32_t kHighestSuffix = 9'999'999;

// How far the tree reaches below an entry.
struct Reach {
  // Counted in the same unit as idLength(), with separators, from behind the entry's own
  // identifier.
  uint64_t pathLength = 0;
  uint32_t levels = 0;
};

// With one-byte characters, a directory that holds a subdirectory with a 4-byte identifier, and in
// it a file with one of 10, gets 1 + 4 + (1 + 10) = 16 and one level. Files add no level.
Reach ReachBelow(const DirEntry& entry) {
  Reach reach;
  if (!entry.IsDirectory()) return reach;
  for (const DirEntry& child : entry.AsDirectory()->children()) {
    const Reach below = ReachBelow(child);
    reach.pathLength =
        std::max(reach.pathLength, entry.fileSet().characterSize() + child.idLength() + below.pathLength);
    if (child.IsDirectory()) reach.levels = std::max(reach.levels, below.levels + 1);
  }
  return reach;
}

// A suffix shows hexadecimal digits; these spell `number` in decimal.
NameSuffix DecimalSuffix(uint32_t number) {
  NameSuffix suffix;
  // The lowest digit goes into the lowest four bits: 12 gives first 2, then 1 << 4, so 0x12 with
  // two digits. Zero would give no digits at all, which is why numbering starts at 1.
  for (; number != 0; number /= 10) suffix.value |= number % 10 << 4 * suffix.digits++;
  return suffix;
}

ResultCode ReportEmptyId(const FileSet& fileSet, const char* operation) {
  ReportInternalError(Format("Empty object identifier found in %sDirectory::%s()",
                             fileSet.type() == FileSetType::Udf ? "Udf" : "Iso", operation));
  return ResultCode::BadIdentifier;
}

}  // namespace

Directory::~Directory() {
  // Finds go first, so that none is stepped from child to child while the children are deleted.
  ResetFinds();
  DeleteChildren();
  // The entry outlives this part of the directory, and must not refer to it.
  if (entry_.IsRoot()) entry_.parent_ = nullptr;
}

uint32_t Directory::level() const { return entry_.parent_ && !entry_.IsRoot() ? entry_.parent_->level() + 1 : 0; }

// A directory counts as within itself.
bool Directory::IsWithin(const Directory& other) const {
  return this == &other || (entry_.parent_ && !entry_.IsRoot() && entry_.parent_->IsWithin(other));
}

// ---- Identifiers ----

ResultCode Directory::MakeUniqueObjectId(EntryKind kind, std::u16string_view name, Strictness strictness,
                                         ObjectId& id) {
  const FileSet& fileSet = entry_.fileSet();
  KO_TRY(fileSet.MakeObjectId(kind, name, strictness, id));
  bool taken = false;
  KO_TRY(IsTaken(id, taken));
  if (!taken) return ResultCode::Ok;
  // `id` is then left as the identifier that is taken.
  if (strictness == Strictness::Strict) return ResultCode::ObjectExists;
  return RenumberTakenId(kind, name, id);
}

ResultCode Directory::RenumberTakenId(EntryKind kind, std::u16string_view name, ObjectId& id,
                                      const NumberedIds* numbered) {
  if (entry_.fileSet().rules().mode != ReplacementMode::Replace) return ResultCode::ObjectExists;
  return MakeNumberedId(kind, name, numbered, id);
}

// `id` comes in as the identifier that is taken. A stem numbered before goes on from its last number, where that
// continues a run; otherwise, and for a new stem, the numbers are bisected.
ResultCode Directory::MakeNumberedId(EntryKind kind, std::u16string_view name, const NumberedIds* numbered,
                                     ObjectId& id) {
  const FileSet& fileSet = entry_.fileSet();
  LastNumbered* last = lastNumbered_.get();
  // The same taken identifier and kind mean the same stem, which spares folding the name and
  // making its key again.
  if (last && (last->kind != kind || !std::ranges::equal(last->taken, id))) last = nullptr;
  const uint64_t stem =
      last ? last->stem : NameIndex::WideKeyOf(fileSet.GetFoldedName(id).view()) ^ static_cast<uint64_t>(kind);
  if (!nextNumbers_) nextNumbers_ = std::make_unique<std::unordered_map<uint64_t, uint32_t>>();
  // Zero for a new stem. The number is a hint and no promise: whatever is given out has been
  // looked up first, so even two stems with the same key would cost probes but no duplicate.
  uint32_t& next = (*nextNumbers_)[stem];
  if (!last) {
    if (!lastNumbered_) lastNumbered_ = std::make_unique<LastNumbered>();
    last = lastNumbered_.get();
    *last = {.kind = kind, .stem = stem, .taken = id, .number = 0};
  }
  // Keeps the numbering made here alive as long as `ids` refers to it; one passed in stays with
  // the caller.
  std::unique_ptr<NumberedIds> own;
  const NumberedIds& ids = numbered ? *numbered : *(own = fileSet.PrepareNumbering(kind, name));
  bool continues = false;
  if (next != 0) KO_TRY(ContinuesRun(ids, next, id, continues));
  // Sets `next` to the number found, and leaves it alone on failure.
  if (!continues) KO_TRY(BisectNumbers(ids, id, next));
  last->number = next;
  last->given = id;
  last->givenKey = fileSet.NameKeyOf(id);
  ++next;
  return ResultCode::Ok;
}

// `id` changes only when the candidate is free, and both callers build on that.
ResultCode Directory::ProbeNumber(const NumberedIds& ids, uint32_t number, ObjectId& id, bool& taken) {
  ObjectId candidate;
  KO_TRY(ids.Make(DecimalSuffix(number), candidate));
  KO_TRY(IsTaken(candidate, taken));
  if (!taken) id = candidate;
  return ResultCode::Ok;
}

// True where the bisection would find `number` too: it is free, the number before it is taken, and the highest number
// of its length is free. The stem numbered last knows the identifiers of the first two, which mostly spares making
// and looking them up.
ResultCode Directory::ContinuesRun(const NumberedIds& ids, uint32_t number, ObjectId& id, bool& continues) {
  // For 12, the numbers 11 and 99 are looked at before 12 itself. For 9 the highest of its length
  // is the number itself, so the last probe covers it.
  continues = false;
  uint32_t highest = 9;
  while (highest < number) highest = highest * 10 + 9;
  if (highest > kHighestSuffix) return ResultCode::Ok;
  LastNumbered& last = *lastNumbered_;
  ObjectId ignored;
  bool taken = false;
  if (number != 1 && !(last.number == number - 1 && HoldsExactly(last.given, last.givenKey))) {
    KO_TRY(ProbeNumber(ids, number - 1, ignored, taken));
    if (!taken) return ResultCode::Ok;
  }
  // No child with the remembered key means that the highest number is still free. A child that has
  // it may be another name, so then the probe decides.
  if (highest != number && !(last.highest == highest && !index_.First(last.highestKey))) {
    KO_TRY(ProbeNumber(ids, highest, ignored, taken));
    if (taken) return ResultCode::Ok;
    last.highest = highest;
    // `ignored` holds the highest identifier here, as the probe found it free.
    last.highestKey = entry_.fileSet().NameKeyOf(ignored);
  }
  KO_TRY(ProbeNumber(ids, number, id, taken));
  continues = !taken;
  return ResultCode::Ok;
}

// Compares the bytes without folding. An identifier that cannot be read counts as not held, which
// costs no more than a probe.
bool Directory::HoldsExactly(const ObjectId& id, uint32_t key) const {
  for (const DirEntry* child = index_.First(key); child; child = NameIndex::Next(*child)) {
    ObjectId held;
    if (!Failed(child->GetObjectId(held)) && std::ranges::equal(held, id)) return true;
  }
  return false;
}

// Bisects the numbers of the shortest length whose highest is free. That finds the lowest free number as long as those
// in use form an unbroken run, and a free one in any case.
ResultCode Directory::BisectNumbers(const NumberedIds& ids, ObjectId& id, uint32_t& number) {
  // With 1 to 4 in use, 9 is free, then 5 is free, 3 and 4 are taken, and 5 is the result. With 1,
  // 2 and 5 in use it comes to 6, although 3 is free.
  bool taken = false;
  for (uint32_t digits = 1, low = 1; digits <= kMaxSuffixDigits; ++digits, low *= 10) {
    uint32_t high = low * 10 - 1;
    KO_TRY(ProbeNumber(ids, high, id, taken));
    // A taken highest number rules out its whole length, so when 9 is taken the search goes on
    // with 10 to 99.
    if (taken) continue;
    // `high` is free throughout, and `id` is the identifier made from it, so both fit together
    // when the loop ends.
    while (low < high) {
      const uint32_t middle = (low + high) / 2;
      KO_TRY(ProbeNumber(ids, middle, id, taken));
      if (taken) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    number = high;
    return ResultCode::Ok;
  }
  return ResultCode::ObjectExists;
}

// A child whose identifier differs only in case takes it as well. Not finding one is the good
// outcome here; other failures are passed on.
ResultCode Directory::IsTaken(const ObjectId& id, bool& taken) {
  DirEntry* found = nullptr;
  const ResultCode result = FindEntry(id, found);
  taken = found != nullptr;
  return result == ResultCode::ObjectNotFound ? ResultCode::Ok : result;
}

// ---- Changing the tree ----

ResultCode Directory::CreateEntry(EntryKind kind, const ObjectId& id, std::unique_ptr<DirEntry>& created,
                                  std::optional<uint32_t> key) {
  // The fresh entry has no parent yet, so its key touches no index. If naming it fails, it is
  // deleted and `created` stays as it was.
  std::unique_ptr<DirEntry> fresh = NewEntry(kind);
  KO_TRY(fresh->SetObjectId(id, key));
  created = std::move(fresh);
  return ResultCode::Ok;
}

// Does not look for a child of the same name; that is up to the caller.
ResultCode Directory::AddEntry(DirEntry& added) {
  if (added.idLength() == 0) return ReportEmptyId(entry_.fileSet(), "AddEntry");
  KO_TRY(CheckLimits(added, added.idLength()));
  index_.Reserve();
  KO_TRY(added.PrepareToJoin(*this));
  LinkChild(added);
  return ResultCode::Ok;
}

ResultCode Directory::AddEntry(std::unique_ptr<DirEntry> added) {
  KO_TRY(AddEntry(*added));
  // The directory owns the entry only now. Had adding it failed, the pointer would still hold it
  // and delete it.
  Ignore(added.release());
  return ResultCode::Ok;
}

// Serves renaming within this directory as well as moving from another. As in AddEntry, the caller
// has to see to it that the identifier is free.
ResultCode Directory::MoveEntry(DirEntry& moved, const ObjectId& id, MoveMode mode) {
  if (id.empty()) return ReportEmptyId(entry_.fileSet(), "MoveEntry");
  KO_TRY(CheckLimits(moved, id.size()));
  if (mode == MoveMode::CheckOnly) return ResultCode::Ok;
  index_.Reserve();
  KO_TRY(moved.PrepareToJoin(*this));
  // While the entry is still in its old directory, this renames it there, in that index; LinkChild
  // then takes it over.
  KO_TRY(moved.SetObjectId(id));
  LinkChild(moved);
  return ResultCode::Ok;
}

ResultCode Directory::CheckLimits(const DirEntry& newcomer, size_t idLength) const {
  // Such a move would close a ring of parents, and the walks up to the root, as in level(), would
  // not end.
  if (newcomer.IsDirectory() && IsWithin(*newcomer.AsDirectory())) {
    return ReportBadRequest("A directory cannot be moved into itself");
  }
  const NameRules& rules = entry_.fileSet().rules();
  const Reach below = ReachBelow(newcomer);
  if (PathLength() + idLength + below.pathLength > rules.maxPathLength) return ResultCode::PathTooLong;
  // The root is level 0. With a maxDepth of 8, a directory at level 6 can take an empty directory
  // (6 + 1 + 0 = 7), but not one with a subdirectory (8).
  if (newcomer.IsDirectory() && level() + 1 + below.levels >= rules.maxDepth) return ResultCode::TooDeep;
  return ResultCode::Ok;
}

// Of all that stands in front of a child's identifier. UDF does not count the separator of a name in the root.
uint64_t Directory::PathLength() const {
  const FileSet& fileSet = entry_.fileSet();
  if (entry_.IsRoot() && fileSet.type() == FileSetType::Udf) return 0;
  // With one-byte characters, a directory in the root with a 4-byte identifier gives 1 + 4 + 1 =
  // 6: the separator in front, the identifier, and the separator behind it.
  uint64_t length = fileSet.characterSize();
  for (const Directory* step = this; step && !step->entry_.IsRoot(); step = step->entry_.parent_) {
    length += step->entry_.idLength() + fileSet.characterSize();
  }
  return length;
}

void Directory::LinkChild(DirEntry& child) {
  if (child.parent_ != this) {
    if (child.parent_) child.parent_->UnlinkChild(child);
    if (child.IsDirectory()) {
      // Finds running inside a directory that changes its place are ended.
      child.AsDirectory()->ResetFinds();
      ++subdirectoryCount_;
    }
    child.parent_ = this;
    index_.Insert(child);
  } else {
    // After a rename in place the index is already right, as SetObjectId saw to it. Finds must
    // leave the child before it goes to the end of the list.
    StepFindsOver(child);
  }
  children_.PushBack(child);
  sorted_ = false;
  entry_.fileSet().places_.NoteAdded(child);
}

// The destructor of an entry comes here too. Finds step on first, while the child still has its
// neighbours in the list.
void Directory::UnlinkChild(DirEntry& child) {
  StepFindsOver(child);
  index_.Remove(child);
  // A freed identifier may leave a gap in a run, so the next numbering has to bisect afresh.
  ForgetNumbers();
  EntryList::Remove(child);
  if (child.IsDirectory()) --subdirectoryCount_;
  child.parent_ = nullptr;
  entry_.fileSet().places_.Discard();
}

// Changes the order and nothing else: index, parent and counts stay.
void Directory::PlaceAfter(DirEntry& child, DirEntry* predecessor) { children_.InsertAfter(predecessor, child); }

void Directory::DeleteChildren() {
  // Emptied in one go, as all children leave. Deleting a child unlinks it through its destructor,
  // which is what brings the loop below to its end.
  index_.Clear();
  ForgetNumbers();
  while (DirEntry* child = children_.Last()) delete child;
}

// A find that stood on the entry would otherwise go with it, and miss the entries in between.
void Directory::StepFindsOver(const DirEntry& child) {
  for (KoFindContext& find : finds_) {
    if (find.current_ == &child) find.Step();
  }
}

void Directory::ResetFinds() {
  while (KoFindContext* find = finds_.First()) find->Reset();
}

// ---- Looking up ----

ResultCode Directory::FindEntry(const ObjectId& id, DirEntry*& found, bool* exact) {
  const EntryName spelled = entry_.fileSet().GetStringFromId(id);
  EntryName folded = spelled;
  entry_.fileSet().FoldCase(folded);
  return FindFolded(spelled.view(), folded, entry_.fileSet().NameKeyOf(id, &folded), found, exact);
}

// Of the children with the key, the one that has `id` as it stands, else the first whose folded identifier is that of
// `id`, as FindFolded finds it. The first needs no folding.
ResultCode Directory::FindEntry(const ObjectId& id, uint32_t key, DirEntry*& found, bool* exact) {
  found = nullptr;
  if (exact) *exact = false;
  const FileSet& fileSet = entry_.fileSet();
  // "." and ".." are not in the index; the other overload resolves them.
  if (fileSet.SpellsDots(id)) return FindEntry(id, found, exact);
  std::optional<EntryName> folded;
  for (DirEntry* child = index_.First(key); child; child = NameIndex::Next(*child)) {
    ObjectId held;
    KO_TRY(child->GetObjectId(held));
    if (std::ranges::equal(held, id)) {
      found = child;
      if (exact) *exact = true;
      return ResultCode::Ok;
    }
    // A folded match is kept, but the walk goes on, since an exact one may still follow.
    if (found) continue;
    if (!folded) folded = fileSet.GetFoldedName(id);
    if (fileSet.GetFoldedName(held).view() == folded->view()) found = child;
  }
  return found ? ResultCode::Ok : ResultCode::ObjectNotFound;
}

ResultCode Directory::FindEntryByName(std::u16string_view name, DirEntry*& found, bool* exact) {
  found = nullptr;
  if (exact) *exact = false;
  // EntryName could not hold it, so no child can have such a name.
  if (name.size() > EntryName::kCapacity) return ResultCode::ObjectNotFound;
  EntryName folded(name);
  entry_.fileSet().FoldCase(folded);
  return FindFolded(name, folded, NameIndex::KeyOf(folded.view()), found, exact);
}

ResultCode Directory::FindFolded(std::u16string_view spelled, const EntryName& folded, uint32_t key, DirEntry*& found,
                                 bool* exact) {
  found = nullptr;
  if (exact) *exact = false;
  if (IsDotName(folded.view())) {
    // ".." in the root gives the root, its own parent; in a directory outside the tree it gives
    // the directory itself.
    found = folded.size() == 2 && entry_.parent_ ? &entry_.parent_->entry_ : &entry_;
    if (exact) *exact = true;
    return ResultCode::Ok;
  }
  const FileSet& fileSet = entry_.fileSet();
  for (DirEntry* child = index_.First(key); child; child = NameIndex::Next(*child)) {
    ObjectId id;
    KO_TRY(child->GetObjectId(id));
    EntryName name = fileSet.GetStringFromId(id);
    if (name.view() == spelled) {
      found = child;
      if (exact) *exact = true;
      return ResultCode::Ok;
    }
    if (found) continue;
    fileSet.FoldCase(name);
    // Different names can share a key, so the key alone does not make a match.
    if (name.view() == folded.view()) found = child;
  }
  return found ? ResultCode::Ok : ResultCode::ObjectNotFound;
}

ResultCode Directory::FindChild(std::u16string_view name, DirEntry*& found, bool* exact) {
  ResultCode result = FindEntryByName(name, found, exact);
  const FileSet& fileSet = entry_.fileSet();
  if (fileSet.rules().mode != ReplacementMode::ReplaceWithHash) return result;
  // Here a child may be stored under an identifier made from its name, which depends on the kind,
  // so both are tried. `exact` stays false for a child found this way.
  for (const EntryKind kind : {EntryKind::Directory, EntryKind::File}) {
    if (result != ResultCode::ObjectNotFound) break;
    ObjectId id;
    if (!Failed(fileSet.MakeObjectId(kind, name, Strictness::Lenient, id))) result = FindEntry(id, found);
  }
  return result;
}

// Starts from this directory even when the path begins with a separator, because an empty name
// stands for the directory reached so far. So an empty path finds this directory, and "a\" finds
// `a` if it is a directory.
ResultCode Directory::ResolvePath(std::u16string_view path, DirEntry*& found, bool* exact) {
  found = nullptr;
  if (exact) *exact = true;
  for (Directory* directory = this; directory;) {
    const size_t end = path.find(kVolumeSeparator);
    const std::u16string_view name = path.substr(0, end);
    DirEntry* step = &directory->entry_;
    bool exactStep = true;
    if (!name.empty()) KO_TRY(directory->FindChild(name, step, &exactStep));
    if (exact) *exact = *exact && exactStep;
    if (end == path.npos) {
      found = step;
      return ResultCode::Ok;
    }
    path.remove_prefix(end + 1);
    // Null for a file, which ends the loop: a path that goes on behind a file is not found.
    directory = step->AsDirectory();
  }
  return ResultCode::ObjectNotFound;
}

// The places belong to the whole file set; LinkChild reports additions to them, and UnlinkChild
// discards them.
ResultCode Directory::FindEntryByOffset(const koObjectInfo& info, const FsVolumeZone& zone, uint64_t offset,
                                        DirEntry*& found) {
  return entry_.fileSet().places_.Find(*this, info, zone, offset, found);
}

}  // namespace ko
