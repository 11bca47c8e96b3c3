/*
 * Derives from one name the identifier that each file system of a directory will use, and finds
 * out who already has them. A name is set first, then MakeIds() makes the identifiers,
 * ResolveIds() looks them up, and RenumberConflicts() or MakeUniqueIds() replaces those that are
 * taken. PrepareFromSource() can do the first two steps ahead and also keeps lookup keys and
 * numberings. These belong to one name, parent and kind, so whatever changes an identifier must
 * drop them.
 */
#include "volume/vol_fs_name.h"

#include <utility>

#include "filesys/directory.h"
#include "runtime/names.h"
#include "runtime/report.h"
#include "volume/vol_dir_entry.h"

namespace ko {

ResultCode VolFsName::SetName(std::u16string_view name) {
  if (name.size() > kMaxObjectNameLength) {
    ReportFileMessage(MsgId::BadName, name);
    return ResultCode::NameTooLong;
  }
  // A name longer than the limit has returned above and left the old one in place. From here on,
  // all that was derived from the old name is void.
  name_ = name;
  alternateName_.clear();
  prepared_.reset();
  numberedFor_.reset();
  keyed_ = FileSetMask::None;
  return ResultCode::Ok;
}

ResultCode VolFsName::SetFromSource(const HostPath& path, const HostFindData& source) {
  name_ = path.Decode(source.name);
  alternateName_ = path.Decode(source.shortName);
  prepared_.reset();
  numberedFor_.reset();
  keyed_ = FileSetMask::None;
  if (!name_.empty()) return ResultCode::Ok;
  ReportInternalError("Got object without name in KoVolume::VolFsGetNameFromFindData()");
  return ResultCode::BadRequest;
}

// The view points into this object and holds only until the name is set again. Without a short
// name, file sets that want one get the long name.
std::u16string_view VolFsName::NameFor(const FileSet& fileSet) const {
  const bool wantsAlternate = Has(fileSet.rules().flags, NameFlags::AlternateName);
  return wantsAlternate && !alternateName_.empty() ? alternateName_ : name_;
}

// As MakeIds, but each name that may be numbered is converted once, for its identifier and its numbering alike.
bool VolFsName::PrepareFromSource(const HostPath& path, const HostFindData& source, const VolDirEntry& parent,
                                  FileSetMask mask, EntryKind kind) {
  name_ = path.Decode(source.name);
  alternateName_ = path.Decode(source.shortName);
  prepared_.reset();
  numberedFor_.reset();
  keyed_ = FileSetMask::None;
  if (name_.empty()) return false;
  // The leading file set never numbers a name: its identifier is the one that the host sees.
  Strictness strictness = Strictness::Strict;
  for (const FileSetType type : TypesIn(mask & parent.fileSets())) {
    const FileSet& fileSet = parent.entry(type)->fileSet();
    const std::u16string_view name = NameFor(fileSet);
    const bool numbers = strictness == Strictness::Lenient && fileSet.rules().mode == ReplacementMode::Replace;
    // Null also clears a numbering left from an earlier name.
    numbering_[type] = numbers ? fileSet.PrepareNumbering(kind, name) : nullptr;
    const Strictness own = std::exchange(strictness, Strictness::Lenient);
    const NumberedIds* const numbered = numbering_[type].get();
    if (Failed(numbered ? fileSet.MakeObjectId(kind, name, own, ids_[type], *numbered)
                        : fileSet.MakeObjectId(kind, name, own, ids_[type]))) {
      // prepared_ is still empty here, so the next MakeIds() does the work again and notes the
      // refusal.
      return false;
    }
    keys_[type] = fileSet.KeyOf(ids_[type]);
    keyed_ |= MaskOf(type);
  }
  // Two marks with different lives: MakeIds() uses up prepared_, while numberedFor_ stays for
  // RenumberConflicts().
  prepared_ = numberedFor_ = Prepared{&parent, mask, kind};
  return true;
}

ResultCode VolFsName::MakeIds(const VolDirEntry& parent, FileSetMask mask, EntryKind kind) {
  // Taken out whether it matches or not, so prepared work serves one call only. On a match the
  // identifiers, keys and numberings stay as they are.
  const std::optional<Prepared> prepared = std::exchange(prepared_, std::nullopt);
  if (prepared && prepared->parent == &parent && prepared->mask == mask && prepared->kind == kind) {
    return ResultCode::Ok;
  }
  keyed_ = FileSetMask::None;
  numberedFor_.reset();
  // Only the first file set in the order of TypesIn() is strict; the exchange below makes all
  // later ones lenient.
  Strictness strictness = Strictness::Strict;
  for (const FileSetType type : TypesIn(mask & parent.fileSets())) {
    const FileSet& fileSet = parent.entry(type)->fileSet();
    KO_TRY(NoteRefusal(
        fileSet.MakeObjectId(kind, NameFor(fileSet), std::exchange(strictness, Strictness::Lenient), ids_[type]),
        fileSet));
  }
  return ResultCode::Ok;
}

ResultCode VolFsName::MakeUniqueIds(const VolDirEntry& parent, FileSetMask mask, EntryKind kind, Strictness first) {
  // The identifiers in the mask are about to change, so their keys no longer fit; those of other
  // file sets remain.
  keyed_ &= ~mask;
  numberedFor_.reset();
  for (const FileSetType type : TypesIn(mask & parent.fileSets())) {
    const FileSet& fileSet = parent.entry(type)->fileSet();
    KO_TRY(NoteRefusal(parent.directory(type)->MakeUniqueObjectId(
                           kind, NameFor(fileSet), std::exchange(first, Strictness::Lenient), ids_[type]),
                       fileSet));
  }
  return ResultCode::Ok;
}

ResultCode VolFsName::RenumberConflicts(const VolDirEntry& parent, FileSetMask conflicts, EntryKind kind) {
  // A numbering fits only the parent and kind it was made for. The mask is checked for each file
  // set below, as the conflicts may reach beyond it.
  const bool numbered = numberedFor_ && numberedFor_->parent == &parent && numberedFor_->kind == kind;
  for (const FileSetType type : TypesIn(conflicts & parent.fileSets())) {
    const std::u16string_view name = NameFor(parent.entry(type)->fileSet());
    keyed_ &= ~MaskOf(type);
    // Null when nothing fitting was prepared, as for the leading file set, whose names are not
    // numbered.
    const NumberedIds* const prepared =
        numbered && Has(numberedFor_->mask, MaskOf(type)) ? numbering_[type].get() : nullptr;
    KO_TRY(parent.directory(type)->RenumberTakenId(kind, name, ids_[type], prepared));
  }
  return ResultCode::Ok;
}

// Passes the result through, so that it can wrap a call inside KO_TRY. A later refusal replaces
// the one noted before.
ResultCode VolFsName::NoteRefusal(ResultCode result, const FileSet& fileSet) {
  if (Failed(result)) {
    refusedBy_ = fileSet.type();
    refusedUnchanged_ = fileSet.rules().mode == ReplacementMode::Refuse;
  }
  return result;
}

ResultCode VolFsName::ReportNameError(ResultCode result, const HostPath& source) const {
  const auto report = [&](MsgId id) { ReportFileMessage(id, source.empty() ? MsgArg(name_) : MsgArg(source)); };
  // Results other than the three tested here print nothing, and the caller gets the result back
  // unchanged in every case.
  if (result == ResultCode::BadIdentifier) {
    std::u16string subject = u"The name \"" + name_ + u"\"";
    if (!source.empty()) subject += u" of \"" + source.ToUtf16() + u"\"";
    const MsgId id = refusedUnchanged_ ? MsgId::NameRefusedUnchanged : MsgId::NameRefused;
    MsgPrint(MsgSeverity::Error, id, {subject, FileSetTitle(refusedBy_)});
  }
  if (result == ResultCode::PathTooLong) report(MsgId::PathTooLong);
  if (result == ResultCode::TooDeep) report(MsgId::TooDeep);
  return result;
}

ResultCode VolFsName::ResolveIds(const VolDirEntry& parent, FileSetMask mask, Holders& holders,
                                 const VolDirEntry* ignored, bool exactOnly) const {
  holders = {};
  FileSetMask better = FileSetMask::None;
  // A round of its own ahead of the lookups, so that the data for all directories can be on its
  // way before the first is searched.
  for (const FileSetType type : TypesIn(mask & parent.fileSets())) {
    if (Has(keyed_, MaskOf(type))) {
      parent.directory(type)->Prefetch(keys_[type]);
    } else {
      parent.directory(type)->Prefetch(ids_[type]);
    }
  }
  for (const FileSetType type : TypesIn(mask & parent.fileSets())) {
    Directory& directory = *parent.directory(type);
    DirEntry* entry = nullptr;
    bool exact = false;
    const ResultCode result = Has(keyed_, MaskOf(type)) ? directory.FindEntry(ids_[type], keys_[type], entry, &exact)
                                                        : directory.FindEntry(ids_[type], entry, &exact);
    // An identifier that nobody has is a normal outcome and leaves entry null.
    if (result != ResultCode::ObjectNotFound) KO_TRY(result);
    if (exactOnly && !exact) entry = nullptr;

    VolDirEntry* holder = nullptr;
    // An entry without a record ends the search with NotADirectory, since there is no object to
    // name as its holder.
    if (entry) KO_TRY(VolDirEntry::Of(*entry, holder));
    if (holder && holder != ignored) {
      // Tells a namesake from a conflict by the file sets already passed. In the first, better is
      // empty, so any holder is the namesake. If the first finds nobody and the second finds an
      // object that is also in the first, that object has another name there, and only the second
      // identifier must change. A holder found in the second alone is the namesake.
      if (!Has(holder->fileSets(), better)) {
        holders.namesake = holder;
        holders.exact = exact;
        // Later file sets are not looked at, but conflicts noted before this point stay in the
        // result.
        break;
      }
      holders.conflicts |= MaskOf(type);
    }
    // Counts a file set as passed whether its identifier was free, held by the ignored object or
    // in conflict.
    better |= MaskOf(type);
  }
  return ResultCode::Ok;
}

}  // namespace ko
