// The medium in a drive or in the image recorder, reached through a copy of its device object.
#pragma once

#include <memory>
#include <optional>

#include "engine/medium.h"

namespace ko {

class FsVolumeDevice final : public FsVolumeMedia {
 public:
  FsVolumeDevice() = default;
  ~FsVolumeDevice() override;

  // Takes a copy of the device, with the options it has now, and reads its medium.
  ResultCode Mount(Window window, DevObject& device);

  MediumKind kind() const override;
  bool IsMounted() const override { return device_ != nullptr; }
  DevObject* GetDevice() const override { return device_.get(); }
  ResultCode Refresh(Window window) override;
  ResultCode Close(Window window) override;

  const DevMedium& facts() const override;
  uint32_t GetCapacity(Window window) override;
  uint32_t GetWritableCapacity(Window window) override;
  ResultCode GetLayers(Window window, DevLayerInfo& layers) override;
  ResultCode SetLayers(Window window, const DevLayerInfo& layers) override;
  void SetFormatDisc(bool on) override;

  ResultCode BeginWrite(Window window) override;
  ResultCode EndWrite(Window window) override;
  bool IsWriting() const override { return device_ && device_->inWriteMode(); }
  ResultCode WrSetSession(Window window, DevSessionParam& session) override;
  ResultCode WrGetSession(Window window, DevSessionParam& session) override;
  ResultCode WrData(Window window, const uint8_t* data, uint32_t size) override;
  ResultCode CloseTrack(Window window) override;
  ResultCode AbortWrite(Window window) override;

  ResultCode CpyOpenDev(Window window) override;
  ResultCode CpyVerifyTracks(Window window, const DevReadTracksParam& param, const DevReadCallback& callback) override;
  ResultCode CpyCloseDev(Window window) override;

 private:
  void ForgetFacts();
  uint32_t ComputeWritableCapacity(Window window);
  uint32_t WritableCapacityOfDvdPlusRw(Window window);
  uint32_t WritableCapacityOfFormattedDvdRw(Window window);

  std::unique_ptr<DevObject> device_;
  std::optional<uint32_t> writableCapacity_;  // computed once per refresh
};

}  // namespace ko
