// Writes into one track by address: anywhere on a disc that is written in place, and on the others by appending, with
// a link after every flush.
#pragma once

#include <optional>

#include "device/drive/disc_writer.h"

namespace ko {

// `number` may also be that of the track which would be made next.
DevStatus ReadIncParam(Mmc& mmc, const DevMedium& medium, uint32_t number, DevIncParam& param);

class PacketWriter {
 public:
  PacketWriter(DiscWriter disc, const DevIncParam& param) : disc_(disc), param_(param) {}

  DiscWriter& disc() { return disc_; }
  const DevIncParam& param() const { return param_; }
  // In bytes from the start of the track.
  uint64_t position() const;

  // These three only while nothing waits to be written.
  DevStatus Reload();
  DevStatus Change(SectorMode mode, WriteCode code);
  void SetCallback(DevIncCallback callback) { callback_ = std::move(callback); }

  // Goes to `address` unless that is kNoAddress, and stores where the track then stands.
  DevStatus MoveTo(uint32_t& address);
  // Null stands for zeros. Stops at the end of the track.
  DevStatus Write(const uint8_t* data, uint64_t size, uint64_t& written);
  DevStatus Flush(FlushKind kind);

 private:
  bool IsAppendOnly() const { return param_.packetSize == kVariablePackets; }
  DevStatus Begin();
  DevStatus EndRun();
  void StandAt(uint32_t address);

  DiscWriter disc_;
  DevIncParam param_;
  DevIncCallback callback_;
  std::optional<SectorStream> run_;  // the consecutive sectors being written
  uint32_t runStart_ = 0;
  bool cached_ = false;  // the drive may hold sectors that are not yet on the disc
};

}  // namespace ko
