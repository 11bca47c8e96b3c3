#include "filesys/place_index.h"

#include <algorithm>
#include <new>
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

// The width of each half of a 64-bit hash.
constexpr int kHalfHashBits = 32;

uint64_t HashOf(const Place& place) {
  constexpr uint64_t kOddMultiplier = 0x9E3779B97F4A7C15;
  uint64_t hash = 0;
  for (const uint64_t field : {place.offset, place.size, place.writeSecond, reinterpret_cast<uint64_t>(place.scope),
                               reinterpret_cast<uint64_t>(place.zone)}) {
    hash = (hash ^ field) * kOddMultiplier;
  }
  // The low bits of a product depend on the low bits of its factors alone, so the upper half is folded into them.
  return hash ^ hash >> kHalfHashBits;
}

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

// An import searches the places of one tree about in the order in which it entered them, and most of its searches
// find one. So the places lie in the order in which they came, a search first tries the one after the place it found
// last, and an open table of their numbers, each beside some bits of its hash, finds any other at the cost of about
// one miss of the cache.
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
      DirEntry*& first = Claim(place, file);
      if (first->parent() != file.parent() && first->parent()->IsWithin(*file.parent())) first = &file;
    } while (Widen(place));
    return ResultCode::Ok;
  }

  DirEntry* Lookup(const Place& place) {
    // The tree of another file set lists the same files mostly in the same order.
    if (guess < listed.size() && listed[guess].place == place) return listed[guess++].file;
    if (slots.empty()) return nullptr;
    const uint64_t hash = HashOf(place);
    for (size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      const Slot& slot = slots[at];
      if (slot.number == kFree) return nullptr;
      if (slot.tag == TagOf(hash) && listed[slot.number].place == place) {
        guess = slot.number + 1;
        return listed[slot.number].file;
      }
    }
  }

  // The file listed at `place`, which is `file` if there was none.
  DirEntry*& Claim(const Place& place, DirEntry& file) {
    if (2 * (listed.size() + 1) > slots.size()) Grow();
    const uint64_t hash = HashOf(place);
    size_t at = hash & Mask();
    for (; slots[at].number != kFree; at = (at + 1) & Mask()) {
      const Slot& slot = slots[at];
      if (slot.tag == TagOf(hash) && listed[slot.number].place == place) return listed[slot.number].file;
    }
    if (listed.size() == kFree) throw std::bad_alloc();
    slots[at] = {TagOf(hash), static_cast<uint32_t>(listed.size())};
    return listed.emplace_back(Listed{place, &file}).file;
  }

  struct Listed {
    Place place;
    DirEntry* file;
  };
  struct Slot {
    uint32_t tag;
    uint32_t number;  // in `listed`
  };
  static constexpr uint32_t kFree = UINT32_MAX;

  static uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> kHalfHashBits); }
  size_t Mask() const { return slots.size() - 1; }

  // Keeps the table at most half full, so that a search steps over few slots.
  void Grow() {
    constexpr size_t kFewestSlots = 64;
    slots.assign(std::max(2 * slots.size(), kFewestSlots), Slot{0, kFree});
    for (uint32_t number = 0; number < listed.size(); ++number) {
      const uint64_t hash = HashOf(listed[number].place);
      size_t at = hash & Mask();
      while (slots[at].number != kFree) at = (at + 1) & Mask();
      slots[at] = {TagOf(hash), number};
    }
  }

  std::vector<Listed> listed;
  std::vector<Slot> slots;  // a power of two
  size_t guess = 0;         // the place after the one found last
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
    if ((found = table_->Lookup(place))) return ResultCode::Ok;
  } while (Widen(place));
  return ResultCode::ObjectNotFound;
}

}  // namespace ko
