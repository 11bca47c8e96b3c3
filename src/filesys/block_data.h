// The base of a file-system structure that is recorded one logical block to a sector.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "device/subheader.h"
#include "engine/zone_data.h"

namespace ko {

// Moves `item` behind the others of `priority`, even when that is its priority already.
void Requeue(FsVolumeZoneData& item, DataPriority priority);

class BlockData : public FsVolumeZoneData {
 public:
  // These need the item to be in a zone.
  uint32_t blockSize() const;
  uint32_t GetSectorCount() const;

 protected:
  // Aligns the item to whole sectors.
  ResultCode Prepare() override;

  void SetSectorCount(uint32_t sectors);
  void SetDataSize(uint64_t userBytes);

  // Sends `bytes` as `blocks` blocks, filled up with zeros; Mode 2 sectors get their subheader.
  ResultCode SendBlocks(Window window, Bytes bytes, uint32_t blocks, Submode lastSubmode = Submode::Data) const;
  // The same for the whole of the item.
  ResultCode SendContents(Window window, Bytes bytes, Submode lastSubmode = Submode::Data) const;
};

}  // namespace ko
