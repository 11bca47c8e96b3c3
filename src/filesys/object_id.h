// The identifier of a directory entry as it is recorded, and its name as text. Both are short and made often, so
// they live in place rather than on the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text.h"

namespace ko {

enum class EntryKind : uint8_t { File, Directory };

// Up to 255 units, the longest identifier of any file system. What does not fit is dropped.
template <class Unit>
class ShortSequence {
 public:
  static constexpr size_t kCapacity = 255;

  ShortSequence() {}  // leaves the unused units uninitialised
  explicit ShortSequence(std::span<const Unit> units) { Append(units); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Unit* data() { return units_; }
  const Unit* data() const { return units_; }
  Unit* begin() { return units_; }
  const Unit* begin() const { return units_; }
  Unit* end() { return units_ + size_; }
  const Unit* end() const { return units_ + size_; }
  Unit back() const { return units_[size_ - 1]; }

  // Units beyond the old size are for the caller to fill.
  void Resize(size_t size) { size_ = static_cast<uint8_t>(std::min(size, kCapacity)); }

  void Append(Unit unit) {
    if (size_ < kCapacity) units_[size_++] = unit;
  }
  void Append(std::span<const Unit> units) {
    const size_t count = std::min(units.size(), kCapacity - size_);
    std::copy_n(units.data(), count, end());
    Resize(size_ + count);
  }

 private:
  Unit units_[kCapacity];
  uint8_t size_ = 0;
};

// ISO 9660: OEM characters. Joliet: big-endian UCS-2. Both without the version. UDF: OSTA compressed Unicode.
using ObjectId = ShortSequence<uint8_t>;

class EntryName : public ShortSequence<char16_t> {
 public:
  using ShortSequence::ShortSequence;

  std::u16string_view view() const { return {data(), size()}; }
};

// The names of a directory itself and of its parent.
constexpr bool IsDotName(std::u16string_view name) { return name == u"." || name == u".."; }

// False for an imported name that could lead a host that extracts the volume out of its directory.
constexpr bool IsSafeName(std::u16string_view name) {
  constexpr std::u16string_view kForbidden(u"/\\\0", 3);
  return !name.empty() && !IsDotName(name) && name.find_first_of(kForbidden) == name.npos;
}

inline void MakeUpperCase(std::span<char16_t> text) {
  for (char16_t& unit : text) {
    if (unit >= u'a') unit = unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : CsCharUpper(unit);
  }
}

}  // namespace ko
