// One layout of one zone: gives every item its offset, priority by priority.
//
// Within a priority the movable items keep their order and flow around the fixed ones; a hole that
// is left in front of a fixed item is filled with the first later items that fit. The list ends up
// in the order of the offsets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/zone.h"

namespace ko {

class ZoneLayout {
 public:
  // Nothing new may lie below the limit.
  ZoneLayout(FsVolumeZone& zone, Window window, uint64_t limit) : zone_(zone), window_(window), limit_(limit) {}

  ResultCode PlaceItems();
  // Behind the last item, in bytes.
  uint64_t end() const { return end_; }
  // Moves the items of the default priority up against those that follow them.
  ResultCode PackTowardsEnd();

 private:
  class MovableItems;

  ResultCode PlaceRun(FsVolumeZoneData& first);
  ResultCode FlowAroundFixed(FsVolumeZoneData& first);
  ResultCode FillRoomBefore(uint64_t ceiling, uint64_t limit, MovableItems& movable);
  ResultCode PlaceFixed(FsVolumeZoneData& item);
  void NoteConflict(const FsVolumeZoneData& item) const;
  // Places the item behind the last one, and accepts it there unless it ends above the ceiling.
  ResultCode PlaceMovable(FsVolumeZoneData& item, uint64_t ceiling, bool& accepted);
  ResultCode PlaceMovable(FsVolumeZoneData& item);
  ResultCode PlaceFrom(FsVolumeZoneData& item, uint64_t offset);
  ResultCode AskToPlace(FsVolumeZoneData& item, uint64_t lowest);
  // Nothing new of the item's kind may lie below it.
  uint64_t LimitFor(const FsVolumeZoneData& item) const;
  bool ViolatesLimit(const FsVolumeZoneData& item) const;
  void Accept(FsVolumeZoneData& item);
  FsVolumeZoneData* NextToPlace() const;
  uint64_t NextOffset() const;

  ResultCode PackBelow(FsVolumeZoneData& item, uint64_t& roomEnd, bool moved);

  FsVolumeZone& zone_;
  Window window_;
  uint64_t limit_;
  FsVolumeZoneData* last_ = nullptr;  // the items up to this one have their places
  uint64_t end_ = 0;
};

}  // namespace ko
