// Where the system hands the library its loading and unloading.
#include "runtime/library.h"

#ifdef _WIN32

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(module);
    return ko::AttachLibrary();
  }
  if (reason == DLL_PROCESS_DETACH) ko::DetachLibrary();
  return TRUE;
}

#else

namespace {

// A shared object cannot refuse to be loaded; what attaching lacked fails the calls that need it.
[[gnu::constructor]] void Attach() { ko::AttachLibrary(); }
[[gnu::destructor]] void Detach() { ko::DetachLibrary(); }

}  // namespace

#endif
