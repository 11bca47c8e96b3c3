#include "runtime/host_callbacks.h"

#include <atomic>
#include <mutex>

#include "base/lasting.h"
#include "runtime/api_frame.h"
#include "runtime/library.h"
#include "runtime/log_file.h"

namespace ko {
namespace {

struct MessageCallbacks {
  KoMsgCbFunc narrow = nullptr;
  KoMsgCbFuncW wide = nullptr;
};

// Guards the message callbacks and the log. It is never held while a host's function runs. On Windows a mutex has a
// destructor, which must not run before a host's last call.
[[gnu::init_priority(101)]] Lasting<std::mutex> messageLock;
constinit MessageCallbacks messageCallbacks;
constinit std::atomic<KoStatCbFunc> statusCallback;

void Register(MessageCallbacks callbacks) {
  const std::lock_guard lock(*messageLock);
  messageCallbacks = callbacks;
}

MessageCallbacks LogIfDue(MsgSeverity severity, const std::u16string& text) {
  const Settings settings = LoadSettings();
  const std::lock_guard lock(*messageLock);
  if (settings.displayDebugMessages || (!messageCallbacks.narrow && !messageCallbacks.wide)) {
    const MutedMessages muted;
    WriteLogLine(LogFilePath(), settings.logFileInUtf8, severity, text);
  }
  return messageCallbacks;
}

}  // namespace

void RegisterMsgCbFunc(KoMsgCbFunc callback) { Register({.narrow = callback}); }
void RegisterMsgCbFuncW(KoMsgCbFuncW callback) { Register({.wide = callback}); }
void RegisterStatCbFunc(KoStatCbFunc callback) { statusCallback = callback; }

KoStatCbFunc RegisteredStatCbFunc() { return statusCallback; }

void MsgCbFunc(MsgSeverity severity, const std::u16string& text) {
  const MessageCallbacks callbacks = LogIfDue(severity, text);
  const ApiFrame* frame = ApiFrame::Current();
  Window window = frame ? frame->window() : nullptr;
  if (callbacks.wide) {
    const koMsgPieceW piece{.pText = text.c_str()};
    const koMsgInfoW message{Raw(severity), 1, &piece};
    callbacks.wide(window, &message);
  } else if (callbacks.narrow) {
    const std::string narrow = ko_wctmb(text);
    const koMsgPiece piece{.pText = narrow.c_str()};
    const koMsgInfo message{Raw(severity), 1, &piece};
    callbacks.narrow(window, &message);
  }
}

}  // namespace ko
