// The base of every DVD-Video, DVD-Audio and HD DVD volume: one data zone with its file systems and the disc's top
// directory, the checks of the medium, the layout and the recording. The derived classes put in the files.
#pragma once

#include "volume/direct_volume.h"

namespace ko {

struct DvdOptions {
  bool alignToBlocks = true;  // the sets of files begin on the medium's ECC blocks
  bool patchIfoFiles = true;
  bool joliet = false;
  bool alignLayerBreak = true;
  bool objectFilePerSource = false;
};

class BaseAvDvdVolume : public KoDirectVolume {
 public:
  ResultCode Create(Window window, const koVolOptionsW& options) override;

  // A refused medium stays mounted.
  ResultCode MountDev(Window window, DevObject& device) override;
  ResultCode GetSpaceAndTimeInfo(Window window, SpaceRecord& space) override;
  ResultCode GetUsedImageSpace(Window window, const koImageOptions& options, SpaceRecord& space) override;
  ResultCode WriteToDisc(Window window, CloseMode closeMode) override;
  ResultCode WriteToImage(Window window, const HostPath& path, const koImageOptions& options) override;

  const DvdOptions& dvdOptions() const { return options_; }
  bool IsHdDvd() const;

  // The highest numbers in use.
  virtual uint32_t GetNoOfTitleSets() const = 0;
  virtual uint32_t GetNoOfAudioTitleSets() const { return 0; }

 protected:
  BaseAvDvdVolume() = default;

  // Orders the files and lays the volume out. An override does its own work first. `space` may be null.
  virtual ResultCode Update(Window window, LayoutFor purpose, CloseMode closeMode, SpaceRecord* space);

  // Whether what the mounted medium holds allows this volume on it; its type is known to be suitable.
  virtual ResultCode CheckMediumContents(Window window);

  // The file systems and their copy-management information, without the top directory.
  ResultCode CreateEmptyFileSystems(bool joliet);

 private:
  ResultCode CreateDvdFileSystems(Window window, const koVolOptionsW& options);
  ResultCode CreateHdDvdFileSystem(Window window, const koVolOptionsW& options);
  ResultCode CreateZoneAndFileSystems(Window window, const koVolOptionsW& options);
  ResultCode CreateTopDirectory(std::u16string_view name);
  DevSessionParam DescribeSession(CloseMode closeMode) const;

  DvdOptions options_;
  bool udf250_ = false;
};

}  // namespace ko
