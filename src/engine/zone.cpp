/*
 * Keeps a zone's items sorted by priority, prepares them for its sector format and works out the
 * sectors they take. The list and an index of the last item of each priority must change together,
 * so items come and go through InsertDataSorted, MoveBehind and Release. AddData also prepares an
 * item; Update then gives offsets and the length, on which the two sector counts rest. A meta zone
 * keeps a list of its own and gets volume, track number and format passed on.
 */
#include "engine/zone.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "device/dev_medium.h"
#include "device/dev_requests.h"
#include "engine/fs_volume.h"
#include "engine/zone_layout.h"
#include "engine/zone_writer.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr size_t kMaxPriorityMarkers = 4;

std::optional<ZoneFormat> FormatOfMode(ZoneMode mode) {
  using enum SectorMode;
  // Both XA modes share one format, whose sectors are sent with more bytes than the user data they
  // hold.
  if (mode == Xa || mode == XaForm2) return ZoneFormat{Xa, kMode2SectorSize, kDataSectorSize, kMode2SectorSize};
  if (!IsBlockMode(mode) && !IsOneOf(mode, Mode1, XaForm1, Mode2, Audio, AudioEmphasis, QuadAudio, QuadAudioEmphasis)) {
    return std::nullopt;
  }
  const uint32_t size = SectorModeSize(mode);
  return ZoneFormat{mode, size, size, size};
}

}  // namespace

FsVolumeZone::FsVolumeZone(const ZoneFormat& format) : format_(format) {}

FsVolumeZone::~FsVolumeZone() {
  if (metaZone_) metaZone_->FreeData();
  DeleteMetaZone();
  FreeData();
}

void FsVolumeZone::FreeData() {
  DeletePriorityMarkers();
  // The end is looked up every time: deleting one item may take others with it.
  while (FsVolumeZoneData* const item = GetLastData()) {
    // Released before it is deleted, so that the destructor finds no zone to leave; an item
    // without Owned is only let go.
    Release(*item);
    if (item->Has(ZoneDataFlags::Owned)) delete item;
  }
}

FsVolumeMedia* FsVolumeZone::writeMedium() const { return volume_ ? volume_->writeMedium() : nullptr; }

uint32_t FsVolumeZone::GetBlockingFactor() const { return volume_ ? volume_->GetBlockingFactor() : 1; }

void FsVolumeZone::SetVolume(FsVolume* volume) {
  volume_ = volume;
  if (metaZone_) metaZone_->volume_ = volume;
}

void FsVolumeZone::SetTrackNumber(uint32_t number) {
  trackNumber_ = number;
  if (metaZone_) metaZone_->trackNumber_ = number;
}

void FsVolumeZone::LayOverTrack(const DevTrackEntry& track) {
  SetTrackNumber(track.number);
  SetExtent(track.start, track.length);
  SetFlags(ZoneFlags::LaidOut);
}

ResultCode FsVolumeZone::AdoptZoneMode(ZoneMode mode) {
  const std::optional<ZoneFormat> format = FormatOfMode(mode);
  if (!format) return ReportInternalError("Illegal mode in FsVolumeZone::AdoptZoneMode()");
  return ChangeMode(*format);
}

ResultCode FsVolumeZone::ChangeMode(const ZoneFormat& format) {
  if (format == format_) return ResultCode::Ok;
  const ZoneFormat before = std::exchange(format_, format);

  FsVolumeZoneData* lastPrepared = nullptr;
  ResultCode result = PrepareItems(lastPrepared);
  if (!Failed(result) && metaZone_) result = metaZone_->ChangeMode(format);
  if (Failed(result)) {
    format_ = before;
    // Goes back from the last item asked, now under the old format: if the third of five refused,
    // three, two and one are prepared again, while four and five never saw the new one. If the
    // meta zone refused, all are prepared again.
    for (FsVolumeZoneData* item = lastPrepared; item; item = GetPreviousData(*item)) {
      Ignore(item->Command(nullptr, ZoneCommand::Prepare));
    }
  }
  return result;
}

ResultCode FsVolumeZone::PrepareItems(FsVolumeZoneData*& lastPrepared) {
  for (FsVolumeZoneData& item : items_) {
    // Noted before the call, so that ChangeMode also prepares the refusing item again.
    lastPrepared = &item;
    KO_TRY(item.Command(nullptr, ZoneCommand::Prepare));
    // A unit of 0 passes, as it stands for the zone's own. With a zone unit of 2,048, an item's
    // 4,096 passes and 2,336 does not.
    if (item.unit() % unit() != 0) {
      ReportInternalError("Illegal alignement in FsVolumeZone::ChangeMode()");
      return ResultCode::BadRequest;
    }
  }
  return ResultCode::Ok;
}

