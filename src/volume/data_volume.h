// A volume of files and directories: one track with ISO 9660, Joliet and UDF in any combination.
#pragma once

#include <optional>

#include "volume/data_image_volume.h"
#include "volume/direct_recording_volume.h"

namespace ko {

class DataVolume : public WithDirectRecording<DataImageVolume> {
 public:
  ResultCode Create(Window window, const koVolOptionsW& options) override;

 protected:
  ResultCode AdoptMedium(Window window) override;

  // What every volume with a data zone does before it has file systems.
  ResultCode CreateEmpty(Window window, const koVolOptionsW& options);
  // Whether a file system can be recorded in such a track.
  static bool IsDataTrackMode(SectorMode mode);
  // Gives the data zone the mode that goes with a track of this mode.
  ResultCode CheckDataMode(SectorMode trackMode);

 private:
  ResultCode VdrCheckVolume(Window window, uint32_t title, const koDirectRecParam& param, VdrInfo& info) final;
  ResultCode TakeDataMode(uint32_t dataMode);
  SectorMode ChooseCdMode() const;

  // On a CD; without one the volume follows the disc.
  std::optional<SectorMode> dataMode_;
};

}  // namespace ko
