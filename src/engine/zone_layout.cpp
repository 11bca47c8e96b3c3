/*
 * Gives a zone's items their offsets and leaves the list in the order of those offsets. PlaceItems
 * goes through the list one priority at a time; a priority without fixed items is placed one after
 * the other, one with them flows around them. Either way AskToPlace has the item carry out its
 * Place command and checks the outcome, and the place counts only once Accept has moved last_ and
 * end_ on, from which the next item and offset follow. PackTowardsEnd needs a finished layout and
 * works backwards through it.
 */
#include "engine/zone_layout.h"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

#include "base/numbers.h"
#include "engine/first_fit_tree.h"
#include "engine/fs_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint64_t kLargestOffset = (uint64_t{1} << 40) - 1;
constexpr uint64_t kNoCeiling = UINT64_MAX;

bool IsFixed(const FsVolumeZoneData& item) { return item.Has(ZoneDataFlags::Fixed); }

// An empty item goes in front of one that starts at the same place.
bool LiesBefore(const FsVolumeZoneData* a, const FsVolumeZoneData* b) {
  return std::pair(a->offset(), a->size() != 0) < std::pair(b->offset(), b->size() != 0);
}

// The slots of the tree are the indexes of the span, so a hit leads straight back to its item.
// Fixed items are left out and so stay out of the holes.
FirstFitTree SizesOfMovable(std::span<FsVolumeZoneData* const> items) {
  FirstFitTree sizes(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (!IsFixed(*items[i])) sizes.Put(i, items[i]->GetRawSize());
  }
  return sizes;
}

ResultCode UnableToMove() { return ReportInternalError("Unable to move objects in FsVolumeZone::Update()"); }

}  // namespace

// The movable items of one priority. Each is a candidate for holes until its turn in the list has
// come; from then on it waits in line.
class ZoneLayout::MovableItems {
 public:
  explicit MovableItems(std::span<FsVolumeZoneData* const> run) : run_(run), candidates_(SizesOfMovable(run)) {}

  void Enqueue(size_t index) {
    // An item that has already gone into an earlier hole is no candidate any more; queueing it
    // here would place it twice.
    if (!candidates_.Contains(index)) return;
    candidates_.Remove(index);
    waiting.push_back(run_[index]);
  }

  FsVolumeZoneData* TakeCandidate(uint64_t hole) {
    const std::optional<size_t> index = candidates_.TakeFirstFit(hole);
    return index ? run_[*index] : nullptr;
  }

  std::deque<FsVolumeZoneData*> waiting;

 private:
  std::span<FsVolumeZoneData* const> run_;
  FirstFitTree candidates_;
};

// last_ and end_ are not reset here, so one object serves for one layout. NextToPlace() is asked
// anew for each run because placing moves items about in the list.
ResultCode ZoneLayout::PlaceItems() {
  for (FsVolumeZoneData& item : zone_.items_) item.ClearFlags(ZoneDataFlags::Placed);
  while (FsVolumeZoneData* const first = NextToPlace()) KO_TRY(PlaceRun(*first));
  return ResultCode::Ok;
}

// Places the items of one priority.
ResultCode ZoneLayout::PlaceRun(FsVolumeZoneData& first) {
  const DataPriority priority = first.priority();
  const auto inRun = [priority](const FsVolumeZoneData* item) { return item && item->priority() == priority; };

  for (const FsVolumeZoneData* item = &first; inRun(item); item = zone_.GetNextData(*item)) {
    if (IsFixed(*item)) return FlowAroundFixed(first);
  }
  for (FsVolumeZoneData* item = &first; inRun(item) && !IsFixed(*item); item = NextToPlace()) {
    KO_TRY(PlaceMovable(*item));
  }
  return ResultCode::Ok;
}

// Works on a copy of the run, since Accept reorders the list meanwhile. The fixed items' slots in
// the list are dealt out by offset: with A, one fixed at 200, B and one fixed at 100, the first
// slot goes to the item at 100 with only A waiting in front of it, the second to the one at 200,
// with B in line too.
ResultCode ZoneLayout::FlowAroundFixed(FsVolumeZoneData& first) {
  std::vector<FsVolumeZoneData*> run;
  std::vector<FsVolumeZoneData*> fixed;
  std::vector<bool> wasFixed;
  for (FsVolumeZoneData* item = &first; item && item->priority() == first.priority(); item = zone_.GetNextData(*item)) {
    run.push_back(item);
    wasFixed.push_back(IsFixed(*item));
    if (IsFixed(*item)) fixed.push_back(item);
  }
  std::stable_sort(fixed.begin(), fixed.end(), LiesBefore);

  MovableItems movable(run);
  auto nextFixed = fixed.begin();
  for (size_t index = 0; index < run.size(); ++index) {
    if (!wasFixed[index]) {
      movable.Enqueue(index);
      continue;
    }
    FsVolumeZoneData& item = **nextFixed++;
    KO_TRY(FillRoomBefore(item.offset(), LimitFor(first), movable));
    KO_TRY(PlaceFixed(item));
  }
  for (FsVolumeZoneData* const item : movable.waiting) KO_TRY(PlaceMovable(*item));
  return ResultCode::Ok;
}

