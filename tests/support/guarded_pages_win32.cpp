/*
 * Commits the three pages in one allocation, then changes the protection of the second and third.
 */
#include "support/guarded_pages.h"

#include <windows.h>

#include <cstring>

namespace ko::test {

GuardedPages::GuardedPages()
    : memory_(static_cast<char*>(VirtualAlloc(nullptr, 3 * kPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))) {
  std::memset(readOnly(), 'x', kPageSize);
  DWORD before = 0;
  VirtualProtect(readOnly(), kPageSize, PAGE_READONLY, &before);
  VirtualProtect(inaccessible(), kPageSize, PAGE_NOACCESS, &before);
}

// MEM_RELEASE demands a size of 0 and frees the whole reservation at once.
GuardedPages::~GuardedPages() { VirtualFree(memory_, 0, MEM_RELEASE); }

}  // namespace ko::test
