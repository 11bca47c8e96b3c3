// Deleting, renaming, describing and listing the objects of a volume.
#include "base/scope_exit.h"
#include "filesys/directory.h"
#include "runtime/names.h"
#include "runtime/report.h"
#include "volume/ko_volume.h"

namespace ko {
namespace {

// The identifiers under which `object` can stand in `parent`. Its own present ones are no obstacle.
ResultCode MakeIdsForMove(VolFsName& name, const VolDirEntry& object, const VolDirEntry& parent, FileSetMask mask) {
  const EntryKind kind = object.leadingEntry().kind();
  KO_TRY(name.ReportNameError(name.MakeIds(parent, mask, kind), {}));
  VolFsName::Holders holders;
  KO_TRY(name.ResolveIds(parent, mask, holders, &object));
  if (holders.namesake) return ResultCode::ObjectExists;
  return name.MakeUniqueIds(parent, holders.conflicts, kind, Strictness::Lenient);
}

// In all trees of `mask`, or in none.
ResultCode MoveObject(const VolDirEntry& object, const VolDirEntry& from, const VolDirEntry& to, FileSetMask mask,
                      const VolFsName& name) {
  PerFileSet<ObjectId> oldIds;
  for (const FileSetType type : TypesIn(mask)) {
    KO_TRY(to.directory(type)->MoveEntry(*object.entry(type), name.id(type), MoveMode::CheckOnly));
    KO_TRY(object.entry(type)->GetObjectId(oldIds[type]));
  }

  FileSetMask moved = FileSetMask::None;
  ScopeExit moveBack([&] {
    for (const FileSetType type : TypesIn(moved)) {
      Ignore(from.directory(type)->MoveEntry(*object.entry(type), oldIds[type], MoveMode::Move));
    }
  });
  for (const FileSetType type : TypesIn(mask)) {
    KO_TRY(to.directory(type)->MoveEntry(*object.entry(type), name.id(type), MoveMode::Move));
    moved |= MaskOf(type);
  }
  moveBack.Dismiss();
  return ResultCode::Ok;
}

// A video format owns its files and points to them, so they cannot go with their directory.
ResultCode CheckNoFormatFilesBelow(const VolDirEntry& object) {
  for (const FileSetType type : TypesIn(object.IsDirectory() ? object.fileSets() : FileSetMask::None)) {
    KO_TRY(object.directory(type)->ForEachDescendant([](const DirEntry& entry) -> ResultCode {
      return entry.object() ? ResultCode::Ok
                            : ReportBadRequest("Directory holds files that belong to the volume's format");
    }));
  }
  return ResultCode::Ok;
}

}  // namespace

ResultCode KoVolume::DeleteFileDir(std::u16string_view path, ObjectKind kind) {
  KO_TRY(CheckTreeIsEditable());
  VolDirEntry* object = nullptr;
  // Nothing to delete is no failure, unless the host wrote its path with the wrong separator.
  const ResultCode result = LookUpObjectOfKind(path, kind, object);
  if (result == ResultCode::ObjectNotFound) return RefuseSlash(path);
  KO_TRY(result);
  if (object->IsPinned()) return ResultCode::BadRequest;
  KO_TRY(CheckNoFormatFilesBelow(*object));
  VolFsDeleteObject(*object);
  return ResultCode::Ok;
}

ResultCode KoVolume::RenameFileDir(std::u16string_view oldPath, std::u16string_view newPath, ObjectKind kind) {
  KO_TRY(CheckTreeIsEditable());
  VolDirEntry* object = nullptr;
  KO_TRY(FindObjectOfKind(oldPath, kind, object));
  if (object->IsPinned()) return ResultCode::BadRequest;
  VolDirEntry* oldParent = nullptr;
  KO_TRY(object->GetParent(oldParent));

  std::u16string normalized;
  std::u16string_view newDirectory;
  std::u16string_view newName;
  KO_TRY(NormalizePath(newPath, normalized));
  KO_TRY(SplitPathName(normalized, newDirectory, newName));
  if (HoldsSlash(newName)) return RefuseSlash(newPath);
  VolFsName name;
  KO_TRY(name.SetName(newName));
  VolDirEntry* newParent = nullptr;
  KO_TRY(FindObjectOfKind(newDirectory, ObjectKind::Directory, newParent));

  // Entries in a tree that lacks the new parent stay as they are.
  const FileSetMask mask = newParent->fileSets() & fileSetMask();
  KO_TRY(MakeIdsForMove(name, *object, *newParent, mask));
  if (!HasAll(object->fileSets() & oldParent->fileSets(), mask)) return ResultCode::NotADirectory;
  return MoveObject(*object, *oldParent, *newParent, mask, name);
}

ResultCode KoVolume::GetObjectInfo(std::u16string_view path, ObjectKind kind, koObjectInfo& info) {
  if (fileSetMask() == FileSetMask::None) return ResultCode::BadRequest;
  VolDirEntry* object = nullptr;
  KO_TRY(FindObjectOfKind(path, kind, object));
  return object->leadingEntry().GetObjectInfo(info);
}

ResultCode KoVolume::FindFirst(std::u16string_view pattern, DirDetail detail, KoFindContext& find) {
  find.Reset();
  if (fileSetMask() == FileSetMask::None) return ResultCode::BadRequest;

  std::u16string normalized;
  std::u16string_view path;
  std::u16string_view name;
  KO_TRY(NormalizePath(pattern, normalized));
  KO_TRY(SplitPathName(normalized, path, name));
  if (HoldsSlash(name)) return RefuseSlash(pattern);
  if (name.size() > kMaxObjectNameLength) return ResultCode::BadIdentifier;

  VolDirEntry* directory = nullptr;
  KO_TRY(FindObjectOfKind(path, ObjectKind::Directory, directory));
  find.FindFirst(*directory->leadingEntry().AsDirectory(), name == u"*" ? std::u16string_view() : name, detail);
  return ResultCode::Ok;
}

}  // namespace ko
