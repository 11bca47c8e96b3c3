// Where an importer reads a recorded session: through a zone that lies over it, or straight from a device.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "platform/os.h"

namespace ko {

class DevObject;
class FsVolumeZone;

class SessionSource {
 public:
  explicit SessionSource(FsVolumeZone& zone);
  SessionSource(Window window, DevObject& device, uint32_t start);

  // The first sector of the session.
  uint32_t start() const { return start_; }
  // The first sector behind it, as the zone or the medium's track table has it, and no further than the medium can be
  // read: what lies there or further is not the session's. The end of the address space when the medium does not tell.
  uint64_t end() const { return end_; }
  // 0 when the device did not tell.
  uint32_t blockSize() const { return blockSize_; }
  // Null for a device.
  FsVolumeZone* zone() const { return zone_; }

  // `sector` is absolute; `block` has blockSize() bytes.
  ResultCode ReadSector(Window window, uint32_t sector, MutableBytes block) const;
  // For a zone whose medium can be read no further than `end`.
  void EndAt(uint64_t end) { end_ = std::min(end_, end); }
  // From now on, this source and its copies raise `reach` to one past each sector that they read.
  void TrackReach(uint32_t& reach) { reach_ = &reach; }

 private:
  FsVolumeZone* zone_ = nullptr;
  DevObject* device_ = nullptr;
  uint32_t start_;
  uint64_t end_ = UINT32_MAX;
  uint32_t blockSize_ = 0;
  uint32_t* reach_ = nullptr;
};

}  // namespace ko
