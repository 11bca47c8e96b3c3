// OSTA CS0 (UDF 2.1.1), the character set of every text on a UDF volume: a compression id, then one or two bytes for
// each character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "filesys/object_id.h"

namespace ko {

// ECMA-167 1/7.2.1
struct UdfCharSpec {
  uint8_t type;
  char information[63];
};
static_assert(sizeof(UdfCharSpec) == 64);

inline constexpr UdfCharSpec kCs0CharSpec{0, "OSTA Compressed Unicode"};
// The character set list (ECMA-167 1/7.2.11) that names CS0 alone.
inline constexpr uint32_t kCs0Only = 1;

// The values are the compression ids.
enum class Compression : uint8_t { Narrow = 8, Wide = 16 };

// How PutDChars records a text: in which compression, and how many of its characters.
struct DCharsFit {
  Compression compression;
  size_t count;
};
DCharsFit FitDChars(std::u16string_view text, size_t capacity);
// As much of `text` as fits into `capacity` bytes, never ending in half a surrogate pair; no characters give no bytes.
// Where the narrow form, cut before the first character that it cannot hold, keeps as many as the wide one, it is used.
ObjectId PutDChars(std::u16string_view text, size_t capacity);
// Nothing for an unknown compression id.
std::optional<EntryName> GetDChars(Bytes dChars);
size_t CountDChars(Bytes dChars);

// The bodies of UdfDString.
void FillDString(Bytes dChars, MutableBytes payload, uint8_t& length);
std::u16string GetDStringText(Bytes payload, size_t maxCharacters);

// ECMA-167 1/7.2.12: a text in a field of fixed size.
template <size_t kFieldSize>
struct UdfDString {
  static constexpr size_t kCapacity = kFieldSize - 1;

  void SetBytes(Bytes dChars) { FillDString(dChars, payload, length); }
  void SetText(std::u16string_view text) { SetBytes(PutDChars(text, kCapacity)); }
  // A longer text is cut, with a warning.
  std::u16string GetText(size_t maxCharacters = kCapacity) const { return GetDStringText(payload, maxCharacters); }

  std::array<uint8_t, kCapacity> payload;
  uint8_t length;
};

}  // namespace ko
