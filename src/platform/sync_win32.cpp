/*
 * Implements the mutex and the event on Windows kernel objects. Both wait through WaitFor, which
 * serves the window's messages meanwhile and turns the outcome into a CsResult. The kernel decides
 * who owns a mutex; holder is kept beside it so that Wait can refuse a second entry, which a
 * Windows mutex would grant its owner.
 */
#include "platform/sync.h"

#include <atomic>
#include <new>

#include "base/result.h"
#include "platform/message.h"
#include "platform/win32.h"

namespace ko {
namespace {

HANDLE Created(HANDLE object) {
  if (!object) throw std::bad_alloc();
  return object;
}

HANDLE CreateSharedMutex(const std::string& name) {
  if (HANDLE mutex = CreateMutexA(CsGetSecurityAttributes(), FALSE, name.c_str())) return mutex;
  // Creating asks for every right, which another user's mutex does not grant.
  return OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
}

DWORD WaitWhilePumping(HANDLE object, HWND window, DWORD milliseconds) {
  // With a single handle, MsgWaitForMultipleObjects reports new input as the index after it.
  constexpr DWORD kInputArrived = WAIT_OBJECT_0 + 1;
  while (window) {
    // Polled before each message, so that a steady flow of messages cannot hide a signalled
    // object. The blocking wait below is reached when no message was found, and starts its
    // time-out afresh: with 1000 ms and a message after 900 ms, the whole wait can last 1900 ms.
    if (const DWORD outcome = WaitForSingleObject(object, 0); outcome != WAIT_TIMEOUT) return outcome;
    const Pumped pumped = PumpOneMessage(window);
    // Pumping ends here, and the rest of the wait is a plain one without messages.
    if (pumped == Pumped::Quit) break;
    if (pumped == Pumped::Message) continue;
    const DWORD outcome = MsgWaitForMultipleObjects(1, &object, FALSE, milliseconds, QS_ALLINPUT);
    if (outcome != kInputArrived) return outcome;
  }
  return WaitForSingleObject(object, milliseconds);
}

CsResult WaitFor(HANDLE object, std::string_view name, Window window, uint32_t milliseconds) {
  switch (WaitWhilePumping(object, static_cast<HWND>(window), milliseconds)) {
    case WAIT_OBJECT_0: return CsResult::Ok;
    // The previous holder ended without releasing. Windows has still made this thread the owner,
    // so the wait counts as a success and needs its Release.
    case WAIT_ABANDONED_0: MsgPrint(MsgSeverity::Warning, MsgId::WaitAbandoned, {name}); return CsResult::Ok;
    case WAIT_TIMEOUT:
      // kWaitForever has the value of INFINITE, so a time-out there is no regular outcome and
      // becomes a failure.
      if (milliseconds != kWaitForever) return CsResult::TimedOut;
      MsgPrint(MsgSeverity::Error, MsgId::WaitTimedOut, {name});
      return CsResult::WaitFailed;
    default:
      // Read before MsgPrint, whose own system calls may replace it.
      const DWORD error = GetLastError();
      MsgPrint(MsgSeverity::Error, MsgId::WaitFailed, {name, error});
      return CsResult::WaitFailed;
  }
}

}  // namespace

struct CsMutex::Native {
  HANDLE mutex = nullptr;
  std::atomic<DWORD> holder = 0;
};

CsMutex::CsMutex(std::string name, Scope scope) : name_(std::move(name)), native_(std::make_unique<Native>()) {
  const bool shared = scope == Scope::Machine;
  if (shared && UsesGlobalNamespace()) name_.insert(0, "Global\\");
  // A mutex for this process is created without a name, so two with the same name stay separate;
  // name_ then serves messages alone.
  native_->mutex = Created(shared ? CreateSharedMutex(name_) : CreateMutexA(CsGetSecurityAttributes(), FALSE, nullptr));
}

CsMutex::~CsMutex() { CloseHandle(native_->mutex); }

CsResult CsMutex::Wait(Window window) {
  if (native_->holder == GetCurrentThreadId()) return CsResult::AlreadyHeld;
  KO_TRY(WaitFor(native_->mutex, name_, window, kWaitForever));
  native_->holder = GetCurrentThreadId();
  return CsResult::Ok;
}

void CsMutex::Release() {
  DWORD self = GetCurrentThreadId();
  // Clears holder only if it is this thread. For another thread the exchange changes nothing and
  // ReleaseMutex fails, which leads to the warning. It comes before ReleaseMutex because the next
  // owner may store its id at once.
  native_->holder.compare_exchange_strong(self, 0);
  if (ReleaseMutex(native_->mutex)) return;
  const DWORD error = GetLastError();
  MsgPrint(MsgSeverity::Warning, MsgId::ReleaseFailed, {name_, error});
}

struct CsEvent::Native {
  HANDLE event = nullptr;
};

CsEvent::CsEvent(ResetMode mode) : native_(std::make_unique<Native>()) {
  native_->event = Created(CreateEventA(CsGetSecurityAttributes(), mode == ResetMode::Manual, FALSE, nullptr));
}

CsEvent::~CsEvent() { CloseHandle(native_->event); }

CsResult CsEvent::Wait(Window window, uint32_t milliseconds) {
  return WaitFor(native_->event, "_unnamed_event_", window, milliseconds);
}

void CsEvent::Set() {
  if (!SetEvent(native_->event)) MsgPrint(MsgSeverity::Error, MsgId::InternalError, {"Failed to set event."});
}

void CsEvent::Reset() {
  if (!ResetEvent(native_->event)) MsgPrint(MsgSeverity::Error, MsgId::InternalError, {"Failed to reset event."});
}

}  // namespace ko