ResultCode FsVolumeZone::AddData(FsVolumeZoneData& item) {
  // Asked before the insertion, which changes the item's zone. The first test keeps an item
  // without a zone from matching an absent meta zone.
  const bool prepared = item.zone() && (item.zone() == this || item.zone() == metaZone_.get());
  HomeOf(item).InsertDataSorted(item);
  if (prepared) return ResultCode::Ok;

  ResultCode result = item.Command(nullptr, ZoneCommand::Prepare);
  if (!Failed(result) && item.unit() % unit() != 0) {
    result = ReportInternalError("Illegal alignement in FsVolumeZone::AddData()");
  }
  if (Failed(result)) item.RemoveFromZone();
  return result;
}

ResultCode FsVolumeZone::AddData(std::unique_ptr<FsVolumeZoneData> item) {
  if (!item) return ReportInternalError("pVZD==0 in FsVolumeZone::AddData()");
  KO_TRY(AddData(*item));
  // Set only on success: until then the pointer owns the item, and deletes it when AddData fails.
  item.release()->SetFlags(ZoneDataFlags::Owned);
  return ResultCode::Ok;
}

FsVolumeZone& FsVolumeZone::HomeOf(const FsVolumeZoneData& item) {
  return metaZone_ && item.Has(ZoneDataFlags::Meta) ? *metaZone_ : *this;
}

void FsVolumeZone::InsertDataSorted(FsVolumeZoneData& item) {
  item.RemoveFromZone();
  // With priorities 5, 5 and 9 in the list, a new 5 or 7 goes behind the second 5, and a new 3 to
  // the front. The item has left its old place first, so it cannot be found as its own
  // predecessor.
  FsVolumeZoneData* const previous = LastAtOrBelow(item.priority());
  lastOfPriority_[item.priority()] = &item;
  items_.InsertAfter(previous, item);
  item.zone_ = number();
}

void FsVolumeZone::MoveBehind(FsVolumeZoneData& item, FsVolumeZoneData* previous) {
  Release(item);
  items_.InsertAfter(previous, item);
  item.zone_ = number();
  if (IsLastOfPriority(item)) lastOfPriority_[item.priority()] = &item;
}

void FsVolumeZone::Release(FsVolumeZoneData& item) {
  OnRelease(item);
  // Must come before the removal: the item's neighbours tell whether its index entry passes to the
  // one before or is dropped.
  if (IsLastOfPriority(item)) {
    FsVolumeZoneData* const previous = GetPreviousData(item);
    if (previous && previous->priority() == item.priority()) {
      lastOfPriority_[item.priority()] = previous;
    } else {
      lastOfPriority_.erase(item.priority());
    }
  }
  items_.Remove(item);
  item.zone_ = kNone;
}

bool FsVolumeZone::IsLastOfPriority(const FsVolumeZoneData& item) const {
  const FsVolumeZoneData* const next = GetNextData(item);
  return !next || next->priority() != item.priority();
}

FsVolumeZoneData* FsVolumeZone::LastAtOrBelow(DataPriority priority) const {
  // With entries for 5 and 9, priority 7 finds 9 and steps back to 5, 12 steps back from the end
  // to 9, and 3 gives null, as does an empty index.
  const auto above = lastOfPriority_.upper_bound(priority);
  return above == lastOfPriority_.begin() ? nullptr : std::prev(above)->second;
}

FsVolumeZoneData* FsVolumeZone::FindLastDataAtOrBelow(DataPriority priority) const {
  FsVolumeZoneData* item = LastAtOrBelow(priority);
  while (item && item->Has(ZoneDataFlags::Recorded)) item = GetPreviousData(*item);
  return item;
}

void FsVolumeZone::AddPriorityMarker(DataPriority priority) {
  const auto hasPriority = [priority](const auto& marker) { return marker->priority() == priority; };
  if (markers_.size() == kMaxPriorityMarkers || std::ranges::any_of(markers_, hasPriority)) return;
  FsVolumeZoneSeparator& marker = *markers_.emplace_back(std::make_unique<FsVolumeZoneSeparator>());
  marker.SetDataPriority(priority);
  InsertDataSorted(marker);
}

void FsVolumeZone::DeletePriorityMarkers() { markers_.clear(); }

