// Rounding, and the small conversions that every disc format needs.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace ko {

inline constexpr uint32_t kKiB = 1024;
inline constexpr uint32_t kMiB = 1024 * kKiB;

template <std::integral Int>
constexpr Int DivideRoundingUp(Int value, std::type_identity_t<Int> divisor) {
  return static_cast<Int>(value / divisor + (value % divisor > 0 ? 1 : 0));
}

template <std::integral Int>
constexpr Int RoundUp(Int value, std::type_identity_t<Int> multiple) {
  return static_cast<Int>(DivideRoundingUp(value, multiple) * multiple);
}

template <std::integral Int>
constexpr Int RoundDown(Int value, std::type_identity_t<Int> multiple) {
  return static_cast<Int>(value - value % multiple);
}

// The value, or the largest that `Narrow` holds.
template <std::unsigned_integral Narrow>
constexpr Narrow Saturate(uint64_t value) {
  return value > std::numeric_limits<Narrow>::max() ? std::numeric_limits<Narrow>::max() : static_cast<Narrow>(value);
}

// The sum, or the largest number when it would wrap.
constexpr uint32_t SaturatingSum(uint32_t a, uint32_t b) { return Saturate<uint32_t>(uint64_t{a} + b); }

// What is left of `whole` when `part` is taken from it: 0 when there is not as much.
constexpr uint32_t Remainder(uint32_t whole, uint32_t part) { return whole > part ? whole - part : 0; }

// Whether the value equals one of the candidates.
template <class T, class... Candidates>
constexpr bool IsOneOf(const T& value, const Candidates&... candidates) {
  return ((value == candidates) || ...);
}

constexpr uint8_t ToBcd(uint32_t value) { return static_cast<uint8_t>((value / 10 % 10) << 4 | value % 10); }
constexpr uint32_t FromBcd(uint8_t bcd) { return (bcd >> 4) * 10U + (bcd & 0x0FU); }

}  // namespace ko
