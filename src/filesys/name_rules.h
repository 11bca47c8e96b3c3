// The rules by which a file set turns the name of an object into an identifier, and the limits of its tree.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/flags.h"
#include "filesys/object_id.h"

namespace ko {

// What becomes of a name that the rules had to change.
enum class ReplacementMode : uint8_t {
  Refuse,
  Replace,          // an identifier that is taken gets a numeric suffix
  ReplaceWithHash,  // every changed identifier gets a hash of the name as its suffix
};

// UDF reads only AlternateName, KeepCase, KeepControls and KeepHostReserved.
enum class NameFlags : uint32_t {
  None = 0,
  AlternateName = 0x1,     // the volume model starts from the source's short name
  AlwaysSeparator = 0x10,  // a file without extension still ends in "."
  Version = 0x20,          // files are recorded with ";1"
  KeepCase = 0x100,
  Relaxed = 0x200,  // drop some classes of characters, instead of keeping a- or d-characters only
  KeepControls = 0x400,
  KeepBlanks = 0x1000,
  KeepDots = 0x2000,  // in the name part
  KeepHostReserved = 0x4000,
  KeepPunctuation = 0x8000,
};
KO_FLAGS(NameFlags);

// In bytes of the identifier.
struct NameLengths {
  uint32_t name = 0;
  uint32_t extension = 0;
  uint32_t total = 0;
};

inline constexpr uint32_t kUnlimitedDepth = UINT32_MAX;

struct NameRules {
  ReplacementMode mode = ReplacementMode::Replace;
  NameFlags flags = NameFlags::None;
  uint32_t maxDepth = kUnlimitedDepth;  // levels of directories, counting the root
  NameLengths file;
  NameLengths directory;
  uint32_t maxPathLength = 0;  // in bytes of identifiers and separators

  const NameLengths& lengths(EntryKind kind) const { return kind == EntryKind::Directory ? directory : file; }
};

// The low `digits` hexadecimal digits of `value` end the name part, behind a mark. No digits: no suffix.
struct NameSuffix {
  uint32_t value = 0;
  uint32_t digits = 0;

  // The mark and the digits, in at most `room` characters: the high digits go first.
  EntryName Text(char16_t mark, uint32_t room) const {
    constexpr std::u16string_view kHexDigits = u"0123456789ABCDEF";
    constexpr uint32_t kBitsPerDigit = 4;
    constexpr uint32_t kMaxDigits = 8;
    EntryName text;
    if (digits == 0 || room == 0) return text;
    text.Append(mark);
    for (uint32_t digit = std::min({digits, kMaxDigits, room - 1}); digit-- > 0;) {
      text.Append(kHexDigits[(value >> kBitsPerDigit * digit) % kHexDigits.size()]);
    }
    return text;
  }
};

}  // namespace ko
