// Verifies one recorded zone: reads it back and, on request, compares it with the bytes that the
// zone sends a second time.
#pragma once

#include <cstdint>

#include "engine/verify_reader.h"
#include "engine/zone.h"

namespace ko {

class RecordingProgress;

class FsVolumeVerify {
 public:
  FsVolumeVerify(const FsVolumeZone& zone, FsVolumeMedia& medium, const koRecOptions& options)
      : zone_(zone), compareForm2_(options.Option4 == 0), reader_(zone, medium, options) {}

  ResultCode Start(Window window, bool byAddress);

  // Compares bytes with those at their offset in the zone; null data stand for zeros. The offsets
  // ascend, and what lies between two calls is not looked at.
  ResultCode VerifyData(Window window, uint64_t offset, const uint8_t* data, size_t length);
  // Reads every sector without comparing.
  ResultCode ReadZone(Window window, RecordingProgress& progress);

 private:
  // The bytes of a read-back sector that must equal the start of the sector sent.
  ResultCode ComparedPart(const DevReadReport& buffer, uint32_t sector, Bytes& part) const;
  void ReleaseWhenUsedUp(const DevReadReport& buffer, uint32_t nextSector);

  const FsVolumeZone& zone_;
  bool compareForm2_;
  uint64_t verified_ = 0;
  VerifyReader reader_;
};

}  // namespace ko
