/*
 * Connects the library's plain function callbacks to the log objects of a test. The callbacks
 * carry no pointer to a log, so file-level pointers name the current ones. Message logs nest as a
 * stack linked by outer_, and each message reaches every log on it; they must be destroyed in
 * reverse order of creation. There is one progress log at a time.
 */
#include "support/message_log.h"

#include "runtime/host_callbacks.h"

namespace ko::test {
namespace {

MessageLog* currentMessageLog = nullptr;
ProgressLog* currentProgressLog = nullptr;

}  // namespace

MessageLog::MessageLog() : outer_(std::exchange(currentMessageLog, this)) { RegisterMsgCbFuncW(Receive); }

MessageLog::~MessageLog() {
  currentMessageLog = outer_;
  // An inner log leaves the callback registered, since the outer one still listens.
  if (!outer_) RegisterMsgCbFuncW(nullptr);
}

int32_t MessageLog::Receive(KoWindow window, const koMsgInfoW* message) {
  std::u16string text;
  // A message arrives in pieces, which are joined before conversion.
  for (int32_t i = 0; i < message->nPieces; ++i) text += message->pPieces[i].pText;
  for (MessageLog* log = currentMessageLog; log; log = log->outer_) {
    const std::lock_guard lock(log->mutex_);
    log->messages_.push_back({message->Severity, ConvertUtf16ToUtf8(text), window});
  }
  return 0;
}

std::vector<MessageLog::Message> MessageLog::messages() const {
  // The copy is made under the lock, so callers can walk it while further messages arrive.
  const std::lock_guard lock(mutex_);
  return messages_;
}

std::string MessageLog::text() const {
  std::string text;
  for (const Message& message : messages()) text += message.text + "\n";
  return text;
}

void MessageLog::Clear() {
  const std::lock_guard lock(mutex_);
  messages_.clear();
}

testing::AssertionResult MessageLog::Contains(std::string_view part) const {
  const std::string all = text();
  return testing::AssertionResult(all.find(part) != std::string::npos) << "the messages were:\n" << all;
}

ProgressLog::ProgressLog(Listener listener) : listener_(std::move(listener)) {
  currentProgressLog = this;
  RegisterStatCbFunc(Receive);
  frame_.emplace(nullptr, "");
}

ProgressLog::~ProgressLog() {
  RegisterStatCbFunc(nullptr);
  currentProgressLog = nullptr;
}

int32_t ProgressLog::Receive(const koStatInfo* status) {
  currentProgressLog->reports_.push_back(*status);
  // A listener's true becomes 1, which cancels; without a listener the answer is 0.
  return currentProgressLog->listener_ && currentProgressLog->listener_(*status);
}

}  // namespace ko::test
