// A video object (VOB): one MPEG file of the host's as it goes onto an authored DVD. It is analysed once when it is
// added, and read again at every recording, which gives each of its navigation packs the addresses of this disc.
#pragma once

#include <span>
#include <vector>

#include "formats/dvd/authored/vob_analysis.h"

namespace ko {

class FsVolumeZone;

namespace dvd {

inline constexpr size_t kMaxCells = 255;

struct ButtonPage {
  uint8_t numberOffset = 0;  // the buttons of the pages before
  std::vector<VmCommand> commands;
};

}  // namespace dvd

class VideoDvdVob {
 public:
  ResultCode Create(Window window, const HostPath& path);

  const dvd::VobAnalysis& analysis() const { return analysis_; }
  std::span<const dvd::VideoUnit> units() const { return analysis_.units; }
  uint32_t packs() const { return analysis_.packs; }
  bool IsElementary() const { return analysis_.kind == mpeg::StreamKind::Elementary; }
  bool IsWide() const;

  // Its place in its set: a number from 1, and a sector.
  uint16_t id() const { return id_; }
  uint32_t startSector() const { return startSector_; }
  void SetPlace(uint16_t id, uint32_t startSector);

  // Begins a cell at the start, and at each unit in which one of the times falls. They count from the start.
  void DefineCells(std::span<const uint32_t> times);
  size_t cellCount() const { return cellStarts_.size(); }
  size_t CellOfUnit(size_t unit) const;
  std::span<const dvd::VideoUnit> UnitsOfCell(size_t cell) const;
  uint32_t FramesOfCell(size_t cell) const { return FramesBetween(cellStarts_[cell], EndOfCell(cell)); }
  dvd::BcdTime ElapsedInCell(size_t unit) const;
  dvd::CellAddress AddressOfCell(size_t cell) const;

  const dvd::ButtonPage& buttons() const { return buttons_; }
  void SetButtons(dvd::ButtonPage buttons) { buttons_ = std::move(buttons); }

  // Sends `count` packs, from pack `first` on.
  ResultCode Write(Window window, FsVolumeZone& zone, uint32_t first, uint32_t count) const;

 private:
  size_t EndOfCell(size_t cell) const { return cell + 1 < cellCount() ? cellStarts_[cell + 1] : units().size(); }
  uint32_t FramesBetween(size_t firstUnit, size_t endUnit) const;
  ResultCode CopyPacks(SourceFile& file, uint32_t first, MutableBytes packs) const;
  ResultCode BuildPacks(SourceFile& file, uint32_t first, MutableBytes packs) const;

  HostPath path_;
  dvd::VobAnalysis analysis_;
  std::vector<uint64_t> ticksBeforeUnit_;  // and one more, for the end
  std::vector<uint32_t> cellStarts_;
  dvd::ButtonPage buttons_;
  uint16_t id_ = 1;
  uint32_t startSector_ = 0;
};

}  // namespace ko
