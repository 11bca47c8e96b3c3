// What all data volumes share: the two ways of writing, the space queries and the close mode.
#pragma once

#include "volume/direct_volume.h"

namespace ko {

class DataVolumeBase : public KoDirectVolume {
 public:
  ResultCode GetSpaceAndTimeInfo(Window window, SpaceRecord& space) override;
  ResultCode GetUsedImageSpace(Window window, const koImageOptions& options, SpaceRecord& space) override;
  // Ends unmounted, unless the layout fails.
  ResultCode WriteToDisc(Window window, CloseMode closeMode) override;
  ResultCode WriteToImage(Window window, const HostPath& path, const koImageOptions& options) override;

 protected:
  DataVolumeBase() = default;

  // Lays the volume out on the mounted medium. `space` may be null.
  virtual ResultCode Update(Window window, LayoutFor purpose, SpaceRecord* space) = 0;

  // How the next session ends.
  CloseMode closeMode() const;
  void SetCloseMode(CloseMode closeMode) { closeMode_ = closeMode; }

 private:
  ResultCode CheckImageContents() const;
  ResultCode UpdateForImage(Window window, LayoutFor purpose, SpaceRecord* space);

  CloseMode closeMode_ = CloseMode::CloseDisc;
};

}  // namespace ko
