// Sends the Mode 2 sectors of a Video CD file. They are built where the engine wants them, a hundred or so at a time.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "device/subheader.h"
#include "engine/zone.h"
#include "formats/vcd/disc_format.h"

namespace ko {

inline constexpr Submode kRealTimeForm2 = Submode::RealTime | Submode::Form2;

// For the empty sectors behind a stream.
Subheader RearSubheader(VideoCdFormat format, uint8_t fileNumber);

class SectorWriter {
 public:
  SectorWriter(Window window, FsVolumeZone& zone) : window_(window), zone_(zone) {}

  // Room for one sector, subheader included, which the caller fills completely.
  ResultCode Next(MutableBytes& sector);
  // The rest of the sector is zero.
  ResultCode Put(const Subheader& subheader, Bytes data);
  ResultCode PutEmpty(const Subheader& subheader, uint32_t count);
  ResultCode Flush();

 private:
  Window window_;
  FsVolumeZone& zone_;
  MutableBytes space_;
  size_t used_ = 0;
};

}  // namespace ko
