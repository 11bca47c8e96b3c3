// The two roles of an MPEG file on an authored Video CD: a title, which is a track with entry points, and a menu, which
// is a segment play item in the data track.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/vcd/av_object.h"
#include "formats/vcd/playback_control.h"

namespace ko {

class VideoCdVideoFile final : public VideoCdAvObject {
 public:
  explicit VideoCdVideoFile(VideoCdBaseVolume& volume) : VideoCdAvObject(volume) {}

  ResultCode Create(Window window, const HostPath& path, uint32_t title);

  // Each time, counted from the first access point, makes the last access point at or before it an entry. The start of
  // the track is always one, and after a failure the only one.
  ResultCode DefineEntries(std::span<const uint32_t> times);
  void ResetEntries() { laterEntries_.clear(); }
  uint32_t entryCount() const { return static_cast<uint32_t>(1 + laterEntries_.size()); }

  void SetWaitTime(uint32_t seconds) { waitSeconds_ = seconds; }
  void SetRepeat(bool repeat) { repeat_ = repeat; }
  TitlePlayback playback() const { return {entryCount(), waitSeconds_, repeat_}; }

  uint64_t GetScanPointCount() const;
  // Sector addresses, after the layout.
  std::vector<uint32_t> GetEntries() const;
  std::vector<uint32_t> GetScanPoints() const;

 private:
  std::vector<uint32_t> laterEntries_;  // pack numbers, ascending
  uint32_t waitSeconds_ = 0;
  bool repeat_ = false;
};

class VideoCdMenuFile final : public VideoCdAvObject {
 public:
  explicit VideoCdMenuFile(VideoCdBaseVolume& volume) : VideoCdAvObject(volume) {}

  // Title 0 is the disc.
  ResultCode Create(Window window, const HostPath& path, uint32_t title, uint32_t firstSegment);

  const MenuPlayback& playback() const { return playback_; }
  uint32_t segments() const { return sectors() / kSegmentSectors; }

 private:
  ResultCode Place(Window window) override;

  MenuPlayback playback_;
};

}  // namespace ko
