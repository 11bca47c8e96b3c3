// Paths inside a volume, wildcards, and the character classes that the name rules of the file systems share.
#pragma once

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

// None for everything beyond ASCII.
CharClass CharClassOf(char16_t unit);

}  // namespace ko
