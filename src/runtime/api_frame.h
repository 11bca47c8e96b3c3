// One running call of an exported function, as the callbacks see it: its window and the state of its progress bar.
// Frames nest when a host calls the library from a callback.
#pragma once

#include <kodeon/core.h>

#include "platform/os.h"
#include "platform/progress_bar.h"

namespace ko {

class ApiFrame {
 public:
  // Loads the settings at the first call, and traces the way in and out when debug messages are on.
  ApiFrame(Window window, const char* name);
  ApiFrame(const ApiFrame&) = delete;
  ApiFrame& operator=(const ApiFrame&) = delete;
  ~ApiFrame();

  // The newest frame of the calling thread, or null.
  static ApiFrame* Current();

  Window window() const { return window_; }

  // Passes a bar's event on to the host's status callback. True once the host has asked to cancel that bar.
  bool ReportProgress(const BarEvent& event);

 private:
  void EndStatus();
  void Trace(std::string_view verb, std::string_view name) const noexcept;

  ApiFrame* outer_;
  Window window_;
  std::string_view name_;
  bool traced_;
  KoStatCbFunc statusCallback_;
  koStatInfo status_{};
  bool cancelled_ = false;
};

}  // namespace ko
