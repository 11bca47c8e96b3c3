/*
 * Keeps the entries that one object has in the trees of several file systems in step, and joins
 * them to the contents they share. Entry and record point at each other, so attaching, detaching
 * and deleting must change both sides. Attributes and the pinned mark lie in the entries
 * themselves and are written to all of them. A file's container has to be attached before its
 * entries, because AttachEntry() links a UDF entry only when the container is there.
 */
#include "volume/vol_dir_entry.h"

#include <utility>

#include "engine/zone.h"
#include "filesys/directory.h"
#include "filesys/udf/udf_directory.h"
#include "runtime/report.h"
#include "volume/data_container.h"

namespace ko {
namespace {

// The entries keep the others themselves.
constexpr uint32_t kAttributesOfSource =
    KO_OBJECT_SYSTEM | KO_OBJECT_DIRECTORY | KO_OBJECT_ARCHIVE | KO_OBJECT_OFFLINE | KO_OBJECT_RECORDED;

}  // namespace

VolDirEntry::VolDirEntry() = default;

// The entries go first: the container is a member and is destroyed only after this body has run.
VolDirEntry::~VolDirEntry() { DeleteEntries(FileSetMask::All); }

ResultCode VolDirEntry::Of(const DirEntry& entry, VolDirEntry*& object) {
  object = static_cast<VolDirEntry*>(entry.object());
  return object ? ResultCode::Ok : ResultCode::NotADirectory;
}

ResultCode VolDirEntry::CheckFileSets(FileSetMask required) const {
  if (HasAll(fileSets(), required)) return ResultCode::Ok;
  return ReportBadRequest("Required destination file system not present");
}

Directory* VolDirEntry::directory(FileSetType type) const {
  return entries_[type] ? entries_[type]->AsDirectory() : nullptr;
}

ResultCode VolDirEntry::GetParent(VolDirEntry*& parent) const { return Of(leadingEntry().parent()->entry(), parent); }

ResultCode VolDirEntry::AttachEntry(DirEntry& entry) {
  const FileSetType type = entry.fileSet().type();
  if (entries_[type]) return ReportInternalError("Illegal directory entry in VolDirEntry::AttachEntry()");
  if (auto* previous = static_cast<VolDirEntry*>(entry.object())) previous->DetachEntry(type);
  if (container_) KO_TRY(LinkToContainer(entry));

  const bool hasEntries = fileSets() != FileSetMask::None;
  // Read before the new entry is stored, since that one might become the leading entry and hide
  // what the object had so far.
  const EntryAttributes present = hasEntries ? leadingEntry().attributes() : EntryAttributes::None;
  const bool pinned = hasEntries && leadingEntry().IsPinned();
  entries_[type] = &entry;
  entry.SetObject(this);
  // The union goes to all entries: a hidden entry joining a read-only one leaves both hidden and
  // read-only.
  SetAttributes(Raw(present | entry.attributes()));
  if (pinned) Pin();
  return ResultCode::Ok;
}

// Every entry finds the container through its object; a UDF entry's File Entry enters its zone.
ResultCode VolDirEntry::LinkToContainer(DirEntry& entry) {
  return entry.fileSet().type() == FileSetType::Udf ? UdfDirEntry::From(entry).LinkContents() : ResultCode::Ok;
}

void VolDirEntry::DetachEntry(FileSetType type) {
  DirEntry* entry = entries_[type];
  if (!entry) return;
  // Done while the entry still points to this record, through which it finds the container.
  if (container_ && type == FileSetType::Udf) UdfDirEntry::From(*entry).UnlinkContents();
  entry->SetObject(nullptr);
  Forget(type);
}

void VolDirEntry::DeleteEntries(FileSetMask mask) {
  for (const FileSetType type : TypesIn(mask & fileSets())) {
    // Cut before the delete, so that the dying entry no longer knows this record. A call of
    // Detach() for the last entry would delete the record in the middle of the loop.
    entries_[type]->SetObject(nullptr);
    delete entries_[type];
    Forget(type);
  }
}

void VolDirEntry::Detach(DirEntry& entry) {
  Forget(entry.fileSet().type());
  // The record must have come from new, and nothing may touch it after this call if the entry was
  // its last.
  if (fileSets() == FileSetMask::None) delete this;
}

void VolDirEntry::Forget(FileSetType type) { entries_[type] = nullptr; }

FsVolumeZoneData* VolDirEntry::contents() const { return container_.get(); }

ResultCode VolDirEntry::AttachContainer(std::unique_ptr<DataContainer> container, FsVolumeZone& zone) {
  // If the zone refuses the container, it is destroyed with the parameter and the record stays
  // without contents.
  if (!container->zone()) KO_TRY(zone.AddData(*container));
  container_ = std::move(container);
  return ResultCode::Ok;
}

void VolDirEntry::Pin() {
  for (const FileSetType type : TypesIn(fileSets())) entries_[type]->Pin();
}

void VolDirEntry::SetAttributes(uint32_t attributes) {
  const auto kept = static_cast<EntryAttributes>(attributes & (KO_OBJECT_READ_ONLY | KO_OBJECT_HIDDEN));
  for (const FileSetType type : TypesIn(fileSets())) entries_[type]->SetAttributes(kept);
}

ResultCode VolDirEntry::CompleteObjectInfo(FileTimeMode mode, koObjectInfo& info, HostPath* sourcePath) const {
  // Directories and other objects without contents keep what the caller filled in, and sourcePath
  // is not touched.
  if (!container_) return ResultCode::Ok;
  koObjectInfo source{};
  KO_TRY(container_->GetInfo(source, sourcePath));

  // Bits are only added. Read-only and hidden are left out of the mask, so a source that is
  // read-only and archive adds archive alone, and the entries decide the rest.
  info.Attributes |= source.Attributes & kAttributesOfSource;
  if (IsOneOf(mode, FileTimeMode::SourceWriteTime, FileTimeMode::SourceTimes))
    info.LastWriteTime = source.LastWriteTime;
  if (mode == FileTimeMode::SourceTimes) {
    info.CreationTime = source.CreationTime;
    info.LastAccessTime = source.LastAccessTime;
  }
  return ResultCode::Ok;
}

}  // namespace ko
