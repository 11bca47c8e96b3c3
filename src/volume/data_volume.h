// A volume of files and directories: one track with ISO 9660, Joliet and UDF in any combination.
#pragma once

#include <optional>

#include "volume/data_image_volume.h"

namespace ko {

class DataVolume : public DataImageVolume {
 public:
  ResultCode Create(Window window, const koVolOptionsW& options) override;

  ResultCode DirectRecCheck(Window window, uint32_t title, const koDirectRecParam& param, koDirectRecInfo& info) final;
  ResultCode DirectRecBegin(Window window, uint32_t title, const koDirectRecParam& param, koDirectRecInfo& info) final;
  ResultCode DirectRecWrite(Window window, Bytes sectors, koDirectRecInfo& info) final;
  ResultCode DirectRecEnd(Window window) final;
  ResultCode DirectRecRetrieveFile(Window window, uint32_t section, koDirectRecInfo& info) final;
  ResultCode DirectRecRecoverFile(Window window, uint32_t sectorCount) final;
  ResultCode DirectRecDeleteFile(Window window) final;

 protected:
  ResultCode AdoptMedium(Window window) override;

  // What every volume with a data zone does before it has file systems.
  ResultCode CreateEmpty(Window window, const koVolOptionsW& options);
  // Whether a file system can be recorded in such a track.
  static bool IsDataTrackMode(SectorMode mode);
  // Gives the data zone the mode that goes with a track of this mode.
  ResultCode CheckDataMode(SectorMode trackMode);
  // CheckReadyForLayout, and a refresh.
  ResultCode CheckMediumIsReady(Window window);

 private:
  ResultCode VdrCheckVolume(Window window, uint32_t title, const koDirectRecParam& param, VdrInfo& info) final;
  ResultCode TakeDataMode(uint32_t dataMode);
  SectorMode ChooseCdMode() const;

  // On a CD; without one the volume follows the disc.
  std::optional<SectorMode> dataMode_;
};

}  // namespace ko
