// Finding and making objects in all the trees of a volume at once.
#include <utility>

#include "base/scope_exit.h"
#include "filesys/directory.h"
#include "runtime/names.h"
#include "runtime/report.h"
#include "volume/data_container.h"
#include "volume/ko_volume.h"

namespace ko {
namespace {

// Asks `lookUp(type, entry, exact)` of one file set after the other: the first that finds the name exactly as it
// stands, else the first that finds it at all. A foreign disc may hold names that differ only in case, which a file set
// that compares them without case takes for one.
template <class LookUp>
ResultCode FindInAny(FileSetMask mask, VolDirEntry*& object, LookUp lookUp) {
  object = nullptr;
  DirEntry* first = nullptr;
  for (const FileSetType type : TypesIn(mask)) {
    DirEntry* entry = nullptr;
    bool exact = false;
    const ResultCode result = lookUp(type, entry, exact);
    // A tree without the name does not end the search, but any other failure does.
    if (result == ResultCode::ObjectNotFound) continue;
    KO_TRY(result);
    if (exact) return VolDirEntry::Of(*entry, object);
    // Kept in case no later tree has the exact name. Asked for "README", with "readme" in the
    // first tree and "README" in the second, the search returns the second.
    if (!first) first = entry;
  }
  return first ? VolDirEntry::Of(*first, object) : ResultCode::ObjectNotFound;
}

// Looks for who has the name, and deletes the files that `action` wants replaced. Once the one of exactly that name is
// gone, those whose names differ from it only in case are other files, which stay.
ResultCode ClaimName(const VolFsName& name, const VolDirEntry& parent, FileSetMask mask, AddAction action,
                     VolFsName::Holders& holders) {
  // Each round deletes at most one file and then looks again, since another tree may have a
  // different holder of the name. On success `holders` describes what is left: no namesake, a
  // directory, or a file that `action` does not replace. Callers therefore have to look at the
  // namesake even after Replace.
  bool exactOnly = false;
  for (;;) {
    KO_TRY(name.ResolveIds(parent, mask, holders, nullptr, exactOnly));
    if (!holders.namesake || holders.namesake->IsDirectory() || action != AddAction::Replace) return ResultCode::Ok;
    // Once set it stays set, so that later rounds cannot go back to deleting files whose names
    // differ only in case.
    exactOnly = exactOnly || holders.exact;
    KoVolume::VolFsDeleteObject(*holders.namesake);
  }
}

}  // namespace

ResultCode KoVolume::CheckTreeIsEditable() const {
  return fileSetMask() == FileSetMask::None ? ResultCode::BadRequest : IsLocked();
}

// Keep answers Ok although nothing was made, so whoever adds a file has to look at the pointer as
// well as the result. For the other actions the holder is described in namesake_ before
// ObjectExists is returned.
ResultCode KoVolume::AnswerForTakenName(AddAction action, const VolDirEntry& holder) {
  if (action == AddAction::Keep) return ResultCode::Ok;
  namesake_ = (holder.IsDirectory() ? u"the folder \"" : u"the file \"") + holder.leadingEntry().GetPathName() + u"\"";
  return ResultCode::ObjectExists;
}

bool KoVolume::ContinuesSession() const { return format_ == KO_FORMAT_SESSION_CD || format_ == KO_FORMAT_SESSION; }

ResultCode KoVolume::VolFsFindObject(std::u16string_view path, VolDirEntry*& object) const {
  std::u16string normalized;
  KO_TRY(NormalizePath(path, normalized));
  return FindInAny(fileSetMask(), object, [&](FileSetType type, DirEntry*& entry, bool& exact) {
    return fileSets_[type]->ResolvePath(normalized, entry, &exact);
  });
}

ResultCode KoVolume::VolFsFindDirectory(std::u16string_view path, VolDirEntry*& directory) const {
  KO_TRY(VolFsFindObject(path, directory));
  // A file of that name counts as not found here, unlike in LookUpObjectOfKind, which answers
  // NotADirectory.
  return directory->IsDirectory() ? ResultCode::Ok : ResultCode::ObjectNotFound;
}

ResultCode KoVolume::LookUpObjectOfKind(std::u16string_view path, ObjectKind kind, VolDirEntry*& object) {
  // Comes before the search, which could otherwise miss entries whose making was put off.
  KO_TRY(MakeDeferredEntries());
  KO_TRY(VolFsFindObject(path, object));
  const bool fits = kind == ObjectKind::Any || object->IsDirectory() == (kind == ObjectKind::Directory);
  return fits ? ResultCode::Ok : ResultCode::NotADirectory;
}

bool KoVolume::HoldsSlash(std::u16string_view text) { return text.find(u'/') != text.npos; }

// Called once a path was not found. Ok means only that the path has no slash, so that the caller
// goes on with its own result.
ResultCode KoVolume::RefuseSlash(std::u16string_view path) {
  if (!HoldsSlash(path)) return ResultCode::Ok;
  ReportFileMessage(MsgId::SlashInVolumePath, path);
  return ResultCode::ObjectNotFound;
}

// Unlike a slash in a path that was not found, one in a name does not stop the adding.
void KoVolume::WarnOfSlash(std::u16string_view name) {
  if (HoldsSlash(name)) MsgPrint(MsgSeverity::Warning, MsgId::SlashInName, {name});
}

ResultCode KoVolume::FindObjectOfKind(std::u16string_view path, ObjectKind kind, VolDirEntry*& object) {
  const ResultCode result = LookUpObjectOfKind(path, kind, object);
  // The result code is the same either way; a path with a slash only gets its message on top.
  if (result == ResultCode::ObjectNotFound) KO_TRY(RefuseSlash(path));
  return result;
}

ResultCode KoVolume::FindDestination(std::u16string_view path, VolDirEntry*& folder) {
  const ResultCode result = FindObjectOfKind(path, ObjectKind::Directory, folder);
  // FindObjectOfKind has already reported a path with a slash, so this keeps it to one message.
  if (result == ResultCode::ObjectNotFound && !HoldsSlash(path)) {
    ReportFileMessage(MsgId::NoSuchFolder, path);
  }
  return result;
}

ResultCode KoVolume::VolFsResolveName(const VolDirEntry& directory, std::u16string_view name, VolDirEntry*& object) {
  if (!directory.IsDirectory())
    return ReportInternalError("Expected a directory object in KoVolume::VolFsResolveName()");
  // Only the directory's own file sets are asked, as it has no Directory in the others.
  return FindInAny(directory.fileSets(), object, [&](FileSetType type, DirEntry*& entry, bool& exact) {
    return directory.directory(type)->FindEntryByName(name, entry, &exact);
  });
}

// Works in the root, which the empty path names. A folder that is already there is returned, while
// a file of that name gives ObjectExists, because the action is Fail.
ResultCode KoVolume::VolFsFindOrCreateDirectory(std::u16string_view name, VolDirEntry*& directory) {
  VolDirEntry* root = nullptr;
  KO_TRY(VolFsFindDirectory({}, root));
  VolFsName objectName;
  KO_TRY(objectName.SetName(name));
  return VolFsCreateNewDirObject(objectName, {}, nullptr, *root, AddAction::Fail, directory);
}

ResultCode KoVolume::VolFsCreateEntries(const VolFsName& name, const VolDirEntry& parent, FileSetMask mask,
                                        EntryKind kind, VolDirEntry& object) {
  // Only trees that have the parent and do not yet have the object get an entry. With a mask of A,
  // B and C, a parent in A and B and an object in A, just B is made.
  const FileSetMask missing = mask & parent.fileSets() & ~object.fileSets();
  // Limited to `missing`, so that a failure leaves the entries which the object had before.
  ScopeExit undo([&] { object.DeleteEntries(missing); });
  for (const FileSetType type : TypesIn(missing)) {
    Directory& directory = *parent.directory(type);
    std::unique_ptr<DirEntry> entry;
    KO_TRY(directory.CreateEntry(kind, name.id(type), entry, name.key(type)));
    // Attached before the directory takes it: release() gives up ownership before AddEntry runs,
    // so if that fails, the entry can be reached only through the object, by `undo`.
    KO_TRY(object.AttachEntry(*entry));
    KO_TRY(directory.AddEntry(*entry.release()));
  }
  undo.Dismiss();
  return ResultCode::Ok;
}

// Owns the container from the start: a return before it is attached destroys it, which for a
// recorded file also gives its section back.
ResultCode KoVolume::VolFsCreateNewFileObject(VolFsName& name, const HostPath& source,
                                              std::unique_ptr<DataContainer> container, uint32_t attributes,
                                              const VolDirEntry& parent, AddAction action, VolDirEntry*& created) {
  created = nullptr;
  const FileSetMask mask = fileSetMask();
  // Name and size are checked before ClaimName, which may delete the file to be replaced. A name
  // that cannot be used or a file that is too large thus costs nothing that is already in the
  // tree.
  KO_TRY(name.ReportNameError(name.MakeIds(parent, mask, EntryKind::File), source));
  KO_TRY(CheckFileSize(container->size(), mask, source));

  VolFsName::Holders holders;
  KO_TRY(ClaimName(name, parent, mask, action, holders));
  // With Keep this returns Ok while `created` is still null.
  if (holders.namesake) return AnswerForTakenName(action, *holders.namesake);
  KO_TRY(name.RenumberConflicts(parent, holders.conflicts, EntryKind::File));

  auto object = std::make_unique<VolDirEntry>();
  KO_TRY(object->AttachContainer(std::move(container), *dataZone_));
  KO_TRY(name.ReportNameError(VolFsCreateEntries(name, parent, mask, EntryKind::File, *object), source));
  object->SetAttributes(attributes);
  // Until here every failure destroys the new object; from here on the function no longer owns it.
  created = object.release();
  return ResultCode::Ok;
}

// A folder that exists is joined, not refused, whatever the action: it only gets entries in the
// trees that lack it.
ResultCode KoVolume::VolFsCreateNewDirObject(VolFsName& name, const HostPath& path, const FileInformation* source,
                                             const VolDirEntry& parent, AddAction action, VolDirEntry*& directory) {
  directory = nullptr;
  const FileSetMask mask = fileSetMask();
  KO_TRY(name.ReportNameError(name.MakeIds(parent, mask, EntryKind::Directory), path));

  VolFsName::Holders holders;
  KO_TRY(ClaimName(name, parent, mask, action, holders));
  VolDirEntry* object = holders.namesake;
  // A file can be left here only under an action other than Replace, since ClaimName deletes it
  // under that one.
  if (object && !object->IsDirectory()) return AnswerForTakenName(action, *object);
  // Nothing to make, and the attributes of the folder stay as they are, even with a `source`.
  if (object && HasAll(object->fileSets(), mask)) {
    directory = object;
    return ResultCode::Ok;
  }

  std::unique_ptr<VolDirEntry> fresh;
  if (object) {
    // May point `object` at another directory, so nothing about the old one should be remembered
    // across this call.
    KO_TRY(MakeMissingIds(name, parent, object));
  } else {
    KO_TRY(name.RenumberConflicts(parent, holders.conflicts, EntryKind::Directory));
    fresh = std::make_unique<VolDirEntry>();
    object = fresh.get();
  }
  KO_TRY(name.ReportNameError(VolFsCreateEntries(name, parent, mask, EntryKind::Directory, *object), path));
  if (source) object->SetAttributes(Raw(source->attributes));
  // `fresh` is empty when an existing folder was completed, which was never owned here.
  directory = fresh ? fresh.release() : object;
  return ResultCode::Ok;
}

// For a directory that only some of the trees have. In an imported session the others may well have it too, under a
// record of its own.
ResultCode KoVolume::MakeMissingIds(VolFsName& name, const VolDirEntry& parent, VolDirEntry*& directory) const {
  // Reads the file sets of `directory` anew at each call, because JoinNamesakes may change the
  // pointer between the two.
  const auto makeIds = [&] {
    return name.MakeUniqueIds(parent, fileSetMask() & ~directory->fileSets(), EntryKind::Directory, Strictness::Strict);
  };
  const ResultCode result = makeIds();
  // Only a volume that continues a session tries to join the namesakes, and only when an
  // identifier is taken. The second attempt is the last: its result stands, even if it is
  // ObjectExists again.
  if (result != ResultCode::ObjectExists || !ContinuesSession()) return result;
  KO_TRY(JoinNamesakes(name, parent, directory));
  return makeIds();
}

}  // namespace ko
