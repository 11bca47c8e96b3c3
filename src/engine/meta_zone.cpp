/*
 * Writes any section of a zone composed of items, passing exactly the section's bytes to an
 * outlet. WriteSection walks the items that overlap the section and has each write itself; their
 * bytes come back through Send or SendRecGap, where Clip cuts off what lies outside. Two positions
 * drive this: how far the current item has got, and how far the section is filled. Space between
 * items and after the last goes out as gaps.
 */
#include <algorithm>

#include "base/scope_exit.h"
#include "engine/zone.h"
#include "runtime/report.h"

namespace ko {

FsVolumeMetaZone::FsVolumeMetaZone(FsVolumeZone& parent) : FsVolumeZone(parent.format_), parent_(parent) {
  volume_ = parent.volume();
  trackNumber_ = parent.trackNumber();
}

ResultCode FsVolumeMetaZone::WriteSection(Window window, FsVolumeZone& outlet, uint64_t offset, uint64_t length) {
  if (Has(ZoneFlags::HoldsRecorded)) return ReportInternalError("Recorded zone in FsVolumeMetaZone::WriteSection()");
  if (offset % unit() != 0) return ReportInternalError("Bad section offset in FsVolumeMetaZone::WriteSection()");
  outlet_ = &outlet;
  // Restores the parent as outlet on every return, failures included, so no later call sends to
  // this outlet.
  const ScopeExit back([this] { outlet_ = &parent_; });
  sectionPosition_ = offset;
  sectionEnd_ = offset + length;

  FsVolumeZoneData* item = FindFirstOfSection(offset);
  for (; item && item->offset() < sectionEnd_; item = GetNextData(*item)) {
    resume_ = item;
    KO_TRY(FillUpTo(window, item->offset()));
    // Must be set before the item writes, since Clip measures the item's bytes from here.
    itemPosition_ = item->offset();
    KO_TRY(item->Command(window, ZoneCommand::Write));
  }
  return FillUpTo(window, sectionEnd_);
}

// Sections come in ascending order, so that the search is short; it works in any order.
FsVolumeZoneData* FsVolumeMetaZone::FindFirstOfSection(uint64_t offset) const {
  // Starts at the item where the last section stopped, which may reach into this one.
  FsVolumeZoneData* item = resume_;
  while (item && item->offset() > offset) item = GetPreviousData(*item);
  if (!item) item = GetFirstData();
  while (item && item->GetEndOffset() <= offset) item = GetNextData(*item);
  return item;
}

ResultCode FsVolumeMetaZone::FillUpTo(Window window, uint64_t offset) {
  if (offset <= sectionPosition_) return ResultCode::Ok;
  KO_TRY(outlet_->SendRecGap(window, offset - sectionPosition_));
  sectionPosition_ = offset;
  return ResultCode::Ok;
}

ResultCode FsVolumeMetaZone::Send(Window window, const uint8_t* data, uint64_t length) {
  KO_TRY(CheckTransfer(length, "Illegal transfer length in FsVolumeMetaZone::SendRecData()"));
  Overlap overlap{};
  KO_TRY(Clip(length, overlap));
  return outlet_->Send(window, data ? data + overlap.dropped : nullptr, overlap.length);
}

ResultCode FsVolumeMetaZone::SendRecGap(Window window, uint64_t length) {
  KO_TRY(CheckTransfer(length, "Illegal transfer length in FsVolumeMetaZone::SendRecGap()"));
  Overlap overlap{};
  KO_TRY(Clip(length, overlap));
  return outlet_->SendRecGap(window, overlap.length);
}

// An item that spans sections sends all its bytes for each of them.
ResultCode FsVolumeMetaZone::Clip(uint64_t length, Overlap& overlap) {
  if (itemPosition_ > sectionPosition_) {
    return ReportInternalError("Illegal object offset in FsVolumeMetaZone::SendRecData()");
  }
  // For a section from 4,096 to 6,144 and an item of 3,000 bytes at 2,048, the first 2,048 bytes
  // are dropped and 952 sent. Both positions then stand at 5,048, and FillUpTo supplies the rest.
  // Once the section is full, the length comes out as 0.
  overlap.dropped = std::min(length, sectionPosition_ - itemPosition_);
  overlap.length = std::min(length - overlap.dropped, sectionEnd_ - sectionPosition_);
  itemPosition_ += overlap.dropped + overlap.length;
  sectionPosition_ += overlap.length;
  return ResultCode::Ok;
}

}  // namespace ko