// Waiting items go in first, up to one that ends above the ceiling. What is left is offered to
// later items: with units of 2048, an end at 10000 and a ceiling of 16384, the hole starts at
// 10240 and takes raw sizes up to 6144. Each round takes a candidate out of the tree, so the loop
// ends even if they are refused.
ResultCode ZoneLayout::FillRoomBefore(uint64_t ceiling, uint64_t limit, MovableItems& movable) {
  bool accepted = true;
  while (accepted && !movable.waiting.empty()) {
    KO_TRY(PlaceMovable(*movable.waiting.front(), ceiling, accepted));
    if (accepted) movable.waiting.pop_front();
  }
  while (NextOffset() > limit && NextOffset() + zone_.unit() <= ceiling) {
    FsVolumeZoneData* const candidate = movable.TakeCandidate(ceiling - NextOffset());
    if (!candidate) break;
    // Its alignment, or the size it takes now, may be too much for the hole after all.
    KO_TRY(PlaceMovable(*candidate, ceiling, accepted));
    if (!accepted) movable.waiting.push_front(candidate);
  }
  return ResultCode::Ok;
}

ResultCode ZoneLayout::PlaceFixed(FsVolumeZoneData& item) {
  if (item.offset() < end_) {
    NoteConflict(item);
    return ResultCode::NoSpace;
  }
  KO_TRY(AskToPlace(item, NextOffset()));
  // What is recorded already may lie below the limit; the flag is read as the command left it.
  if (ViolatesLimit(item) && !item.Has(ZoneDataFlags::Recorded)) return ResultCode::NoSpace;
  Accept(item);
  return ResultCode::Ok;
}

// How far the items in front of the fixed one run into it, and the last of them by its source file where it has one.
void ZoneLayout::NoteConflict(const FsVolumeZoneData& item) const {
  if (!zone_.volume()) return;
  const auto number = [](uint64_t value) { return ConvertUtf8ToUtf16(std::to_string(value)); };
  std::u16string text = u"What goes in front of sector " + number(zone_.start() + item.offset() / zone_.sectorSize()) +
                        u", where other data keep their place on the disc, needs " +
                        number(DivideRoundingUp(end_ - item.offset(), zone_.sectorSize())) +
                        u" sectors more than there is room for";
  HostPath source;
  if (last_ && last_->GetSourceFile(source)) text += u"; the last of it is \"" + source.ToUtf16() + u"\"";
  zone_.volume()->NoteLayoutConflict(std::move(text));
}

// The first try starts right behind the last item, because one that turns out empty may stay below
// the limit. A refused item keeps the offset it was tried at, but last_ and end_ have not moved,
// so it can be placed again later.
ResultCode ZoneLayout::PlaceMovable(FsVolumeZoneData& item, uint64_t ceiling, bool& accepted) {
  KO_TRY(PlaceFrom(item, NextOffset()));
  if (ViolatesLimit(item)) KO_TRY(PlaceFrom(item, RoundUp(LimitFor(item), zone_.unit())));
  accepted = item.GetEndOffset() <= ceiling;
  if (accepted) Accept(item);
  return ResultCode::Ok;
}

ResultCode ZoneLayout::PlaceMovable(FsVolumeZoneData& item) {
  bool accepted = false;
  return PlaceMovable(item, kNoCeiling, accepted);
}

// The larger of the two alignments counts, and 0 means none. With a blocking factor of 16 and
// sectors of 2048, an AlignToBlock item that could start at 40960 goes to 65536.
ResultCode ZoneLayout::PlaceFrom(FsVolumeZoneData& item, uint64_t offset) {
  uint32_t alignment = item.unit();
  if (item.Has(ZoneDataFlags::AlignToBlock) && zone_.GetBlockingFactor() > 1) {
    alignment = std::max(alignment, zone_.GetBlockingFactor() * zone_.sectorSize());
  }
  if (alignment != 0) {
    if (alignment % zone_.unit() != 0) return ReportInternalError("Illegal alignement in FsVolumeZone::Update()");
    offset = RoundUp(offset, alignment);
  }
  item.SetOffset(offset);
  return AskToPlace(item, offset);
}

