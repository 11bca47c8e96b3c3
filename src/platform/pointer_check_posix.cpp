#include "platform/pointer_check.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "base/numbers.h"
#include "base/scope_exit.h"
#include "platform/os.h"

namespace ko {
namespace {

enum class Access { Read, Write };

void* PointerTo(uintptr_t address) { return reinterpret_cast<void*>(address); }

// Linux 5.14 and later fault a range in on request, and say so when its protection forbids that.
bool Populate(uintptr_t first, uintptr_t end, Access access) {
  const uintptr_t start = RoundDown(first, kPageSize);
  return madvise(PointerTo(start), end - start, access == Access::Write ? MADV_POPULATE_WRITE : MADV_POPULATE_READ) ==
         0;
}

// The way for older kernels, and the second opinion for mappings that cannot be populated: the kernel reads one byte
// of each page for us and, to test writing, stores it back.
bool CopyFromEachPage(uintptr_t first, uintptr_t end, Access access) {
  for (uintptr_t address = first; address < end; address = RoundDown(address, kPageSize) + kPageSize) {
    char scratch = 0;
    const iovec from{PointerTo(address), 1};
    const iovec to{access == Access::Write ? from.iov_base : &scratch, 1};
    if (syscall(SYS_process_vm_readv, getpid(), &to, 1, &from, 1, 0) == 1) continue;
    if (errno == EFAULT) return false;
    // A sandbox forbids the call; all that is left to ask is whether the page is mapped.
    if (msync(PointerTo(RoundDown(address, kPageSize)), 1, MS_ASYNC) != 0 && errno == ENOMEM) return false;
  }
  return true;
}

bool IsBadRange(const void* address, size_t size, Access access) {
  const auto first = reinterpret_cast<uintptr_t>(address);
  if (!address || size > UINTPTR_MAX - kPageSize || first > UINTPTR_MAX - kPageSize - size) return true;
  return size != 0 && !Populate(first, first + size, access) && !CopyFromEachPage(first, first + size, access);
}

}  // namespace

bool ResIsBadReadPtr(const void* address, size_t size) { return IsBadRange(address, size, Access::Read); }
bool ResIsBadWritePtr(void* address, size_t size) { return IsBadRange(address, size, Access::Write); }

// Only the map of the process tells code from data. It is slow to read, but callbacks are seldom passed.
bool ResIsBadCodePtr(const void* address) {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return ResIsBadReadPtr(address, 1);
  const ScopeExit closeMaps([&] { std::fclose(maps); });

  const auto wanted = reinterpret_cast<uintptr_t>(address);
  uintptr_t start = 0;
  uintptr_t end = 0;
  char execute = 0;
  while (std::fscanf(maps, "%" SCNxPTR "-%" SCNxPTR " %*c%*c%c%*[^\n]", &start, &end, &execute) == 3) {
    if (wanted >= start && wanted < end) return execute != 'x';
  }
  return true;
}

}  // namespace ko
