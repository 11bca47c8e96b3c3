// MPEG headers are strings of bit fields, most significant bit first. They are read here field by field, in the order
// and with the widths of the standards' syntax tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace ko::mpeg {

// The 33 bits of a clock value come in groups of these widths, each followed by a marker bit.
inline constexpr unsigned kClockGroups[] = {3, 15, 15};

// The four bits in front of a time stamp.
inline constexpr unsigned kDtsPrefix = 0b0001;
inline constexpr unsigned kPtsOnlyPrefix = 0b0010;
inline constexpr unsigned kPtsWithDtsPrefix = 0b0011;

// Bits beyond the end read as zero.
class BitReader {
 public:
  explicit BitReader(Bytes bytes) : bytes_(bytes) {}

  void Skip(size_t width) { position_ += width; }

  uint32_t Read(unsigned width) {
    uint32_t value = 0;
    for (; width > 0; --width, ++position_) {
      const unsigned byte = position_ / 8 < bytes_.size() ? bytes_[position_ / 8] : 0;
      value = (value << 1) | ((byte >> (7 - position_ % 8)) & 1);
    }
    return value;
  }

 private:
  Bytes bytes_;
  size_t position_ = 0;
};

}  // namespace ko::mpeg
