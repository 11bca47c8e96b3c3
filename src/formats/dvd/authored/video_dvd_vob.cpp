/*
 * Analyses a host file once, divides it into cells, and later sends its packs with the navigation
 * data of this disc. Create must succeed first, since the units it finds are the base of the
 * cells, times and addresses. SetPlace then fixes the id and start sector, which Write passes on
 * through the navigation packs. Write opens the file again and reads from it in pieces, so the
 * host must leave it unchanged until the recording is done.
 */
#include "formats/dvd/authored/video_dvd_vob.h"

#include "base/byte_reader.h"
#include "engine/zone.h"
#include "formats/dvd/authored/elementary_packs.h"
#include "formats/dvd/authored/nav_pack.h"
#include "runtime/report.h"

namespace ko {
namespace {

using dvd::kPackSize;
using dvd::VideoUnit;

constexpr uint8_t kAspectRatio16To9 = 3;

ResultCode ReportChangedSource() {
  return ReportFailure("Inconsistency encountered in VideoDvdVob::Write()", ResultCode::Internal);
}

// A short read is a failure here: the range comes from the analysis, so the file must have become
// shorter since.
ResultCode ReadAll(SourceFile& file, uint64_t offset, MutableBytes buffer) {
  size_t count = 0;
  KO_TRY(file.ReadAt(offset, buffer, count));
  return count == buffer.size() ? ResultCode::Ok : ReportChangedSource();
}

}  // namespace

ResultCode VideoDvdVob::Create(Window window, const HostPath& path) {
  KO_TRY(dvd::AnalyseVideoObject(window, path, analysis_));
  path_ = path;
  cellStarts_ = analysis_.cellStarts;
  // Running totals of the units' lengths: lengths of 100 and 150 ticks give 0, 100, 250. The extra
  // last entry lets a cell end behind the last unit.
  ticksBeforeUnit_ = {0};
  for (const VideoUnit& unit : units()) ticksBeforeUnit_.push_back(ticksBeforeUnit_.back() + (unit.end - unit.start));
  return ResultCode::Ok;
}

bool VideoDvdVob::IsWide() const { return analysis_.video.aspectRatioCode == kAspectRatio16To9; }

void VideoDvdVob::SetPlace(uint16_t id, uint32_t startSector) {
  id_ = id;
  startSector_ = startSector;
}

// Replaces the cells that the analysis suggested. The times must ascend, as the search never goes
// back. With units of 0 to 100 and 100 to 200 ticks, a time of 100 falls in the second, because a
// unit's end is no longer part of it.
void VideoDvdVob::DefineCells(std::span<const uint32_t> times) {
  cellStarts_ = {0};
  uint32_t unit = 0;
  for (const uint32_t time : times) {
    const uint64_t target = uint64_t{units().front().start} + time;
    while (unit < units().size() && units()[unit].end <= target) ++unit;
    // Times past the end, or beyond the last cell allowed, are dropped without an error.
    if (unit == units().size() || cellCount() == dvd::kMaxCells) break;
    // Two times in one unit make one cell, and a time in the first unit adds none.
    if (unit != cellStarts_.back()) cellStarts_.push_back(unit);
  }
}

// With cells starting at units 0, 4 and 9, unit 4 belongs to cell 1 and unit 8 does too.
size_t VideoDvdVob::CellOfUnit(size_t unit) const {
  return std::ranges::upper_bound(cellStarts_, unit) - cellStarts_.begin() - 1;
}

std::span<const VideoUnit> VideoDvdVob::UnitsOfCell(size_t cell) const {
  return units().first(EndOfCell(cell)).subspan(cellStarts_[cell]);
}

uint32_t VideoDvdVob::FramesBetween(size_t firstUnit, size_t endUnit) const {
  return analysis_.clock().FramesIn(ticksBeforeUnit_[endUnit] - ticksBeforeUnit_[firstUnit]);
}

dvd::BcdTime VideoDvdVob::ElapsedInCell(size_t unit) const {
  return analysis_.clock().ToBcdTime(FramesBetween(cellStarts_[CellOfUnit(unit)], unit));
}

dvd::CellAddress VideoDvdVob::AddressOfCell(size_t cell) const {
  const std::span<const VideoUnit> cellUnits = UnitsOfCell(cell);
  return {.objectId = id_,
          .cellId = static_cast<uint8_t>(cell + 1),
          .firstSector = startSector_ + cellUnits.front().firstPack,
          .lastSector = startSector_ + cellUnits.back().firstPack + cellUnits.back().packs - 1};
}

// May be called for a part of the object, as one object can lie across two VOB files. Each round
// fills one send buffer, and the last takes just the packs that remain.
ResultCode VideoDvdVob::Write(Window window, FsVolumeZone& zone, uint32_t first, uint32_t count) const {
  SourceFile file;
  KO_TRY(file.Open(path_));
  for (const uint32_t end = first + count; first < end;) {
    MutableBytes space;
    KO_TRY(zone.GetSendSpace(space));
    const MutableBytes packs = Slice(space, 0, uint64_t{end - first} * kPackSize);
    KO_TRY(IsElementary() ? BuildPacks(file, first, packs) : CopyPacks(file, first, packs));
    KO_TRY(zone.SendRecData(window, packs));
    first += static_cast<uint32_t>(packs.size() / kPackSize);
  }
  return ResultCode::Ok;
}

// The file must still have its packs, and its navigation packs where the analysis found them.
ResultCode VideoDvdVob::CopyPacks(SourceFile& file, uint32_t first, MutableBytes packs) const {
  KO_TRY(ReadAll(file, uint64_t{first} * kPackSize, packs));
  // Finds the first unit that begins at or after `first`. With units at packs 0, 200 and 400,
  // starting at pack 201 gives the third, since the start of the second has already been sent.
  size_t unit = std::ranges::lower_bound(units(), first, {}, &VideoUnit::firstPack) - units().begin();
  for (uint32_t number = first; !packs.empty(); ++number, packs = packs.subspan(kPackSize)) {
    const MutableBytes pack = packs.first(kPackSize);
    const bool beginsUnit = unit < units().size() && units()[unit].firstPack == number;
    if (!mpeg::BeginsWithStartCode(pack, mpeg::kPackCode)) return ReportChangedSource();
    if (dvd::IsNavPack(pack) != beginsUnit) {
      return ReportInternalError("Addressed VOBU does not exist in VideoDvdVob::ProcessNavPack()");
    }
    if (!beginsUnit) continue;

    dvd::NavPack navigation;
    KO_TRY(dvd::ReadNavPack(pack, navigation));
    // Moves on to the next unit, so the packs must be visited in order.
    dvd::FillNavPack(*this, unit++, navigation);
    StoreAt(pack, 0, navigation);
  }
  return ResultCode::Ok;
}

ResultCode VideoDvdVob::BuildPacks(SourceFile& file, uint32_t first, MutableBytes packs) const {
  // The difference between two neighbouring packs is what one of them carries: 8000 bytes before
  // pack 5 and 10000 before pack 6 put 2000 into pack 5.
  const auto bytesBefore = [&](uint32_t number) { return dvd::StreamBytesBeforePack(analysis_, number); };
  // The stream bytes for all packs of this call are read at once, then dealt out below.
  ByteVector video(bytesBefore(first + static_cast<uint32_t>(packs.size() / kPackSize)) - bytesBefore(first));
  KO_TRY(ReadAll(file, bytesBefore(first), video));

  ByteReader reader(video);
  for (uint32_t number = first; !packs.empty(); ++number, packs = packs.subspan(kPackSize)) {
    dvd::BuildElementaryPack(*this, number, reader.Take(bytesBefore(number + 1) - bytesBefore(number)),
                             packs.first(kPackSize));
  }
  return ResultCode::Ok;
}

}  // namespace ko
