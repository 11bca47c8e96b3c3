// The base of the structures that ISO 9660 records in whole logical sectors, which may span several blocks.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "filesys/block_data.h"

namespace ko {

class IsoSectorData : public BlockData {
 protected:
  ResultCode Prepare() override;

  // The user bytes of a logical sector.
  uint32_t logicalSectorSize() const;
  void SetLogicalSectorCount(uint64_t sectors) { SetSize(sectors * unit()); }
};

// One sector of the volume descriptor set.
class IsoVolumeDescriptor : public IsoSectorData {
 protected:
  explicit IsoVolumeDescriptor(DataPriority priority) {
    SetDataPriority(priority);
    SetFlags(ZoneDataFlags::Publishes);
  }

  ResultCode Prepare() override;
  ResultCode Place(Window window) override;

  // The whole of a derived class's Write.
  ResultCode SendDescriptor(Window window, Bytes descriptor) const;
};

}  // namespace ko
