// What the library tells a host while a test runs: its messages and its progress.
#pragma once

#include <gtest/gtest.h>
#include <kodeon/core.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/api_frame.h"

namespace ko::test {

// The message callback, for as long as it lives.
class MessageLog {
 public:
  struct Message {
    uint32_t severity;
    std::string text;  // UTF-8
    KoWindow window;
  };

  MessageLog();
  ~MessageLog();

  std::vector<Message> messages() const;
  // All of them, one to a line.
  std::string text() const;
  bool empty() const { return messages().empty(); }
  void Clear();

  testing::AssertionResult Contains(std::string_view part) const;

 private:
  static int32_t Receive(KoWindow window, const koMsgInfoW* message);

  MessageLog* outer_;
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
};

// The status callback, for as long as it lives. It also hears bars that run below the exported functions.
class ProgressLog {
 public:
  // Runs at each report; true cancels.
  using Listener = std::function<bool(const koStatInfo&)>;

  explicit ProgressLog(Listener listener = {});
  ~ProgressLog();

  const std::vector<koStatInfo>& reports() const { return reports_; }

 private:
  static int32_t Receive(const koStatInfo* status);

  Listener listener_;
  std::vector<koStatInfo> reports_;
  std::optional<ApiFrame> frame_;
};

}  // namespace ko::test