ResultCode ZoneLayout::AskToPlace(FsVolumeZoneData& item, uint64_t lowest) {
  // Cleared first, so that finding it afterwards means this command has set it. The zone's own
  // flags are only added to here, even for an item that is then refused.
  item.ClearFlags(ZoneDataFlags::Mark);
  KO_TRY(item.Command(window_, ZoneCommand::Place));
  item.SetFlags(ZoneDataFlags::Placed);
  if (item.Has(ZoneDataFlags::Recorded)) zone_.SetFlags(ZoneFlags::HoldsRecorded);
  if (item.Has(ZoneDataFlags::Mark)) zone_.SetFlags(ZoneFlags::Marked);

  if (item.offset() < lowest || item.offset() % zone_.unit() != 0) {
    return ReportInternalError("Illegal offset in FsVolumeZone::Update()");
  }
  if (item.offset() > kLargestOffset || item.size() > kLargestOffset || item.GetEndOffset() > kLargestOffset) {
    return ReportInternalError("Offset field overflow in FsVolumeZone::Update()");
  }
  return ResultCode::Ok;
}

uint64_t ZoneLayout::LimitFor(const FsVolumeZoneData& item) const {
  // The structures that publish a session have their places among those of the earlier one, and replace them last.
  if (item.priority() < kDefaultPriority || item.Has(ZoneDataFlags::Publishes)) return limit_;
  return std::max(limit_, zone_.keptLength());
}

bool ZoneLayout::ViolatesLimit(const FsVolumeZoneData& item) const {
  return item.offset() < LimitFor(item) && item.size() != 0;
}

// The callers have checked that the item starts at or behind NextOffset(), so end_ never goes
// down.
void ZoneLayout::Accept(FsVolumeZoneData& item) {
  if (&item != NextToPlace()) zone_.MoveBehind(item, last_);
  last_ = &item;
  end_ = item.GetEndOffset();
}

FsVolumeZoneData* ZoneLayout::NextToPlace() const { return last_ ? zone_.GetNextData(*last_) : zone_.GetFirstData(); }

uint64_t ZoneLayout::NextOffset() const { return RoundUp(end_, zone_.unit()); }

ResultCode ZoneLayout::PackTowardsEnd() {
  FsVolumeZoneData* const last = zone_.LastAtOrBelow(kDefaultPriority);
  const FsVolumeZoneData* const follower = last ? zone_.GetNextData(*last) : nullptr;
  if (!follower || follower->offset() == 0) return ResultCode::Ok;

  std::vector<FsVolumeZoneData*> backwards;
  for (FsVolumeZoneData* item = last; item && item->priority() == kDefaultPriority;
       item = zone_.GetPreviousData(*item)) {
    backwards.push_back(item);
  }

  FirstFitTree unpacked = SizesOfMovable(backwards);
  uint64_t roomEnd = follower->offset();
  for (size_t index = 0; index < backwards.size(); ++index) {
    FsVolumeZoneData& item = *backwards[index];
    // An item already taken as a filler matches neither branch: it has its new place behind a
    // fixed one.
    if (unpacked.Contains(index)) {
      unpacked.Remove(index);
      KO_TRY(PackBelow(item, roomEnd, false));
    } else if (IsFixed(item)) {
      const uint64_t roomStart = RoundUp(item.GetEndOffset(), zone_.unit());
      while (roomStart + zone_.unit() <= roomEnd) {
        const std::optional<size_t> filler = unpacked.TakeFirstFit(roomEnd - roomStart);
        if (!filler) break;
        zone_.MoveBehind(*backwards[*filler], &item);
        KO_TRY(PackBelow(*backwards[*filler], roomEnd, true));
      }
      // Rounding down can take a filler into the fixed item; roomEnd then lies below that item's
      // end.
      if (item.GetEndOffset() > roomEnd) return UnableToMove();
      roomEnd = item.offset();
    }
  }
  return ResultCode::Ok;
}

// Takes roomEnd as the upper bound and leaves the item's start in it for the next one. With
// 100000, a raw size of 5000 and units of 2048, the item goes to 94208, the last multiple not
// above 95000.
ResultCode ZoneLayout::PackBelow(FsVolumeZoneData& item, uint64_t& roomEnd, bool moved) {
  if (item.GetRawSize() > roomEnd) return UnableToMove();
  const uint64_t offset = RoundDown(roomEnd - item.GetRawSize(), std::max(zone_.unit(), item.unit()));
  if (moved || offset > item.offset()) {
    item.SetOffset(offset);
    const ResultCode result = item.Command(window_, ZoneCommand::Place);
    if (result == ResultCode::Internal) return UnableToMove();
    KO_TRY(result);
    if (item.offset() != offset || item.GetEndOffset() > roomEnd) return UnableToMove();
  }
  roomEnd = item.offset();
  return ResultCode::Ok;
}

}  // namespace ko
