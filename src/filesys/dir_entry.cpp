/*
 * Keeps an entry's identifier, lookup key and ties to its directory in step. The identifier lies
 * in a variable record of the file set, and the entry holds just its position and length; names
 * and paths are made from it on demand. A change of identifier also moves the entry within its
 * directory's index, so it must go through SetObjectId.
 */
#include "filesys/dir_entry.h"

#include <vector>

#include "engine/zone_data.h"
#include "filesys/directory.h"
#include "runtime/names.h"

namespace ko {

DirEntry::~DirEntry() {
  // The root is its own parent but not among its own children, so there is nothing to unlink. For
  // the others UnlinkChild may rely on kind_, but not on virtual calls, since the derived part is
  // already gone.
  if (parent_ && !IsRoot()) parent_->UnlinkChild(*this);
  if (idLength_ != 0) Ignore(fileSet().names_.FreeVariableRecord(idPosition_, idLength_));
  if (object_) object_->Detach(*this);
}

bool DirEntry::IsRoot() const { return parent_ && &parent_->entry() == this; }

ResultCode DirEntry::GetObjectId(ObjectId& id) const {
  id.Resize(idLength_);
  return id.empty() ? ResultCode::Ok : fileSet().names_.ReadVariableRecord(idPosition_, id);
}

// Always into a new record, so that a failure leaves the old identifier whole; the old one is given back after.
ResultCode DirEntry::SetObjectId(const ObjectId& id, std::optional<uint32_t> key) {
  uint32_t position = 0;
  KO_TRY(fileSet().names_.AllocVariableRecord(static_cast<uint32_t>(id.size()), position));
  if (const ResultCode written = fileSet().names_.WriteVariableRecord(position, id); Failed(written)) {
    Ignore(fileSet().names_.FreeVariableRecord(position, static_cast<uint32_t>(id.size())));
    return written;
  }
  if (idLength_ != 0) Ignore(fileSet().names_.FreeVariableRecord(idPosition_, idLength_));
  idPosition_ = position;
  idLength_ = static_cast<uint8_t>(id.size());
  // The root is in no index, not even that of the directory it names as its parent.
  if (!IsRoot()) SetNameKey(id, key);
  return ResultCode::Ok;
}

void DirEntry::SetNameKey(std::span<const uint8_t> id, std::optional<uint32_t> known) {
  const uint32_t key = known ? *known : fileSet().NameKeyOf(id);
  if (parent_) {
    // The entry leaves the index while it still carries the old key. The remembered numbers go
    // too, as the old identifier may have been part of a numbered run.
    parent_->index_.Remove(*this);
    parent_->ForgetNumbers();
  }
  nameKey_ = key;
  if (parent_) {
    parent_->index_.Insert(*this);
    parent_->sorted_ = false;
  }
}

ResultCode DirEntry::SetObjectName(std::u16string_view name, Strictness strictness) {
  ObjectId id;
  KO_TRY(fileSet().MakeObjectId(kind_, name, strictness, id));
  return SetObjectId(id);
}

ResultCode DirEntry::GetName(EntryName& name) const {
  ObjectId id;
  KO_TRY(GetObjectId(id));
  name = fileSet().GetStringFromId(id);
  return ResultCode::Ok;
}

std::u16string DirEntry::GetPathName() const {
  constexpr std::u16string_view kEllipsis = u"...";

  std::vector<const DirEntry*> upwards;
  for (const DirEntry* step = this; step && !step->IsRoot(); step = step->parent_ ? &step->parent_->entry() : nullptr) {
    upwards.push_back(step);
  }
  std::u16string path;
  for (; !upwards.empty(); upwards.pop_back()) {
    EntryName name;
    if (Failed(upwards.back()->GetName(name))) name = EntryName(std::u16string_view(u"?"));
    path += kVolumeSeparator;
    // A name that does not fit is left out whole, and the cut makes room for the dots, so the
    // result stays within the limit.
    if (path.size() + name.size() > kMaxVolumePathLength) {
      return path.substr(0, kMaxVolumePathLength - kEllipsis.size()).append(kEllipsis);
    }
    path += name.view();
  }
  return path;
}

ResultCode DirEntry::GetObjectInfo(koObjectInfo& info, HostPath* sourcePath) const {
  const KoFileTime time = ToKoFileTime(fileSet().fileTime());
  info = {.StructLength = sizeof(koObjectInfo),
          .Attributes = Raw(attributes_) | (IsDirectory() ? KO_OBJECT_DIRECTORY : 0),
          .CreationTime = time,
          .LastAccessTime = time,
          .LastWriteTime = time,
          .StartSector = KO_NO_SECTOR};
  if (const FsVolumeZoneData* data = dataItem()) {
    if (data->Has(ZoneDataFlags::Recorded)) info.Attributes |= KO_OBJECT_RECORDED;
    if (data->zone()) info.StartSector = data->GetBlockAddress();
    // Outside a zone there is no block address, and the item's plain size has to do.
    info.Size = data->zone() ? data->GetDataSize() : data->size();
  }
  return object_ ? object_->CompleteObjectInfo(fileSet().fileTimeMode(), info, sourcePath) : ResultCode::Ok;
}

}  // namespace ko
