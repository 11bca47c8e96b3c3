#include "filesys/session_source.h"

#include <algorithm>

#include "device/dev_object.h"
#include "engine/zone.h"

namespace ko {

SessionSource::SessionSource(FsVolumeZone& zone) : zone_(&zone), start_(zone.start()), blockSize_(zone.userBytes()) {}

SessionSource::SessionSource(Window window, DevObject& device, uint32_t start) : device_(&device), start_(start) {
  if (!Failed(device.GetInfo(window, /*refresh=*/false))) blockSize_ = device.info().blockSize;
}

ResultCode SessionSource::ReadSector(Window window, uint32_t sector, MutableBytes block) const {
  if (reach_) *reach_ = std::max(*reach_, sector + 1);
  if (zone_) return zone_->ReadSector(window, sector, block);
  uint32_t sectorsRead = 0;
  const SectorReadRequest request{.sector = sector, .count = 1, .buffer = block};
  return FsMapError(device_->ReadWithMessage(window, request, Quiet::Yes, sectorsRead));
}

}  // namespace ko
