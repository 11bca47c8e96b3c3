// Integers as they lie on a disc or in a file: fixed byte order, no alignment. They convert to and from plain
// integers, so a struct made of them reads like any other.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ko {

template <class Int, std::endian kOrder, size_t kSize = sizeof(Int)>
struct Endian {
  Endian() = default;
  constexpr Endian(Int value) {
    for (size_t i = 0; i < kSize; ++i) bytes[IndexOf(i)] = static_cast<uint8_t>(value >> (8 * i));
  }

  constexpr Int value() const {
    Int value = 0;
    for (size_t i = 0; i < kSize; ++i) value |= static_cast<Int>(static_cast<Int>(bytes[IndexOf(i)]) << (8 * i));
    return value;
  }
  constexpr operator Int() const { return value(); }

  uint8_t bytes[kSize];

 private:
  static constexpr size_t IndexOf(size_t significance) {
    return kOrder == std::endian::little ? significance : kSize - 1 - significance;
  }
};

using Le16 = Endian<uint16_t, std::endian::little>;
using Le32 = Endian<uint32_t, std::endian::little>;
using Le64 = Endian<uint64_t, std::endian::little>;
using Be16 = Endian<uint16_t, std::endian::big>;
using Be24 = Endian<uint32_t, std::endian::big, 3>;
using Be32 = Endian<uint32_t, std::endian::big>;
using Be64 = Endian<uint64_t, std::endian::big>;

// Both byte orders, one after the other (ECMA-119 7.2.3, 7.3.3). Reading takes the little-endian half.
template <class Int>
struct BothEndian {
  BothEndian() = default;
  constexpr BothEndian(Int value) : little(value), big(value) {}

  constexpr Int value() const { return little; }
  constexpr operator Int() const { return little; }

  Endian<Int, std::endian::little> little;
  Endian<Int, std::endian::big> big;
};

using Both16 = BothEndian<uint16_t>;
using Both32 = BothEndian<uint32_t>;

}  // namespace ko
