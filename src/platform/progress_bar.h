// The progress of a long operation. The library opens no window: a bar is a series of events, which end at the host's
// status callback, and costs next to nothing when there is none.
#pragma once

#include <cstdint>
#include <string_view>

namespace ko {

enum class BarKind : uint32_t {
  VideoCdStream = 5,
  Recording = 6,
  Verifying = 7,
  Reading = 8,
  Erasing = 9,
  DvdStream = 10,
};

struct BarEvent {
  enum class Type : uint32_t { Opened = 0, Closed = 1, Text1 = 4, Text2 = 5, Range = 6, Position = 7, Step = 8 };

  Type type;
  BarKind kind;
  uint32_t total;
  uint32_t done;
  std::string_view text;
};

// Sets the one function of the process that hears every bar, on the bar's thread. It answers true to cancel.
using BarFunction = bool (*)(const BarEvent& event);
void MsgRegisterStatFunc(BarFunction function);

class ProgressBar {
 public:
  // The position that fills any bar.
  static constexpr uint32_t kFull = UINT32_MAX;

  explicit ProgressBar(BarKind kind);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar();

  void SetText1(std::string_view text);
  void SetText2(std::string_view text);
  void SetRange(uint32_t total);
  void SetPos(uint32_t position);
  void AddPos(uint32_t step);

  // Once true it stays so. An operation that cannot be stopped does not ask.
  bool HasBeenCancelled() const { return cancelled_; }

 private:
  void Raise(BarEvent::Type type, std::string_view text = {});

  BarKind kind_;
  uint32_t total_ = 0;
  uint32_t done_ = 0;
  bool cancelled_ = false;
};

}  // namespace ko
