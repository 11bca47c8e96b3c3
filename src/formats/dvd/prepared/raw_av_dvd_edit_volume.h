// Opens the video that an overwritable disc already holds, so that the host can delete, replace and add file sets in
// place. The sets that it leaves alone are imported files, which keep their sectors and are never written.
#pragma once

#include <set>

#include "formats/dvd/prepared/raw_av_dvd_volume.h"

namespace ko {

class RawAvDvdEditVolume final : public RawAvDvdVolume {
 public:
  RawAvDvdEditVolume() { formatting_ = DiscFormatting::EndAtCapacity; }

  // A refused medium does not stay mounted.
  ResultCode MountDev(Window window, DevObject& device) override;
  // Leaves the volume empty.
  ResultCode UnmountDev(Window window) override;
  ResultCode TitleReplaceFileSet(Window window, uint32_t title, std::span<const koFile> files) override;
  ResultCode TitleDeleteFileSet(Window window, uint32_t title) override;

  ResultCode BeginDirectAccess(Window window, koDirectAccessInfo& info) override;
  ResultCode DirectAccessRead(Window window, uint32_t sector, MutableBytes sectors) override;
  ResultCode DirectAccessWrite(Window window, uint32_t sector, Bytes sectors) override;
  ResultCode DirectAccessFlush(Window window) override;
  ResultCode EndDirectAccess(Window window) override;

  uint32_t GetNoOfTitleSets() const override;
  std::optional<uint32_t> GetTitleSetIfoSector(uint32_t number) const override;

 private:
  using DiscFileVisitor = FunctionRef<void(VolDirEntry& file, DataPriority orderKey)>;

  ResultCode CheckChangeable(Window window) override;
  ResultCode CheckTitleSet(Window window, uint32_t number, Existing existing) override;

  ResultCode OpenDisc(Window window);
  ResultCode ResetEdit(bool joliet);
  ResultCode ImportDiscStructure(Window window);
  ResultCode ImportDiscSet(uint32_t number);
  void SpreadVolumeId();
  ResultCode DeleteDiscTitleSet(uint32_t number);
  // In their order on the disc.
  ResultCode ForEachDiscFile(uint32_t number, DiscFileVisitor visit) const;

  std::set<uint32_t> discSets_;  // the numbers of those of which the disc holds files
};

}  // namespace ko
