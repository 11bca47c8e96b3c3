// The frame around every exported function: the trace, the checks of the caller, the locks, and the way out for
// result codes and exceptions.
//
//   KoBool KoDevErase(KoWindow window, KoResult* result, KoDevHandle* device, uint32_t type) {
//     ApiCall call(GetApiName(ApiId::DevErase), window, result);
//     return call.With<DevHandle>(device, [&](DevHandle& handle) { return Erase(call.window(), handle, type); });
//   }
//
// Locks are taken in one order: the volume, the device, "DLLKO.OPEN".
#pragma once

#include <kodeon/core.h>

#include "base/function_ref.h"
#include "base/result.h"
#include "platform/os.h"
#include "runtime/api_names.h"
#include "runtime/handle.h"

namespace ko {

// Whether a function builds or changes the device list or the count of open handles.
enum class OpenLock { NotNeeded, Needed };

class ApiCall {
 public:
  ApiCall(const char* name, Window window, KoResult* result) : name_(name), window_(window), result_(result) {}

  Window window() const { return window_; }

  // Checks the caller, does the work, releases every lock and stores the result. True when that is KO_OK.
  KoBool Run(FunctionRef<ResultCode()> work) noexcept { return Enter(OpenLock::NotNeeded, work); }

  // The same under "DLLKO.OPEN".
  KoBool WithOpenMutex(FunctionRef<ResultCode()> work) noexcept {
    return Enter(OpenLock::Needed, [&] {
      KO_TRY(AcquireOpenMutex());
      return work();
    });
  }

  // The same under a handle's mutex. The work gets the T& behind the host's handle, and may delete it.
  template <class T, class Work>
  KoBool With(const void* hostHandle, Work work, OpenLock openLock = OpenLock::NotNeeded) noexcept {
    return Enter(openLock, [&]() -> ResultCode {
      T* handle = nullptr;
      KO_TRY(Lock(hostHandle, handle));
      if (openLock == OpenLock::Needed) KO_TRY(AcquireOpenMutex());
      return work(*handle);
    });
  }

  // For work that needs a second handle: the device after the volume, and a source device after that.
  template <class T>
  ResultCode Lock(const void* hostHandle, T*& handle) {
    Handle* found = nullptr;
    KO_TRY(Lock(hostHandle, T::kKind, found));
    handle = static_cast<T*>(found);
    return ResultCode::Ok;
  }

  ResultCode AcquireOpenMutex();
  // Before lengthy work that needs none of them.
  void ReleaseLocks();

 private:
  KoBool Enter(OpenLock openLock, FunctionRef<ResultCode()> work) noexcept;
  ResultCode CheckApiEnv(bool badResultPointer, OpenLock openLock) const;
  ResultCode Lock(const void* hostHandle, HandleKind kind, Handle*& handle);

  const char* name_;
  Window window_;
  KoResult* result_;
  HandleLock locks_[3];
  bool holdsOpenMutex_ = false;
};

}  // namespace ko
