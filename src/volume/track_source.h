// Where the tracks of a disc copy come from: the files into which a disc was read, or the disc itself.
#pragma once

#include <cstdint>
#include <memory>

#include "device/copy_descriptor.h"
#include "engine/copied_track.h"

namespace ko {

class DevObject;

class TrackSource {
 public:
  // Finds out, before anything is recorded, whether the tracks are all there.
  virtual ResultCode Check(const CopyDescriptorRecord& /*disc*/) const { return ResultCode::Ok; }
  // `mode` is the track's KO_TRACK_MODE_... in the descriptor.
  virtual ResultCode MakeTrack(Window window, uint8_t number, uint32_t mode,
                               std::unique_ptr<FsVolumeZoneCopy>& track) const = 0;
  // What the recording reads from, if it is a device.
  virtual DevObject* device() const { return nullptr; }

 protected:
  ~TrackSource() = default;
};

// <base>01.WAV, <base>02.IMG and so on.
class TrackFiles final : public TrackSource {
 public:
  explicit TrackFiles(const HostPath& basePath) : basePath_(basePath) {}

  ResultCode Check(const CopyDescriptorRecord& disc) const override;
  ResultCode MakeTrack(Window window, uint8_t number, uint32_t mode,
                       std::unique_ptr<FsVolumeZoneCopy>& track) const override;

 private:
  HostPath PathOf(uint32_t number, uint32_t mode) const;

  const HostPath& basePath_;
};

class TracksOfDisc final : public TrackSource {
 public:
  TracksOfDisc(DevObject& device, const DevReadTracksParam& read) : device_(device), read_(read) {}

  ResultCode MakeTrack(Window window, uint8_t number, uint32_t mode,
                       std::unique_ptr<FsVolumeZoneCopy>& track) const override;
  DevObject* device() const override { return &device_; }

 private:
  DevObject& device_;
  const DevReadTracksParam& read_;
};

}  // namespace ko
