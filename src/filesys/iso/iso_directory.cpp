/*
 * Sizes, sorts and writes the extent of a directory. Extent::Place sorts the children and adds up
 * their record sizes; Extent::Write later walks them in the same order and stores the records.
 * Both walks take their steps from SizeOf and StartOfRecord, and a change to one has to be made in
 * the other. Write reports an internal error if its result no longer matches the size that Place
 * set.
 */
#include "filesys/iso/iso_directory.h"

#include <algorithm>
#include <vector>

#include "base/numbers.h"
#include "engine/fs_volume.h"
#include "filesys/iso/directory_records.h"
#include "filesys/iso/identifiers.h"
#include "filesys/iso/iso_file_set.h"
#include "runtime/report.h"

namespace ko {
namespace {

// ECMA-119 6.8.1.1: a record ends in the logical sector in which it begins.
uint64_t StartOfRecord(uint64_t position, uint32_t recordSize, uint32_t sectorSize) {
  // With sectors of 2048 bytes, a record of 48 at position 2000 ends exactly at the boundary and
  // stays; one of 60 moves to 2048.
  return position % sectorSize + recordSize > sectorSize ? RoundUp(position, sectorSize) : position;
}

}  // namespace

IsoDirEntry::IsoDirEntry(IsoFileSet& fileSet, EntryKind kind, IsoFileType type)
    : DirEntry(fileSet, kind), fileType_(type) {}

IsoFileSet& IsoDirEntry::isoFileSet() const { return static_cast<IsoFileSet&>(fileSet()); }

ResultCode IsoDirEntry::PrepareToJoin(Directory&) {
  FsVolumeZoneData* item = dataItem();
  // An item that already belongs to a zone is not added again, and an entry without an item joins
  // as it is.
  return item && !item->zone() ? isoFileSet().zone().AddData(*item) : ResultCode::Ok;
}

IsoDirectory::IsoDirectory(IsoFileSet& fileSet)
    : IsoDirEntry(fileSet, EntryKind::Directory), Directory(static_cast<DirEntry&>(*this)) {
  extent_.SetDataPriority(fileSet.priorities().directories);
}

std::unique_ptr<DirEntry> IsoDirectory::NewEntry(EntryKind kind) {
  if (kind == EntryKind::Directory) return std::make_unique<IsoDirectory>(isoFileSet());
  return std::make_unique<IsoDirEntry>(isoFileSet());
}

ResultCode IsoDirectory::SortEntries() {
  struct Keyed {
    IsoSortKey key;
    DirEntry* entry;
  };
  if (sorted()) return ResultCode::Ok;

  // Each identifier is read once, into room that does not move while the keys refer to it.
  size_t idBytes = 0;
  for (const DirEntry& child : children()) idBytes += child.idLength();
  ByteVector ids(idBytes);
  MutableBytes room = ids;
  std::vector<Keyed> order;
  for (DirEntry& child : children()) {
    ObjectId id;
    KO_TRY(child.GetObjectId(id));
    // The key must refer to the copy in `ids`, since `id` is gone after this round.
    order.push_back({IsoSortKey(fileSet().type(), room.first(CopyBytes(room, id))), &child});
    room = room.subspan(id.size());
  }

  // Children added in their order, as a host's sorted listing often gives them, stay where they are.
  const auto before = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
  if (!std::is_sorted(order.begin(), order.end(), before)) {
    std::stable_sort(order.begin(), order.end(), before);
    // Appending every child in key order leaves the whole list in that order. The loop runs over
    // `order` because the list itself changes meanwhile.
    for (const Keyed& keyed : order) children().PushBack(*keyed.entry);
  }
  // Extent::Write refuses a directory without this mark.
  MarkSorted();
  return ResultCode::Ok;
}

ResultCode IsoDirectory::Extent::Place(Window) {
  KO_TRY(directory_.SortEntries());
  const DirectoryRecords records(directory_.isoFileSet());
  // The records of "." and ".." come first, ahead of all children.
  uint64_t end = 2 * records.dotSize();
  for (const DirEntry& entry : directory_.children()) {
    const IsoDirEntry& child = IsoDirEntry::From(entry);
    KO_TRY(DirectoryRecords::CheckDataLength(child));
    const uint32_t size = records.SizeOf(child);
    // A child that is left out has size 0, for which StartOfRecord returns the position unchanged,
    // so `end` does not move.
    end = StartOfRecord(end, size, logicalSectorSize()) + size;
    // Whether such a file has a record may be known only once it has been placed, which comes later.
    if (child.fileType() == IsoFileType::OptionalData && !zone()->volume()->IsRepeatedPass()) {
      // A repeated pass works with the sizes that the pass before it left, and sets no mark.
      SetFlags(ZoneDataFlags::Mark);
    }
  }
  SetLogicalSectorCount(DivideRoundingUp(end, logicalSectorSize()));
  return ResultCode::Ok;
}

ResultCode IsoDirectory::Extent::Write(Window window) {
  constexpr std::string_view kInconsistent = "Inconsistencies detected in IsoDirectory::Command(WRITE)";
  if (!directory_.sorted())
    return ReportInternalError("Incorrectly sorted entry found in IsoDirectory::Command(WRITE)");

  const DirectoryRecords records(directory_.isoFileSet());
  ByteVector bytes(GetDataSize());
  if (bytes.empty()) return ReportInternalError(kInconsistent);
  // The records rely on bytes that start as zeros, and so do the gaps where a record moved on to
  // the next sector.
  records.WriteDots(directory_, bytes);
  uint64_t end = 2 * records.dotSize();
  for (const DirEntry& entry : directory_.children()) {
    const IsoDirEntry& child = IsoDirEntry::From(entry);
    const uint32_t size = records.SizeOf(child);
    if (size == 0) continue;
    const uint64_t start = StartOfRecord(end, size, logicalSectorSize());
    // Catches records that have grown or been added since Place, before they would run past the
    // end of the buffer.
    if (!Contains(bytes, start, size)) return ReportInternalError(kInconsistent);
    KO_TRY(records.Write(child, MutableBytes(bytes).subspan(start, size)));
    end = start + size;
  }
  // The opposite case: fewer sectors filled than Place counted. Only whole sectors are compared.
  if (RoundUp(end, logicalSectorSize()) != bytes.size()) return ReportInternalError(kInconsistent);
  return SendContents(window, bytes, kSubmodeEndOfFile);
}

}  // namespace ko
