#include "platform/os.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <mutex>

namespace ko {

CsResult CsInit() { return CsResult::Ok; }
void CsExit() {}

OsFlags CsOsFlags() { return OsFlagsOfVersion(10, 0, false); }

// Our conversions are built in.
bool IsCodePageInstalled(uint32_t /*codePage*/) { return true; }

HostPath CsGetModuleFileName() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? HostPath(std::string_view(path, length)) : HostPath();
}

uint32_t CsGetCurrentThreadId() { return gettid(); }

CsResult CsSetThreadPriority(uint32_t priority) {
  return priority <= kHighestThreadPriority ? CsResult::Ok : CsResult::BadArgument;
}

bool IsValidHandle(void* systemHandle) {
  const auto descriptor = reinterpret_cast<uintptr_t>(systemHandle);
  return descriptor <= INT_MAX && fcntl(static_cast<int>(descriptor), F_GETFD) != -1;
}

std::optional<int32_t> CsGetTimeZoneOffset() {
  // The C library locks its zone data itself, but out of ThreadSanitizer's sight.
  static std::mutex zoneMutex;
  const std::lock_guard lock(zoneMutex);
  tzset();
  const time_t now = time(nullptr);
  tm local{};
  if (!localtime_r(&now, &local)) return std::nullopt;
  return static_cast<int32_t>(local.tm_gmtoff / 60);
}

bool IsWindowOfThisProcess(Window /*window*/) { return true; }
bool CsPumpMessage(Window /*window*/) { return false; }

void* AllocateMemoryBlock() {
  // Twice the size holds an aligned block; the rest goes straight back.
  void* mapping = mmap(nullptr, 2 * kMemoryBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto address = reinterpret_cast<uintptr_t>(mapping);
  const size_t lead = kMemoryBlockSize - address % kMemoryBlockSize;
  char* block = static_cast<char*>(mapping) + lead;
  munmap(mapping, lead);
  if (lead < kMemoryBlockSize) munmap(block + kMemoryBlockSize, kMemoryBlockSize - lead);
  // One request is cheaper than a fault for each page.
  madvise(block, kMemoryBlockSize, MADV_POPULATE_WRITE);
  return block;
}

void FreeMemoryBlock(void* block) { munmap(block, kMemoryBlockSize); }

}  // namespace ko
