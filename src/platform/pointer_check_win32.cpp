/*
 * Decides from the protection of the pages whether a range can be read, written or executed. All
 * three checks walk the range region by region and differ only in the protections they accept.
 */
#include "platform/pointer_check.h"

#include <cstdint>

#include "platform/win32.h"

namespace ko {
namespace {

constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
// PAGE_EXECUTE alone is left out, as it does not grant reading.
constexpr DWORD kReadable = kWritable | PAGE_READONLY | PAGE_EXECUTE_READ;

bool IsBadRange(const void* address, size_t size, DWORD protections) {
  auto next = reinterpret_cast<uintptr_t>(address);
  // The second test keeps `next + size` from wrapping, which would end the walk before it began.
  // Size 0 at a non-null address passes.
  if (!address || size > UINTPTR_MAX - next) return true;
  for (const uintptr_t end = next + size; next < end;) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void*>(next), &region, sizeof region) == 0) return true;
    // Touching a guard page raises an exception and removes the guard, so it counts as bad despite
    // its protection.
    if (region.State != MEM_COMMIT || (region.Protect & PAGE_GUARD) != 0 || (region.Protect & protections) == 0)
      return true;
    // A region has uniform attributes and may reach past the range, so a large buffer often takes
    // a single query.
    next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
  }
  return false;
}

}  // namespace

bool ResIsBadReadPtr(const void* address, size_t size) { return IsBadRange(address, size, kReadable); }
bool ResIsBadWritePtr(void* address, size_t size) { return IsBadRange(address, size, kWritable); }
bool ResIsBadCodePtr(const void* address) { return IsBadRange(address, 1, kExecutable); }

}  // namespace ko
