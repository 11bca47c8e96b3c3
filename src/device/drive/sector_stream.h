// Turns a stream of bytes into WRITE commands at consecutive addresses: it gathers pieces of any size into whole
// transfers, and gives each sector the form that the drive expects. After a failure it takes nothing more.
#pragma once

#include "device/dev_incremental.h"
#include "device/drive/mmc.h"

namespace ko {

// A sector as the caller hands it over, and as the drive takes it: cut or padded at its end.
struct WireFormat {
  static WireFormat Of(SectorMode mode, WriteType writeType);

  uint32_t callerSize = 0;
  uint32_t driveSize = 0;
  bool addsSubheader = false;
};

class SectorStream {
 public:
  // `transferSize` must hold a whole number of the medium's ECC blocks.
  SectorStream(Mmc mmc, WireFormat format, uint32_t address, size_t transferSize, DevIncCallback callback = {});

  // The caller's bytes so far, and the address of the sector that the next of them goes into.
  uint64_t bytesTaken() const { return taken_; }
  uint32_t address() const { return address_ + held_; }
  DevStatus status() const { return status_; }

  // Null stands for zeros.
  DevStatus Put(const uint8_t* data, uint64_t size);
  // Adds zeros until the stream has taken a multiple of so many sectors.
  DevStatus PadTo(uint32_t sectors);
  // Sends the whole sectors that are waiting; there must be no partial one.
  DevStatus Drain();

 private:
  size_t Gather(const uint8_t* data, uint64_t size);
  DevStatus Send(Bytes sectors);
  void Notify(DevIncEvent event, Bytes sectors) const;

  Mmc mmc_;
  WireFormat format_;
  DevIncCallback callback_;
  ByteVector buffer_;
  uint32_t address_;  // of the buffer's first sector
  uint32_t held_ = 0;
  uint64_t taken_ = 0;
  DevStatus status_ = DevStatus::Ok;
};

}  // namespace ko
