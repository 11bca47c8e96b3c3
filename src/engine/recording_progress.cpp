/*
 * Translates zone positions and byte counts into the position of a progress bar, and hands a
 * cancel back as a result. Positions are sectors counted from the start of the first zone to
 * record. BeginZone has to run before the first Step of a zone, because it sets the base position
 * and the step size that Step builds on. Without a first zone, or with an empty range, there is no
 * bar and Show reports Ok.
 */
#include "engine/recording_progress.h"

#include <algorithm>

#include "engine/fs_volume.h"
#include "engine/medium.h"
#include "platform/text.h"

namespace ko {
namespace {

constexpr uint32_t kMessagesPerStep = 10;
constexpr uint32_t kStepsPerSecondWithoutDrive = 10;
constexpr uint64_t kWellFilledPercent = 90;

// A zone counts whole when its data reach about 90 percent of it. In a zone of 1,000 sectors, data
// ending at 800 give 888, so 800 counts; data ending at 950 give 1,055, so all 1,000 count.
uint32_t LengthUpToLastData(const FsVolumeZone& zone) {
  const FsVolumeZoneData* const last = zone.FindLastDataAtOrBelow(kDefaultPriority);
  if (!last) return zone.length();
  const uint64_t end = DivideRoundingUp(last->GetEndOffset(), zone.sectorSize());
  return zone.length() > end * 100 / kWellFilledPercent ? static_cast<uint32_t>(end) : zone.length();
}

}  // namespace

RecordingProgress::RecordingProgress(BarKind kind, const FsVolume& volume, const FsVolumeMedia& medium,
                                     bool passesOverGaps) {
  const FsVolumeZone* const first = volume.GetFirstZoneToRecord();
  if (!first) return;
  const FsVolumeZone& last = *volume.GetLastZone();
  origin_ = first->start();
  range_ = last.start() + (passesOverGaps ? LengthUpToLastData(last) : last.length()) - origin_;
  if (range_ == 0) return;

  const bool onDrive = medium.kind() == MediumKind::Drive;
  const uint32_t perSecond = std::max(medium.info().sectorsPerSecond, 1U);
  // Rounding up keeps this at 1 or more, and Step divides by a product of it.
  granularity_ = onDrive ? perSecond : DivideRoundingUp(perSecond, kStepsPerSecondWithoutDrive);
  // Stopping a real recording would ruin the disc.
  cancellable_ = kind != BarKind::Recording || !onDrive || medium.info().simulating;

  bar_.emplace(kind);
  bar_->SetText1(Format("%s %u sectors/frames", kind == BarKind::Verifying ? "Verifying" : "Recording", range_));
  bar_->SetRange(range_);
}

ResultCode RecordingProgress::BeginZone(const FsVolumeZone& zone) {
  bytesPerStep_ = uint64_t{granularity_} * zone.sectorSize();
  bytesCounted_ = 0;
  return Show(zone.start() - origin_);
}

ResultCode RecordingProgress::Step(Window window, uint64_t bytes) {
  bytesCounted_ += bytes;
  if (const uint64_t steps = bytesCounted_ / bytesPerStep_; steps != 0) {
    // The remainder carries over to the next call: at 153,600 bytes a step, 400,000 bytes move the
    // bar two steps and leave 92,800.
    bytesCounted_ %= bytesPerStep_;
    KO_TRY(Show(position_ + steps * granularity_));
  }
  PumpWindowMessages(window, kMessagesPerStep);
  return ResultCode::Ok;
}

ResultCode RecordingProgress::EndZone(const FsVolumeZone& zone) { return Show(zone.end() - origin_); }

void RecordingProgress::Fill() {
  if (bar_) bar_->SetPos(ProgressBar::kFull);
}

ResultCode RecordingProgress::Show(uint64_t position) {
  if (!bar_) return ResultCode::Ok;
  position_ = position;
  // The position can pass the range when the last zone was counted only up to its data.
  bar_->SetPos(std::min(Saturate<uint32_t>(position), range_));
  return cancellable_ && bar_->HasBeenCancelled() ? ResultCode::Cancelled : ResultCode::Ok;
}

}  // namespace ko
