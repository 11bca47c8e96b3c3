/*
 * Runs a function on a std::thread and signals its end through a manual-reset event, so that a
 * waiter can set a time-out, which std::thread::join does not offer. Start clears the event before
 * the thread exists, the thread sets it as its last step, and Join waits for it before the real
 * join.
 */
#include "platform/sync.h"

#include <system_error>

#include "base/result.h"
#include "platform/message.h"

namespace ko {
namespace {

constexpr uint32_t kPatienceMilliseconds = 60'000;

}  // namespace

CsResult CsThread::Start(std::function<void()> function) {
  if (thread_.joinable()) return CsResult::AlreadyHeld;
  finished_.Reset();
  try {
    thread_ = std::thread([this, function = std::move(function)] {
      function();
      finished_.Set();
    });
  } catch (const std::system_error& error) {
    const auto code = static_cast<unsigned>(error.code().value());
    MsgPrint(MsgSeverity::Error, MsgId::InternalError, {Format("Failed to create thread (code %u).", code)});
    return CsResult::BadArgument;
  }
  return CsResult::Ok;
}

CsResult CsThread::Wait(Window window, uint32_t milliseconds) {
  return thread_.joinable() ? finished_.Wait(window, milliseconds) : CsResult::BadArgument;
}

void CsThread::Join(Window window) {
  if (!thread_.joinable()) return;
  if (Failed(Wait(window, kPatienceMilliseconds))) {
    MsgPrint(MsgSeverity::Error, MsgId::InternalError, {"Failed to terminate thread."});
    Ignore(Wait(window, kWaitForever));
  }
  // Short, since the event is set just before the thread's body ends. It leaves thread_
  // unjoinable, so Start can be used again.
  thread_.join();
}

}  // namespace ko
