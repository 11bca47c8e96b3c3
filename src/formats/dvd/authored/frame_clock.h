// Times of a video stream as a DVD counts them: in frames, at 30 a second for the 525-line rates and 25 for all others.
#pragma once

#include "base/sector.h"
#include "formats/dvd/ifo_structures.h"
#include "formats/mpeg/headers.h"

namespace ko::dvd {

class FrameClock {
 public:
  explicit FrameClock(mpeg::FrameRate rate = mpeg::FrameRate::Fps25)
      : rate_(rate == mpeg::FrameRate::Fps50 || mpeg::IsNtscRate(rate) ? rate : mpeg::FrameRate::Fps25) {}

  bool Is525Lines() const { return mpeg::IsNtscRate(rate_); }
  mpeg::Ticks frameTicks() const { return mpeg::TicksPerFrame(rate_); }

  // To the nearest frame.
  uint32_t FramesIn(uint64_t ticks) const {
    const uint64_t twoFrames =
        rate_ == mpeg::FrameRate::Fps59_94 ? mpeg::TicksPerFrame(mpeg::FrameRate::Fps29_97) : 2 * frameTicks();
    return static_cast<uint32_t>((2 * ticks + twoFrames / 2) / twoFrames);
  }

  BcdTime ToBcdTime(uint32_t frames) const {
    constexpr uint8_t kAt25 = 0x40;
    constexpr uint8_t kAt30 = 0xC0;
    constexpr uint32_t kMinutesPerHour = 60;
    const uint32_t perSecond = Is525Lines() ? 30 : 25;
    const uint32_t seconds = frames / perSecond;
    const uint32_t minutes = seconds / kSecondsPerMinute;
    return {ToBcd(minutes / kMinutesPerHour), ToBcd(minutes % kMinutesPerHour), ToBcd(seconds % kSecondsPerMinute),
            static_cast<uint8_t>(ToBcd(frames % perSecond) | (Is525Lines() ? kAt30 : kAt25))};
  }

 private:
  mpeg::FrameRate rate_;
};

}  // namespace ko::dvd
