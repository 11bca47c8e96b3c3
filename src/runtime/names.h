// Paths inside a volume, wildcards, and the character classes that the name rules of the file systems share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/flags.h"
#include "base/result.h"

namespace ko {

inline constexpr char16_t kVolumeSeparator = u'\\';
// In UTF-16 units, without the terminator.
inline constexpr size_t kMaxVolumePathLength = 1023;
inline constexpr size_t kMaxObjectNameLength = 255;

// Drops leading and doubled backslashes and "." components; ".." stays for the directory look-up to resolve.
// PathTooLong when more than kMaxVolumePathLength units remain.
ResultCode NormalizePath(std::u16string_view path, std::u16string& normalized);

// Cuts at the last backslash; without one the directory is empty. ObjectNotFound when the name is empty.
ResultCode SplitPathName(std::u16string_view path, std::u16string_view& directory, std::u16string_view& name);

// "*" matches any run of characters and "?" exactly one. Case matters.
bool MatchWildcardW(std::u16string_view name, std::u16string_view pattern);

enum class CharClass : uint8_t {
  None = 0,
  ACharacter = 0x01,  // ECMA-119 7.4.1, and the lower-case letters
  DCharacter = 0x02,  // likewise
  Control = 0x10,
  Blank = 0x20,
  NotInHostNames = 0x40,
  Further = 0x80,  // the punctuation that strict name rules also refuse
};
KO_FLAGS(CharClass);

namespace names_detail {

inline constexpr auto kCharClassTable = [] {
  std::array<CharClass, 128> table{};
  const auto add = [&](CharClass charClass, std::string_view characters) {
    for (const char character : characters) table[static_cast<uint8_t>(character)] |= charClass;
  };
  add(CharClass::ACharacter | CharClass::DCharacter, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
  add(CharClass::ACharacter, " !\"%&'()*+,-./:;<=>?");
  for (size_t code = 0; code < ' '; ++code) table[code] |= CharClass::Control;
  add(CharClass::Blank, std::string_view("\0\t ", 3));
  add(CharClass::NotInHostNames, "\"*/:<>?\\|");
  add(CharClass::Further, "\"+:;<=>[]{}~@`|\x7F");
  return table;
}();

}  // namespace names_detail

// None for everything beyond ASCII. Inline, for it is asked of every character of every name.
inline CharClass CharClassOf(char16_t unit) {
  return unit < names_detail::kCharClassTable.size() ? names_detail::kCharClassTable[unit] : CharClass::None;
}

}  // namespace ko
