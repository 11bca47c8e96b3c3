/*
 * Measures ISO 9660 structures in logical sectors; Place reckons in the unit that Prepare sets.
 */
#include "filesys/iso/sector_data.h"

#include <algorithm>
#include <bit>

#include "engine/zone.h"
#include "filesys/iso/structures.h"
#include "runtime/report.h"

namespace ko {

ResultCode IsoSectorData::Prepare() {
  SetUnit(std::max(zone()->sectorSize(), kIsoSectorSize));
  return ResultCode::Ok;
}

uint32_t IsoSectorData::logicalSectorSize() const { return std::max(zone()->userBytes(), kIsoSectorSize); }

ResultCode IsoVolumeDescriptor::Prepare() {
  constexpr uint32_t kSmallestBlock = 512;  // ECMA-119 6.2.2
  // The user bytes must be a power of two: 2048 passes, 2336 does not.
  if (zone()->unit() < kSmallestBlock || !std::has_single_bit(zone()->userBytes())) {
    return ReportFailure("Illegal block/sector size for an ISO 9660 volume", ResultCode::BadRequest);
  }
  return IsoSectorData::Prepare();
}

ResultCode IsoVolumeDescriptor::Place(Window) {
  // The offset only ever moves forward: with a unit of 2048 nothing lies before 16 * 2048 = 32768,
  // and a later offset stays.
  SetOffset(std::max(offset(), uint64_t{kIsoSystemAreaSectors} * unit()));
  SetLogicalSectorCount(1);
  return ResultCode::Ok;
}

ResultCode IsoVolumeDescriptor::SendDescriptor(Window window, Bytes descriptor) const {
  return SendContents(window, descriptor, kSubmodeEndOfFile);
}

}  // namespace ko