ResultCode FsVolumeZone::MakeMetaZone() {
  if (metaZone_ || IsMetaZone()) return ReportInternalError("Meta zone already exists in FsVolumeZone::MakeMetaZone()");
  metaZone_ = std::make_unique<FsVolumeMetaZone>(*this);
  for (auto position = items_.begin(); position != items_.end();) {
    // Steps on before the item moves, since the insertion unlinks it from the list being walked.
    FsVolumeZoneData& item = *position++;
    if (item.Has(ZoneDataFlags::Meta)) metaZone_->InsertDataSorted(item);
  }
  return ResultCode::Ok;
}

// Each insertion takes the item out of the meta zone, which ends the loop. Equals keep their
// order, and land behind this zone's own of the same priority.
void FsVolumeZone::DeleteMetaZone() {
  if (!metaZone_) return;
  while (FsVolumeZoneData* const item = metaZone_->GetFirstData()) InsertDataSorted(*item);
  metaZone_.reset();
}

ResultCode FsVolumeZone::ReadSector(Window window, uint32_t sector, MutableBytes buffer) {
  return ReadSectors(window, sector, 1, buffer);
}

ResultCode FsVolumeZone::ReadSectors(Window window, uint32_t sector, uint32_t count, MutableBytes buffer) {
  if (!volume_) return ReportInternalError("pVolume==0 in FsVolumeZone::ReadSector()");
  return volume_->ReadSectors(window, {sector, count, buffer, SectorReadMode::UserData}, nullptr);
}

ResultCode FsVolumeZone::Update(Window window, uint64_t limit) {
  if (IsMetaZone() && Has(ZoneFlags::Protected)) {
    return ReportInternalError("Protected zone in FsVolumeMetaZone::Update()");
  }
  ClearFlags(ZoneFlags::Marked);
  if (!Has(ZoneFlags::Protected)) ClearFlags(ZoneFlags::HoldsRecorded);
  if (metaZone_) {
    // Laid out first, so that its items have their places before the items here that stand for its
    // sections are placed. The limit is an offset in this zone, hence 0 there.
    KO_TRY(metaZone_->Update(window, 0));
    SetFlags(ZoneFlags::Marked, metaZone_->Has(ZoneFlags::Marked));
  }

  ZoneLayout layout(*this, window, limit);
  KO_TRY(layout.PlaceItems());
  const uint64_t sectors = DivideRoundingUp(layout.end(), sectorSize());
  if (start_ + sectors > UINT32_MAX) {
    length_ = 0;
    return ReportInternalError("Sector address overflow in FsVolumeZone::Update()");
  }
  length_ = static_cast<uint32_t>(sectors);
  return Has(ZoneFlags::PackToEnd) ? layout.PackTowardsEnd() : ResultCode::Ok;
}

uint32_t FsVolumeZone::GetFreeSectors(DataPriority priority) const {
  if (Has(ZoneFlags::Protected) || IsMetaZone()) return 0;
  uint64_t unused = 0;
  uint64_t reached = 0;
  // Offsets round down and ends round up, so a sector used in part is not free. If one item ends
  // at sector 3.5 and the next fills sector 10 of a zone of 12, the holes are 6 and 1.
  const auto countHole = [&](uint64_t next) { unused += std::max(next, reached) - reached; };
  for (const FsVolumeZoneData& item : items_) {
    if (item.priority() >= priority) countHole(item.offset() / sectorSize());
    reached = DivideRoundingUp(item.GetEndOffset(), sectorSize());
  }
  countHole(length_);
  return Saturate<uint32_t>(unused);
}

uint32_t FsVolumeZone::GetSectorsToWrite(bool passOverGaps) const {
  if (Has(ZoneFlags::Protected)) return 0;
  uint64_t spared = 0;
  uint64_t reached = 0;
  const auto countGap = [&](uint64_t next) {
    if (passOverGaps) spared += PassablePart(*this, {reached, next}).size();
  };
  for (const FsVolumeZoneData* item = GetFirstData(); item;) {
    if (item->Has(ZoneDataFlags::Recorded)) {
      const RecordedRun run = FindRecordedRun(*item);
      // Spares the whole stretch up to the next new item, with the gaps before and between
      // recorded items, even when `passOverGaps` is false.
      spared += ByteRange{reached, run.nextOffset}.size();
      reached = run.nextOffset;
      item = run.next;
    } else {
      countGap(item->offset());
      reached = RoundUp(item->GetEndOffset(), unit());
      item = GetNextData(*item);
    }
  }
  countGap(byteLength());
  // Rounds down what is spared, so a sector spared in part is still counted: of 100 sectors, 30.5
  // spared leave 70.
  return length_ - std::min(length_, Saturate<uint32_t>(spared / sectorSize()));
}

}  // namespace ko
