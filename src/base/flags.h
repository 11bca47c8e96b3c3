// Enumerations that are sets of bits.
#pragma once

#include <type_traits>

namespace ko {

// The number behind an enumerator.
template <class Enum>
requires std::is_enum_v<Enum>
constexpr auto Raw(Enum value) { return static_cast<std::underlying_type_t<Enum>>(value); }

// Whether the set holds any of the bits.
template <class Flags>
constexpr bool Has(Flags set, Flags bits) {
  return (Raw(set) & Raw(bits)) != 0;
}

template <class Flags>
constexpr bool HasAll(Flags set, Flags bits) {
  return (Raw(set) & Raw(bits)) == Raw(bits);
}

template <class Flags>
constexpr void SetFlag(Flags& set, Flags bits, bool on = true) {
  set = static_cast<Flags>(on ? Raw(set) | Raw(bits) : Raw(set) & ~Raw(bits));
}

}  // namespace ko

// Gives an enum class the bit operators. Goes behind the enumeration, at namespace scope.
#define KO_FLAGS(Flags)                                                                             \
  [[maybe_unused]] constexpr Flags operator|(Flags a, Flags b) {                                    \
    return static_cast<Flags>(::ko::Raw(a) | ::ko::Raw(b));                                         \
  }                                                                                                 \
  [[maybe_unused]] constexpr Flags operator&(Flags a, Flags b) {                                    \
    return static_cast<Flags>(::ko::Raw(a) & ::ko::Raw(b));                                         \
  }                                                                                                 \
  [[maybe_unused]] constexpr Flags operator~(Flags a) { return static_cast<Flags>(~::ko::Raw(a)); } \
  [[maybe_unused]] constexpr Flags& operator|=(Flags& a, Flags b) { return a = a | b; }             \
  [[maybe_unused]] constexpr Flags& operator&=(Flags& a, Flags b) { return a = a & b; }             \
  static_assert(std::is_enum_v<Flags>)
