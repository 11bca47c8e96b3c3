// Views of raw bytes, and the bounds-checked ways between bytes and the structs that describe them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ko {

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;
using ByteVector = std::vector<uint8_t>;

// A struct, array or number whose bytes are its whole value (so not a pointer or a view).
template <class T>
concept Plain = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !requires(T view) {
  view.subspan(0);
}
&&!requires(T view) { view.substr(0); };

template <Plain T>
Bytes AsBytes(const T& object) {
  return {reinterpret_cast<const uint8_t*>(&object), sizeof(T)};
}

template <Plain T>
MutableBytes AsMutableBytes(T& object) {
  return {reinterpret_cast<uint8_t*>(&object), sizeof(T)};
}

inline Bytes TextBytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }
inline std::string_view AsText(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Whether `count` bytes at `offset` lie inside; no sum can wrap.
constexpr bool Contains(Bytes bytes, uint64_t offset, uint64_t count) {
  return offset <= bytes.size() && count <= bytes.size() - offset;
}

// The part of [offset, offset + count) that lies inside.
template <class Byte>
constexpr std::span<Byte> Slice(std::span<Byte> bytes, uint64_t offset, uint64_t count = UINT64_MAX) {
  if (offset >= bytes.size()) return {};
  return bytes.subspan(offset, std::min<uint64_t>(count, bytes.size() - offset));
}

// A copy of the T at `offset`, or nothing when it does not lie inside.
template <Plain T>
std::optional<T> LoadAt(Bytes bytes, uint64_t offset = 0) {
  if (!Contains(bytes, offset, sizeof(T))) return std::nullopt;
  T object;
  std::memcpy(static_cast<void*>(&object), bytes.data() + offset, sizeof(T));
  return object;
}

// False, and nothing stored, when the object would not lie inside.
template <Plain T>
bool StoreAt(MutableBytes bytes, uint64_t offset, const T& object) {
  if (!Contains(bytes, offset, sizeof(T))) return false;
  std::memcpy(bytes.data() + offset, &object, sizeof(T));
  return true;
}

// Copies as much as fits and returns how much that was.
inline size_t CopyBytes(MutableBytes to, Bytes from) {
  const size_t count = std::min(to.size(), from.size());
  if (count != 0) std::memmove(to.data(), from.data(), count);
  return count;
}

inline void FillBytes(MutableBytes bytes, uint8_t value = 0) {
  if (!bytes.empty()) std::memset(bytes.data(), value, bytes.size());
}

inline bool EqualBytes(Bytes a, Bytes b) { return AsText(a) == AsText(b); }
inline bool StartsWith(Bytes bytes, std::string_view text) { return AsText(bytes).starts_with(text); }
inline bool IsAllZero(Bytes bytes) {
  return bytes.empty() || (bytes[0] == 0 && EqualBytes(bytes.first(bytes.size() - 1), bytes.subspan(1)));
}

inline void AppendBytes(ByteVector& to, Bytes bytes) {
  const size_t end = to.size();
  to.resize(end + bytes.size());
  CopyBytes(MutableBytes(to).subspan(end), bytes);
}

template <Plain T>
void Append(ByteVector& to, const T& object) {
  AppendBytes(to, AsBytes(object));
}

}  // namespace ko
