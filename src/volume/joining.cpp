// Making one object of the records that the separate trees of an imported session have produced for it.
#include <algorithm>

#include "filesys/directory.h"
#include "volume/ko_volume.h"

namespace ko {
namespace {

// Moves the entries of `from` to `to`, and deletes it.
ResultCode Merge(VolDirEntry& from, VolDirEntry& to) {
  for (const FileSetType type : TypesIn(from.fileSets())) KO_TRY(to.AttachEntry(*from.entry(type)));
  KoVolume::VolFsDeleteObject(from);
  return ResultCode::Ok;
}

// A file with contents is known by its place instead.
bool IsKnownByName(const DirEntry& entry) {
  return entry.IsDirectory() || !entry.dataItem() || entry.dataItem()->size() == 0;
}

// ECMA-119 10.1
std::u16string CutToLevel1(std::u16string_view name) {
  constexpr size_t kStemLength = 8;
  constexpr size_t kDotAndExtensionLength = 4;
  const size_t dot = std::min(name.rfind(u'.'), name.size());
  std::u16string cut(name.substr(0, std::min(dot, kStemLength)));
  cut += name.substr(dot, kDotAndExtensionLength);
  std::ranges::replace_if(
      cut, [](char16_t unit) { return IsOneOf(unit, u' ', u'-'); }, u'_');
  return cut;
}

// What writers of ISO 9660 at level 2 and above commonly make of a name that fits: each character that is not a
// d-character (ECMA-119 7.4.1) becomes "_", and the last dot of a file name separates its extension.
std::u16string MapToDCharacters(std::u16string_view name, EntryKind kind) {
  const size_t dot = kind == EntryKind::File ? name.rfind(u'.') : name.npos;
  std::u16string mapped(name);
  for (size_t at = 0; at < mapped.size(); ++at) {
    const char16_t unit = mapped[at];
    const bool letterOrDigit =
        (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9');
    if (!letterOrDigit && at != dot) mapped[at] = u'_';
  }
  MakeUpperCase(mapped);
  return mapped;
}

// The entry of that name or, failing that, of what the name becomes under the directory's rules or those of old, or
// under the common mapping to d-characters.
ResultCode FindNamesake(Directory& directory, const DirEntry& entry, DirEntry*& found) {
  EntryName name;
  KO_TRY(entry.GetName(name));
  ResultCode result = directory.FindEntryByName(name.view(), found);
  const auto tryAs = [&](std::u16string_view text) {
    ObjectId id;
    if (Failed(directory.entry().fileSet().MakeObjectId(entry.kind(), text, Strictness::Lenient, id))) return;
    result = directory.FindEntry(id, found);
  };
  if (result == ResultCode::ObjectNotFound) tryAs(name.view());
  if (result == ResultCode::ObjectNotFound && directory.entry().fileSet().type() == FileSetType::Iso9660) {
    tryAs(CutToLevel1(name.view()));
    if (result == ResultCode::ObjectNotFound) {
      result = directory.FindEntryByName(MapToDCharacters(name.view(), entry.kind()), found);
    }
  }
  return result == ResultCode::ObjectNotFound ? ResultCode::Ok : result;
}

// Gives `child` its namesake in `directory`, unless that has a partner already.
ResultCode TakeNamesake(Directory& directory, VolDirEntry& child) {
  DirEntry* entry = nullptr;
  KO_TRY(FindNamesake(directory, child.leadingEntry(), entry));
  if (!entry || entry->kind() != child.leadingEntry().kind() || !IsKnownByName(*entry)) return ResultCode::Ok;

  VolDirEntry* namesake = nullptr;
  KO_TRY(VolDirEntry::Of(*entry, namesake));
  if (Has(namesake->fileSets(), child.fileSets()) || entry->parent() != &directory) return ResultCode::Ok;
  return Merge(*namesake, child);
}

}  // namespace

ResultCode KoVolume::VolFsJoinObjects(VolDirEntry*& object, VolDirEntry& other) {
  if (object == &other) return ResultCode::Ok;
  VolDirEntry* parent = nullptr;
  VolDirEntry* otherParent = nullptr;
  KO_TRY(object->GetParent(parent));
  KO_TRY(other.GetParent(otherParent));
  if (object->IsRootDirectory() || other.IsRootDirectory()) return ResultCode::BadRequest;
  if (object->IsDirectory() != other.IsDirectory() || Has(object->fileSets(), other.fileSets())) {
    return ResultCode::BadRequest;
  }

  KO_TRY(VolFsJoinObjects(parent, *otherParent));
  if (!HasAll(parent->fileSets(), object->fileSets() | other.fileSets())) return ResultCode::BadRequest;
  KO_TRY(Merge(*object, other));
  object = &other;
  return ResultCode::Ok;
}

ResultCode KoVolume::VolFsJoinByName(VolDirEntry& directory, FileSetType leading) {
  if (!directory.directory(leading)) return ResultCode::BadRequest;
  for (DirEntry& entry : directory.directory(leading)->children()) {
    if (!IsKnownByName(entry)) continue;
    VolDirEntry* child = nullptr;
    KO_TRY(VolDirEntry::Of(entry, child));
    for (const FileSetType type : TypesIn(directory.fileSets() & FileSetMask::IsoSide)) {
      if (!child->entry(type)) KO_TRY(TakeNamesake(*directory.directory(type), *child));
    }
    if (entry.IsDirectory()) KO_TRY(VolFsJoinByName(*child, leading));
  }
  return ResultCode::Ok;
}

// Joins `directory` with whatever has the identifiers of `name` in the ISO 9660 and Joliet trees where it has no entry.
ResultCode KoVolume::JoinNamesakes(VolFsName& name, const VolDirEntry& parent, VolDirEntry*& directory) const {
  KO_TRY(name.MakeIds(parent, fileSetMask(), EntryKind::Directory));
  for (const FileSetType type : TypesIn(parent.fileSets() & FileSetMask::IsoSide)) {
    if (directory->entry(type)) continue;
    VolFsName::Holders holders;
    KO_TRY(name.ResolveIds(parent, MaskOf(type), holders));
    if (holders.namesake) KO_TRY(VolFsJoinObjects(directory, *holders.namesake));
  }
  return ResultCode::Ok;
}

}  // namespace ko
