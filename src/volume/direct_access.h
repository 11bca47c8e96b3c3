// Reads and writes the sectors of a volume's medium by address. A medium that is written in packets has one of them
// buffered, so that single sectors can be changed.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "device/dev_medium.h"
#include "platform/os.h"

namespace ko {

class DevObject;
class KoVolume;

class VolDirectAccess {
 public:
  explicit VolDirectAccess(KoVolume& owner) : owner_(owner) {}

  // Calls nest. The last End flushes, and leaves the access idle whatever comes of that.
  ResultCode Begin(Window window);
  ResultCode End(Window window);

  bool active() const { return nesting_ != 0; }
  const koDirectAccessInfo& info() const { return info_; }
  // From here on the medium has never been written, and reads as zeros; kNoAddress when that is not known.
  uint32_t writtenEnd() const { return writtenEnd_; }

  // These answer BadRequest while the access is idle.
  ResultCode Read(Window window, uint32_t sector, MutableBytes sectors);
  ResultCode Write(Window window, uint32_t sector, Bytes sectors);
  // Returns when all that was written is on the medium.
  ResultCode Flush(Window window);
  // Hands a packet that is only partly written to the drive, whose cache outlives the host; the buffer keeps it for the
  // writes that fill it. Only for a medium that is written in place.
  ResultCode WriteThrough(Window window);

 private:
  DevObject& device() const;
  uint32_t CountOf(Bytes sectors) const { return static_cast<uint32_t>(sectors.size() / info_.SectorSize); }
  size_t SizeOf(uint32_t count) const { return size_t{count} * info_.SectorSize; }

  ResultCode OpenSequentialTrack(Window window);
  ResultCode OpenOnlyTrack(Window window);
  void Close(Window window);

  ResultCode ReadMedium(Window window, uint32_t sector, MutableBytes sectors);
  ResultCode WriteMedium(Window window, uint32_t sector, Bytes packets);
  ResultCode WriteIntoPacket(Window window, uint32_t sector, Bytes sectors);
  ResultCode WriteBufferedPacket(Window window);

  KoVolume& owner_;
  uint32_t nesting_ = 0;
  koDirectAccessInfo info_{};
  uint32_t writtenEnd_ = kNoAddress;
  bool needsSync_ = false;  // the drive's cache may hold data
  ByteVector packet_;
  uint32_t bufferedPacket_ = kNoAddress;  // the first sector of `packet_`, while it holds one
  bool packetWaits_ = false;              // `packet_` has sectors that the medium has not
};

}  // namespace ko
