// The library as a whole: its version, and the state that lives from loading to unloading.
#pragma once

#include <cstdint>

#include "platform/sync.h"
#include "runtime/settings.h"

namespace ko {

inline constexpr uint32_t kMajorVersion = 11;
inline constexpr uint32_t kMinorVersion = 0;
inline constexpr uint32_t kBuildNumber = 238;

// Starts no thread, reads no setting and touches no drive. False refuses the load.
bool AttachLibrary();
// Runs once, however often it is called. Handles that the host left open stay as they are, and so does everything that
// a call needs: a call that comes later still works, without messages.
void DetachLibrary();

// The first call reads them, and deletes the log of an earlier run unless it is to be kept.
Settings LoadSettings();

// The log file beside the program.
HostPath LogFilePath();

// "DLLKO.OPEN", which guards the device list and the count of open handles among all processes.
CsMutex& OpenMutex();

// Fills a record that is known to be writable.
void FillModuleInfo(koModuleInfo& info);
void FillModuleInfo(koModuleInfoW& info);

}  // namespace ko
