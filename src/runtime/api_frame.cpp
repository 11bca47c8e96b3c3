/*
 * Keeps a chain of the API calls active on a thread and passes progress on to the host's status
 * callback. The constructor makes a frame current and the destructor restores the outer one, so
 * frames must end on their own thread in reverse order. ReportProgress gathers bar events in
 * status_, whose state goes from none through begin and running to end.
 */
#include "runtime/api_frame.h"

#include <new>

#include "runtime/host_callbacks.h"
#include "runtime/library.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr size_t kLongestLeavingName = 31;

thread_local ApiFrame* currentFrame = nullptr;

// 0 for a bar that the host is not told about.
uint32_t StatusKindOf(BarKind kind) {
  switch (kind) {
    case BarKind::Recording: return KO_STAT_KIND_RECORDING;
    case BarKind::DvdStream: return KO_STAT_KIND_DVD_STREAM;
    case BarKind::Reading: return KO_STAT_KIND_READING;
    case BarKind::Erasing: return KO_STAT_KIND_ERASING;
    case BarKind::Verifying: return KO_STAT_KIND_VERIFYING;
    case BarKind::VideoCdStream: return KO_STAT_KIND_VIDEO_CD_STREAM;
  }
  return 0;
}

}  // namespace

ApiFrame::ApiFrame(Window window, const char* name)
    : outer_(currentFrame),
      window_(window),
      name_(name),
      traced_(LoadSettings().displayDebugMessages && !name_.empty()),
      statusCallback_(RegisteredStatCbFunc()) {
  // Current before the first trace and until after the last, so both traces are reported within
  // this frame.
  currentFrame = this;
  Trace("Entering", name_);
}

ApiFrame::~ApiFrame() {
  Trace("Leaving", name_.substr(0, kLongestLeavingName));
  currentFrame = outer_;
}

ApiFrame* ApiFrame::Current() { return currentFrame; }

bool ApiFrame::ReportProgress(const BarEvent& event) {
  if (!statusCallback_) return false;
  const uint32_t kind = StatusKindOf(event.kind);
  // A bar of another kind first ends the status of the previous one, so the host gets an end for
  // each kind that it saw begin.
  if (status_.Kind != kind) EndStatus();
  if (kind == 0) return false;

  // Also for a bar that goes on after one of another kind came between.
  status_.Kind = kind;
  switch (event.type) {
    case BarEvent::Type::Opened: cancelled_ = false; break;
    // EndStatus resets status_ but not cancelled_, and ignores what the callback returns, so this
    // answers with a cancellation asked for earlier.
    case BarEvent::Type::Closed: EndStatus(); return cancelled_;
    case BarEvent::Type::Text1: CopyText(status_.Text1, event.text); break;
    case BarEvent::Type::Text2: CopyText(status_.Text2, event.text); break;
    case BarEvent::Type::Range:
    case BarEvent::Type::Position:
    case BarEvent::Type::Step:
      status_.Range = event.total;
      // Keeps the position within the range: 120 done of 100 is passed on as 100.
      status_.Position = std::min(event.done, event.total);
      if (status_.State == KO_STAT_NONE) status_.State = KO_STAT_BEGIN;
      break;
  }
  // The state stays at none until the first range, position or step. Texts that come earlier are
  // only stored, and go out with that first call.
  if (status_.State != KO_STAT_NONE) {
    if (statusCallback_(&status_) != 0) cancelled_ = true;
    status_.State = KO_STAT_RUNNING;
  }
  return cancelled_;
}

void ApiFrame::EndStatus() {
  if (status_.State != KO_STAT_NONE) {
    status_.State = KO_STAT_END;
    // The last call shows a full bar, even when the work stopped early.
    status_.Position = status_.Range;
    statusCallback_(&status_);
  }
  status_ = {};
}

void ApiFrame::Trace(std::string_view verb, std::string_view name) const noexcept {
  if (!traced_) return;
  try {
    ReportMessage(std::string(verb) + " " + std::string(name) + ".", MsgSeverity::Info);
  } catch (const std::bad_alloc&) {
    // A trace is not worth a failure.
  }
}

}  // namespace ko
