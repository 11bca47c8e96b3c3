// A path table (ECMA-119 6.9): all directories of a tree by level, by parent and by identifier.
#pragma once

#include <bit>
#include <cstdint>

#include "base/bytes.h"
#include "filesys/block_data.h"

namespace ko {

class IsoDirectory;

class IsoPathTable final : public BlockData {
 public:
  IsoPathTable(IsoDirectory& root, std::endian byteOrder, DataPriority priority);

  // In bytes, as of the last layout.
  uint32_t length() const { return length_; }

 private:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;

  ResultCode Build(ByteVector& table) const;

  IsoDirectory& root_;
  std::endian byteOrder_;
  uint32_t length_ = 0;
};

}  // namespace ko
