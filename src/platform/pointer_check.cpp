/*
 * Checks structures that state their own length, and terminated strings, on top of the plain range
 * checks. Memory is read only after a check has accepted its page, and one check serves up to the
 * page's end to save system calls.
 */
#include "platform/pointer_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/os.h"

namespace ko {
namespace {

constexpr uint32_t kLengthSize = sizeof(uint32_t);

uint32_t StructLengthOf(const void* structure) {
  uint32_t length = 0;
  std::memcpy(&length, structure, sizeof length);
  return length;
}

// Access is granted by the page, so a check of one byte speaks for this many.
size_t BytesToPageEnd(const void* address) { return kPageSize - reinterpret_cast<uintptr_t>(address) % kPageSize; }

template <class Pointer>
bool IsBadStructure(Pointer structure, bool (*isBad)(Pointer, size_t)) {
  if (isBad(structure, kLengthSize)) return true;
  const uint32_t length = StructLengthOf(structure);
  // With 4096-byte pages, a structure 96 bytes before the page's end needs no second check for
  // length 80, but does for 200.
  return length > BytesToPageEnd(structure) && isBad(structure, length);
}

template <class Char>
bool IsBadString(const Char* text, size_t limit) {
  // The terminator may stand at index `limit` itself: with limit 3, "abc" passes and "abcd" is
  // bad.
  for (size_t length = 0; length <= limit;) {
    if (ResIsBadReadPtr(text + length, sizeof(Char))) return true;
    // A char16_t at an odd address can straddle two pages, which leaves 1 / 2 = 0 whole
    // characters; the minimum of 1 keeps the loop moving.
    const size_t checked = length + std::max<size_t>(BytesToPageEnd(text + length) / sizeof(Char), 1);
    for (; length < checked && length <= limit; ++length) {
      if (text[length] == 0) return false;
    }
  }
  return true;
}

}  // namespace

bool ResIsBadStructLenReadPtr(const void* structure) { return IsBadStructure(structure, ResIsBadReadPtr); }
bool ResIsBadStructLenWritePtr(void* structure) { return IsBadStructure(structure, ResIsBadWritePtr); }

void ResClearStructLen(void* structure) {
  const uint32_t length = StructLengthOf(structure);
  // The structure must have passed the write check. A length of 4 or less leaves nothing to clear,
  // and without the test the subtraction would wrap.
  if (length > kLengthSize) std::memset(static_cast<char*>(structure) + kLengthSize, 0, length - kLengthSize);
}

bool ResIsBadStringPtrOrLen(const char* text, size_t limit) { return IsBadString(text, limit); }
bool ResIsBadStringPtrOrLen(const char16_t* text, size_t limit) { return IsBadString(text, limit); }

}  // namespace ko
