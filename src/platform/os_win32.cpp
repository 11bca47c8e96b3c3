/*
 * Answers the library's questions to Windows. CsInit must come first: it fills the globals below,
 * which the getters for flags, namespace and security attributes hand out until CsExit clears the
 * flags and frees the descriptor. The globals have no lock, so neither call may overlap with their
 * use.
 */
#include "platform/os.h"

#include "platform/win32.h"
// After windows.h, which it needs.
#include <sddl.h>

namespace ko {
namespace {

OsFlags osFlags = OsFlags::None;
bool globalNamespace = false;
SECURITY_ATTRIBUTES securityAttributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};

// The system account and administrators get full access, authenticated users just
// kSharedObjectRights. The system allocates the descriptor, so CsExit must release it with
// LocalFree.
bool MakeSecurityDescriptor() {
  const std::string text = Format("D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x%lX;;;AU)", kSharedObjectRights);
  return ConvertStringSecurityDescriptorToSecurityDescriptorA(text.c_str(), SDDL_REVISION_1,
                                                              &securityAttributes.lpSecurityDescriptor, nullptr);
}

int PriorityLevel(uint32_t priority) {
  constexpr uint32_t kQuarter = kHighestThreadPriority / 4;
  if (priority == 0) return THREAD_PRIORITY_LOWEST;
  if (priority <= kQuarter) return THREAD_PRIORITY_BELOW_NORMAL;
  if (priority <= 2 * kQuarter) return THREAD_PRIORITY_NORMAL;
  if (priority <= 3 * kQuarter) return THREAD_PRIORITY_ABOVE_NORMAL;
  // In the real-time class, time-critical would mean 31, the highest priority there is, so the top
  // level stops at 26.
  const bool realTime = GetPriorityClass(GetCurrentProcess()) == REALTIME_PRIORITY_CLASS;
  return realTime ? THREAD_PRIORITY_HIGHEST : THREAD_PRIORITY_TIME_CRITICAL;
}

}  // namespace

CsResult CsInit() {
  if (osFlags != OsFlags::None) return CsResult::Ok;
  // An empty drive is a result for the host, not a dialog for the user.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS);

  OSVERSIONINFOEXW version{.dwOSVersionInfoSize = sizeof version};
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) return CsResult::NotCreated;
  if (!MakeSecurityDescriptor()) return CsResult::NotCreated;
  globalNamespace = (version.wSuiteMask & VER_SUITE_TERMINAL) != 0;
  // Set last, as the flags are the sign of success: after a failure they are still None, and
  // CsInit can be tried again.
  osFlags =
      OsFlagsOfVersion(version.dwMajorVersion, version.dwMinorVersion, version.wProductType != VER_NT_WORKSTATION);
  return CsResult::Ok;
}

void CsExit() {
  LocalFree(std::exchange(securityAttributes.lpSecurityDescriptor, nullptr));
  osFlags = OsFlags::None;
}

OsFlags CsOsFlags() { return osFlags; }
bool UsesGlobalNamespace() { return globalNamespace; }

// Null before CsInit and after CsExit, which Win32 takes as default security. The pointer leads to
// the global itself.
SECURITY_ATTRIBUTES* CsGetSecurityAttributes() {
  return securityAttributes.lpSecurityDescriptor ? &securityAttributes : nullptr;
}

bool IsCodePageInstalled(uint32_t codePage) { return IsValidCodePage(codePage); }

HostPath CsGetModuleFileName() {
  wchar_t path[kHostPathSize];
  const DWORD length = GetModuleFileNameW(nullptr, path, kHostPathSize);
  // A path that does not fit is cut and reported with the full buffer size, so that length counts
  // as failure too.
  return length > 0 && length < kHostPathSize ? HostPath(FromWide(path)) : HostPath();
}

uint32_t CsGetCurrentThreadId() { return GetCurrentThreadId(); }

CsResult CsSetThreadPriority(uint32_t priority) {
  if (priority > kHighestThreadPriority) return CsResult::BadArgument;
  return SetThreadPriority(GetCurrentThread(), PriorityLevel(priority)) ? CsResult::Ok : CsResult::BadArgument;
}

bool IsValidHandle(void* systemHandle) {
  DWORD flags = 0;
  return GetHandleInformation(systemHandle, &flags);
}

std::optional<int32_t> CsGetTimeZoneOffset() {
  // Bias is what local time lacks to UTC, hence the minus: Central European summer time gives
  // -(-60 + -60) = 120 minutes.
  TIME_ZONE_INFORMATION zone{};
  switch (GetTimeZoneInformation(&zone)) {
    case TIME_ZONE_ID_UNKNOWN: return -zone.Bias;
    case TIME_ZONE_ID_STANDARD: return -(zone.Bias + zone.StandardBias);
    case TIME_ZONE_ID_DAYLIGHT: return -(zone.Bias + zone.DaylightBias);
    default: return std::nullopt;
  }
}

bool IsWindowOfThisProcess(Window window) {
  DWORD process = 0;
  return GetWindowThreadProcessId(static_cast<HWND>(window), &process) != 0 && process == GetCurrentProcessId();
}

Pumped PumpOneMessage(HWND window) {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return Pumped::Nothing;
  if (message.message == WM_QUIT) {
    // Taking WM_QUIT off the queue used it up; posting it again lets the host's own loop see it.
    PostQuitMessage(static_cast<int>(message.wParam));
    return Pumped::Quit;
  }
  // True means the message has been processed, so dispatching it as well would handle it twice.
  if (!IsDialogMessageW(window, &message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return Pumped::Message;
}

bool CsPumpMessage(Window window) { return window && PumpOneMessage(static_cast<HWND>(window)) == Pumped::Message; }

// The system's allocation granularity is the block's size.
void* AllocateMemoryBlock() {
  return VirtualAlloc(nullptr, kMemoryBlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
// MEM_RELEASE demands size 0 and the very address that VirtualAlloc returned.
void FreeMemoryBlock(void* block) { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace ko
