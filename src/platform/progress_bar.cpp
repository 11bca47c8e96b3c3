/*
 * Turns each change of a bar into an event for the registered function, sent on the calling thread
 * with the bar's current totals. Everything passes through Raise, which also collects the wish to
 * cancel.
 */
#include "platform/progress_bar.h"

#include <atomic>

#include "base/numbers.h"

namespace ko {
namespace {

std::atomic<BarFunction> barFunction;

}  // namespace

void MsgRegisterStatFunc(BarFunction function) { barFunction = function; }

ProgressBar::ProgressBar(BarKind kind) : kind_(kind) { Raise(BarEvent::Type::Opened); }
ProgressBar::~ProgressBar() { Raise(BarEvent::Type::Closed); }

void ProgressBar::SetText1(std::string_view text) { Raise(BarEvent::Type::Text1, text); }
void ProgressBar::SetText2(std::string_view text) { Raise(BarEvent::Type::Text2, text); }

void ProgressBar::SetRange(uint32_t total) {
  total_ = total;
  Raise(BarEvent::Type::Range);
}

void ProgressBar::SetPos(uint32_t position) {
  // kFull stands for the total known now, so SetRange has to come first; before it, the position
  // becomes 0.
  done_ = position == kFull ? total_ : position;
  Raise(BarEvent::Type::Position);
}

void ProgressBar::AddPos(uint32_t step) {
  // Added in 64 bits, so 4294967290 + 10 ends at 4294967295 instead of wrapping to 4.
  done_ = Saturate<uint32_t>(uint64_t{done_} + step);
  Raise(BarEvent::Type::Step);
}

void ProgressBar::Raise(BarEvent::Type type, std::string_view text) {
  // Loaded once, so that the function tested is the one called even if another thread registers a
  // new one in between.
  const BarFunction function = barFunction;
  if (function && function({type, kind_, total_, done_, text})) cancelled_ = true;
}

}  // namespace ko
