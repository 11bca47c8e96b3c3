#include "filesys/place_index.h"

#include <unordered_map>
#include <vector>

#include "engine/zone_data.h"
#include "filesys/directory.h"

namespace ko {
namespace {

// Any number of empty files can share one place, and which of them a search finds depends on where it starts. So an
// empty file is listed once for each directory above it, as that directory's answer. Other files have no scope.
struct Place {
  const FsVolumeZone* zone;
  uint64_t offset;
  uint64_t size;
  uint64_t writeSecond;
  const Directory* scope;

  bool operator==(const Place&) const = default;
};

struct PlaceHash {
  size_t operator()(const Place& place) const noexcept {
    constexpr uint64_t kOddMultiplier = 0x9E3779B97F4A7C15;
    return (place.offset * kOddMultiplier + place.writeSecond) * kOddMultiplier +
           reinterpret_cast<uintptr_t>(place.scope);
  }
};

Place PlaceOf(const koObjectInfo& info, const FsVolumeZone* zone, uint64_t offset, const Directory* directory) {
  return {zone, offset, info.Size, ToFileTime(info.LastWriteTime) / kTicksPerSecond,
          info.Size == 0 ? directory : nullptr};
}

// False when there is no wider scope.
bool Widen(Place& place) {
  if (!place.scope || place.scope->entry().IsRoot()) return false;
  place.scope = place.scope->entry().parent();
  return true;
}

}  // namespace

struct PlaceIndex::Table {
  // Files come depth first, as an import adds them. A later one then precedes an earlier one only by lying in a
  // directory above it.
  ResultCode Enter(DirEntry& file) {
    const FsVolumeZoneData* data = file.dataItem();
    if (!data || !data->Has(ZoneDataFlags::Fixed)) return ResultCode::Ok;
    koObjectInfo info;
    KO_TRY(file.GetObjectInfo(info));
    Place place = PlaceOf(info, data->zone(), data->offset(), file.parent());
    do {
      DirEntry*& first = files.try_emplace(place, &file).first->second;
      if (first->parent() != file.parent() && first->parent()->IsWithin(*file.parent())) first = &file;
    } while (Widen(place));
    return ResultCode::Ok;
  }

  std::unordered_map<Place, DirEntry*, PlaceHash> files;
  // Added since the last search. An entry may get its contents only after it has joined the tree.
  std::vector<DirEntry*> pending;
};

PlaceIndex::PlaceIndex() = default;
PlaceIndex::~PlaceIndex() = default;

void PlaceIndex::NoteAdded(DirEntry& entry) {
  if (table_ && !entry.IsDirectory()) table_->pending.push_back(&entry);
}

void PlaceIndex::Discard() { table_.reset(); }

ResultCode PlaceIndex::Find(Directory& start, const koObjectInfo& info, const FsVolumeZone& zone, uint64_t offset,
                            DirEntry*& found) {
  found = nullptr;
  if (!table_) {
    table_ = std::make_unique<Table>();
    KO_TRY(start.entry().fileSet().root().ForEachDescendant([&](DirEntry& entry) {
      NoteAdded(entry);
      return ResultCode::Ok;
    }));
  }
  for (DirEntry* file : table_->pending) KO_TRY(table_->Enter(*file));
  table_->pending.clear();

  Place place = PlaceOf(info, &zone, offset, &start);
  do {
    if (const auto listed = table_->files.find(place); listed != table_->files.end()) {
      found = listed->second;
      return ResultCode::Ok;
    }
  } while (Widen(place));
  return ResultCode::ObjectNotFound;
}

}  // namespace ko
