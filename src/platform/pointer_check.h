// Whether a pointer of the host's can be used, asked of the system without touching the memory. Each check costs a
// system call. Null is bad whatever the size.
#pragma once

#include <cstddef>

namespace ko {

bool ResIsBadReadPtr(const void* address, size_t size);
bool ResIsBadWritePtr(void* address, size_t size);
bool ResIsBadCodePtr(const void* address);

template <class Result, class... Args>
bool ResIsBadCodePtr(Result (*function)(Args...)) {
  return ResIsBadCodePtr(reinterpret_cast<const void*>(function));
}

// For a structure that begins with its 32-bit length: that word, and as many bytes as it says.
bool ResIsBadStructLenReadPtr(const void* structure);
bool ResIsBadStructLenWritePtr(void* structure);
// Clears such a structure behind its length.
void ResClearStructLen(void* structure);

// Bad unless the text is readable and has at most `limit` characters before its terminator.
bool ResIsBadStringPtrOrLen(const char* text, size_t limit);
bool ResIsBadStringPtrOrLen(const char16_t* text, size_t limit);

}  // namespace ko
