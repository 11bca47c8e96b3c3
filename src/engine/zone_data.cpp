/*
 * Holds what items have in common: leaving a zone, changing priority, converting a size between
 * bytes sent and user bytes, and finding the address on the medium. Command is the public way to
 * an item's own Prepare, Place and Write. Separators and gaps are items that share MoveIntoWindow
 * and differ in whether they may have a size.
 */
#include "engine/zone_data.h"

#include <algorithm>

#include "engine/zone.h"
#include "runtime/report.h"

namespace ko {
namespace {

// Converts a size between two measures of the same units; an incomplete last unit stays as it is.
uint64_t Rescale(uint64_t size, uint32_t from, uint32_t to) {
  // From 2,048 to 2,336, a size of 5,000 is two whole units and 904 bytes, which gives 4,672 + 904
  // = 5,576.
  return from == to ? size : size / from * to + size % from;
}

uint32_t UserBytesPerUnit(const FsVolumeZone& zone) { return std::min(zone.unit(), zone.userBytes()); }

uint64_t OffsetOnMedium(const FsVolumeZone& zone, uint64_t offset) {
  // Widened before multiplying: at 2,048 bytes a sector, 32 bits would overflow from sector
  // 2,097,152 on.
  return uint64_t{zone.start()} * zone.sectorSize() + offset;
}

ResultCode CheckSeparatorIsEmpty(const FsVolumeZoneSeparator& separator) {
  if (separator.GetRawSize() == 0) return ResultCode::Ok;
  return ReportInternalError("Inconsistency detected in FsVolumeZoneSeparator::Command()");
}

}  // namespace

// A zone that is destroyed first releases its items, so an item that outlives it finds no zone
// here.
FsVolumeZoneData::~FsVolumeZoneData() { RemoveFromZone(); }

ResultCode FsVolumeZoneData::Command(Window window, ZoneCommand command) {
  switch (command) {
    case ZoneCommand::Prepare: return Prepare();
    case ZoneCommand::Place: return Place(window);
    case ZoneCommand::Write: return Write(window);
  }
  return ResultCode::Internal;
}

FsVolumeZone* FsVolumeZoneData::zone() const {
  return zone_ == FsVolumeZone::kNone ? nullptr : &FsVolumeZone::WithNumber(zone_);
}

void FsVolumeZoneData::RemoveFromZone() {
  if (FsVolumeZone* zone = this->zone()) zone->Release(*this);
}

void FsVolumeZoneData::SetDataPriority(DataPriority priority) {
  if (priority == priority_) return;
  FsVolumeZone* const zone = this->zone();
  // Must leave under the old priority, by which Release mends the zone's index. The zone is
  // remembered beforehand, as leaving clears it.
  RemoveFromZone();
  priority_ = priority;
  if (zone) zone->HomeOf(*this).InsertDataSorted(*this);
}

uint64_t FsVolumeZoneData::GetRawSize() const {
  const FsVolumeZone* zone = this->zone();
  if (!zone || !Has(ZoneDataFlags::UserBytes)) return size();
  return Rescale(size(), UserBytesPerUnit(*zone), zone->unit());
}

uint64_t FsVolumeZoneData::GetDataSize() const {
  const FsVolumeZone* zone = this->zone();
  if (!zone || Has(ZoneDataFlags::UserBytes)) return size();
  return Rescale(size(), zone->unit(), UserBytesPerUnit(*zone));
}

uint32_t FsVolumeZoneData::GetBlockAddress() const {
  const FsVolumeZone& zone = *this->zone();
  return static_cast<uint32_t>(OffsetOnMedium(zone, offset()) / zone.unit());
}

uint32_t FsVolumeZoneData::GetSectorAddress() const {
  const FsVolumeZone& zone = *this->zone();
  return static_cast<uint32_t>(OffsetOnMedium(zone, offset()) / zone.sectorSize());
}

ResultCode FsVolumeZoneSeparator::Place(Window) {
  KO_TRY(CheckSeparatorIsEmpty(*this));
  return MoveIntoWindow();
}

ResultCode FsVolumeZoneSeparator::Write(Window) { return CheckSeparatorIsEmpty(*this); }

ResultCode FsVolumeZoneSeparator::MoveIntoWindow() {
  if (minimum_ > maximum_) return ResultCode::Ok;
  if (offset() > maximum_) {
    return ReportFailure("Unable to move object to desired location", ResultCode::NoSpace);
  }
  // With a window from 4,096 to 8,192, an offset of 2,048 moves up to 4,096, 6,144 stays, and
  // 10,240 has already failed above.
  SetOffset(std::max(offset(), minimum_));
  return ResultCode::Ok;
}

ResultCode FsVolumeZoneGap::Place(Window) { return MoveIntoWindow(); }

ResultCode FsVolumeZoneGap::Write(Window window) {
  if (Has(ZoneDataFlags::Recorded)) {
    return ReportInternalError("Writing requested for recorded object in FsVolumeZoneGap::Command()");
  }
  // The size may count user bytes, while the zone takes bytes sent, hence the raw size.
  return zone()->SendRecGap(window, GetRawSize());
}

}  // namespace ko
