/*
 * Lets an importer read sectors in one way, whether a zone or a device lies beneath. The
 * constructor sets either zone_ or device_, and ReadSector chooses its path by zone_. The bounds
 * are there for callers to ask; ReadSector does not check them.
 */
#include "filesys/session_source.h"

#include <algorithm>
#include <optional>

#include "device/dev_object.h"
#include "engine/zone.h"

namespace ko {

namespace {

// Behind the last track of the session that holds `start`.
std::optional<uint64_t> SessionEnd(const DevMedium& disc, uint32_t start) {
  std::optional<uint8_t> session;
  for (uint32_t number = disc.info.firstTrack; disc.info.HasTrack(number); ++number) {
    if (disc.tracks[number].start <= start && start < disc.tracks[number].end()) session = disc.tracks[number].session;
  }
  if (!session) return std::nullopt;
  // A session may have several tracks: if they cover 11400 to 15000 and 15000 to 20000, a start of
  // 11400 gives 20000.
  uint64_t end = 0;
  for (uint32_t number = disc.info.firstTrack; disc.info.HasTrack(number); ++number) {
    if (disc.tracks[number].session == *session) end = std::max<uint64_t>(end, disc.tracks[number].end());
  }
  return end;
}

}  // namespace

SessionSource::SessionSource(FsVolumeZone& zone)
    : zone_(&zone), start_(zone.start()), end_(uint64_t{zone.start()} + zone.length()), blockSize_(zone.userBytes()) {}

SessionSource::SessionSource(Window window, DevObject& device, uint32_t start) : device_(&device), start_(start) {
  // After a failure blockSize_ stays 0 and end_ stays UINT32_MAX, the value also used when no
  // track holds `start`.
  if (Failed(device.GetInfo(window, /*refresh=*/false))) return;
  blockSize_ = device.info().blockSize;
  end_ = std::min(SessionEnd(device.medium(), start).value_or(end_), uint64_t{device.info().readableEnd});
}

ResultCode SessionSource::ReadSector(Window window, uint32_t sector, MutableBytes block) const {
  // Raised before the read, so that a sector that fails counts too.
  if (reach_) *reach_ = std::max(*reach_, sector + 1);
  if (zone_) return zone_->ReadSector(window, sector, block);
  uint32_t sectorsRead = 0;
  const SectorReadRequest request{.sector = sector, .count = 1, .buffer = block};
  return FsMapError(device_->ReadWithMessage(window, request, Quiet::Yes, sectorsRead));
}

}  // namespace ko
