// A bare volume for the tests of the engine and the file systems, and its way into an image file.
#pragma once

#include <string>

#include "device/dev_session.h"
#include "engine/fs_volume.h"
#include "support/image_options.h"

namespace ko::test {

// One zone of 2,048-byte sectors to begin with.
class TestVolume : public FsVolume {
 public:
  explicit TestVolume(ZoneMode mode = ZoneMode::Block2048);

  FsVolumeZone& zone() { return zone_; }

  // Sectors are read from this image file from now on, as the importers do through the zone.
  void ReadFrom(const std::string& imagePath) { imagePath_ = imagePath; }
  ResultCode ReadSectors(Window window, const SectorReadRequest& request, uint32_t* sectorsRead) override;

 private:
  FsVolumeZone zone_;
  std::string imagePath_;
};

// A track for each zone that is to be recorded.
DevSessionParam SessionFor(const FsVolume& volume);

ResultCode LayOutImage(FsVolume& volume, const koImageOptions& options = ImageOptions(), SpaceRecord* space = nullptr);
// Only a layout for writing with `layoutOnly`, which leaves the file empty.
ResultCode WriteImage(FsVolume& volume, const std::string& path, const koImageOptions& options = ImageOptions(),
                      bool layoutOnly = false);

}  // namespace ko::test
