/*
 * Maps the three pages as one anonymous block, so a single munmap of the same length releases
 * them.
 */
#include "support/guarded_pages.h"

#include <sys/mman.h>

#include <cstring>

namespace ko::test {

GuardedPages::GuardedPages()
    : memory_(static_cast<char*>(
          mmap(nullptr, 3 * kPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
  // Fill first: once the page is read-only, this write would fault.
  std::memset(readOnly(), 'x', kPageSize);
  mprotect(readOnly(), kPageSize, PROT_READ);
  mprotect(inaccessible(), kPageSize, PROT_NONE);
}

GuardedPages::~GuardedPages() { munmap(memory_, 3 * kPageSize); }

}  // namespace ko::test
