// What the library needs of the operating system apart from files and locks: its version, the clocks, the caller's
// window, and memory by the page.
#pragma once

#include <kodeon/core.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/file_time.h"
#include "base/flags.h"
#include "platform/host_path.h"

namespace ko {

// The caller's window, or null. Opaque on Linux.
using Window = KoWindow;

enum class [[nodiscard]] CsResult : uint32_t{
    Ok = 0,
    NoFolder = 2,  // the folder of a lock that processes share does not exist (Linux)
    TimedOut = 11, NotCreated = 12, SystemFailure = 13, WaitFailed = 14, AlreadyHeld = 16, BadArgument = 22,
};

// ---- Start-up and version ----

enum class OsFlags : uint32_t {
  None = 0,
  Nt3 = 0x100,
  Nt4 = 0x200,
  Nt50 = 0x400,  // this and the next four: that version or a later one
  Nt51 = 0x800,
  Nt60 = 0x1000,
  Nt61 = 0x2000,
  Nt62 = 0x4000,
  NtFamily = 0xFF00,
  Server = 0x10000000,
  Newer = 0x40000000,  // than any version we know
};
KO_FLAGS(OsFlags);

OsFlags OsFlagsOfVersion(uint32_t major, uint32_t minor, bool server);

CsResult CsInit();
void CsExit();
// Linux counts as the newest known version, so that both builds write the same bytes.
OsFlags CsOsFlags();

bool IsCodePageInstalled(uint32_t codePage);

// ---- Process and threads ----

// The host's executable; empty when it cannot be had.
HostPath CsGetModuleFileName();
uint32_t CsGetCurrentThreadId();
inline constexpr uint32_t kHighestThreadPriority = 100;
// For the calling thread, from 0 (lowest) over 50 (normal) to the highest. A hint: Linux leaves the priority alone.
CsResult CsSetThreadPriority(uint32_t priority);
// Whether the system knows the handle (on Linux: the file descriptor).
bool IsValidHandle(void* systemHandle);

// ---- Time ----

FileTime CsGetSystemTimeAsFileTime();
// Minutes by which local time is now ahead of UTC. It asks the system, so keep it out of per-file work.
std::optional<int32_t> CsGetTimeZoneOffset();

inline constexpr uint32_t kMillisecondsPerSecond = 1000;

// Since the system started.
uint64_t CsGetMilliseconds();
void CsSleep(uint32_t milliseconds);

// ---- The caller's window ----

bool IsWindowOfThisProcess(Window window);
// Dispatches one pending message of this thread, dialog messages first. False when there was none; WM_QUIT counts as
// none and stays in the queue for the host's own loop.
bool CsPumpMessage(Window window);

// The limit keeps a window that is never idle from holding up the work.
inline void PumpWindowMessages(Window window, uint32_t limit = 1000) {
  for (uint32_t count = 0; window && count < limit && CsPumpMessage(window);) ++count;
}

// ---- Memory ----

inline constexpr size_t kPageSize = 4096;
inline constexpr size_t kMemoryBlockSize = 64 * 1024;

// kMemoryBlockSize bytes straight from the system, aligned to their size; null when there are none.
void* AllocateMemoryBlock();
void FreeMemoryBlock(void* block);

}  // namespace ko
