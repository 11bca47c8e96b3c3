// UdfSBD records which blocks of a partition are free (ECMA-167 4/14.12): all that no item of the zone takes. Only an
// overwritable partition has a bitmap; on any other the item has no size.
#pragma once

#include <cstdint>

#include "filesys/block_data.h"
#include "filesys/udf/primitives.h"

namespace ko {

class UdfMetaDataPartition;
class UdfVolume;

class UdfSBD final : public BlockData {
 public:
  // For the physical partition, unless a metadata partition is given.
  explicit UdfSBD(const UdfVolume& volume, const UdfMetaDataPartition* metadata = nullptr)
      : volume_(volume), metadata_(metadata) {}

  // Both need the finished layout, and give zeros when there is no bitmap.
  uint32_t CountFreeBlocks() const;
  ResultCode GetExtent(LONG_AD& extent) const;

 private:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;

  uint32_t GetBitCount() const;
  template <class Visitor>
  void ForEachFreeRun(Visitor&& visit) const;

  const UdfVolume& volume_;
  const UdfMetaDataPartition* metadata_;
};

}  // namespace ko
