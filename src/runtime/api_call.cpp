/*
 * Carries an exported function from the checks of its caller to its stored result. Enter opens a
 * frame, checks, runs the work, turns an exception into a result code, releases the locks and then
 * stores the result. Lock and AcquireOpenMutex note in the object what they took, so ReleaseLocks
 * can give it back however the work ended.
 */
#include "runtime/api_call.h"

#include <cstring>
#include <new>

#include "platform/pointer_check.h"
#include "runtime/api_frame.h"
#include "runtime/library.h"
#include "runtime/report.h"

namespace ko {
namespace {

// Reports the exception being handled, as far as there is memory left to do so.
ResultCode ResultOfException(const char* name) noexcept {
  // Throwing again sorts the exception by type. The outer block catches what the reporting itself
  // throws and answers with a code that needs no memory.
  try {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      return ReportNoMemory(Format("%s()", name));
    } catch (...) {
      return ReportInternalError(Format("Unexpected exception in %s()", name));
    }
  } catch (...) {
    return ResultCode::NoMemory;
  }
}

}  // namespace

KoBool ApiCall::Enter(OpenLock openLock, FunctionRef<ResultCode()> work) noexcept {
  const bool badResultPointer = result_ && ResIsBadWritePtr(result_, sizeof *result_);
  // Optional, so that it is made inside the try block and a throw from its constructor also
  // becomes a result. It lives until the return, after the locks are released.
  std::optional<ApiFrame> frame;
  ResultCode result{};
  try {
    frame.emplace(window_, name_);
    result = CheckApiEnv(badResultPointer, openLock);
    if (!Failed(result)) result = work();
  } catch (...) {
    result = ResultOfException(name_);
  }
  ReleaseLocks();
  if (result_ && !badResultPointer) std::memcpy(result_, &result, sizeof *result_);
  return !Failed(result);
}

ResultCode ApiCall::CheckApiEnv(bool badResultPointer, OpenLock openLock) const {
  if (window_ && !IsWindowOfThisProcess(window_)) return ResultCode::BadHandle;
  if (badResultPointer) return ResultCode::BadPointer;
  if (openLock == OpenLock::Needed && Has(CsOsFlags(), OsFlags::Newer)) {
    return ReportInternalError("Running on unsupported operating system version");
  }
  return ResultCode::Ok;
}

ResultCode ApiCall::Lock(const void* hostHandle, HandleKind kind, Handle*& handle) {
  for (HandleLock& lock : locks_) {
    if (!lock.IsHeld()) return lock.Acquire(window_, hostHandle, kind, handle);
  }
  return ReportInternalError("Too many handles in ApiCall::Lock()");
}

ResultCode ApiCall::AcquireOpenMutex() {
  switch (OpenMutex().Wait(window_)) {
    case CsResult::Ok: break;
    case CsResult::AlreadyHeld: return ResultCode::Busy;
    case CsResult::NoFolder: return ResultCode::FileNotFound;
    default: return ResultCode::Internal;
  }
  holdsOpenMutex_ = true;
  return ResultCode::Ok;
}

void ApiCall::ReleaseLocks() {
  // The flag is cleared along with the release, so the work may call this early and Enter again
  // later. The handles follow, last place first, the reverse of the order in which Lock fills
  // them.
  if (std::exchange(holdsOpenMutex_, false)) OpenMutex().Release();
  for (size_t i = std::size(locks_); i-- > 0;) locks_[i].Release();
}

}  // namespace ko
