// A plain image file in the place of a disc. It poses as a blank medium of a chosen type, takes one
// session of one track, and ends up holding exactly the bytes that were sent. They go to a draft of their own, which
// takes the target's place only when Publish is called: until then, and after any failure or kill, the target is as it
// was.
#pragma once

#include <kodeon/core.h>

#include <memory>

#include "engine/medium.h"
#include "engine/write_behind.h"
#include "platform/file.h"

namespace ko {

class FsVolumeIsoImage : public FsVolumeMedia {
 public:
  FsVolumeIsoImage() = default;
  ~FsVolumeIsoImage() override;

  // Creates the file beside `path`. Without a path the medium serves for layouts only.
  ResultCode Mount(const HostPath* path, const koImageOptions& options);
  // Moves the image over the target when the recording that made it succeeded, or failed only on sources that it
  // recorded as zeros. Returns the recording's result, or the failure of the move.
  ResultCode Publish(ResultCode recorded);

  MediumKind kind() const override { return MediumKind::ImageFile; }
  bool IsMounted() const override { return mounted_; }
  DevObject* GetDevice() const override { return nullptr; }
  ResultCode Refresh(Window window) override;
  ResultCode Close(Window window) override;

  const DevMedium& facts() const override { return facts_; }
  uint32_t GetCapacity(Window) override { return capacity_; }
  uint32_t GetWritableCapacity(Window) override { return 0; }
  ResultCode GetLayers(Window window, DevLayerInfo& layers) override;
  ResultCode SetLayers(Window window, const DevLayerInfo& layers) override;
  // Only changes a standard capacity to what formatting would leave of it, and back.
  void SetFormatDisc(bool on) override;

  ResultCode BeginWrite(Window window) override;
  ResultCode EndWrite(Window window) override;
  bool IsWriting() const override { return writing_; }
  ResultCode WrSetSession(Window window, DevSessionParam& session) override;
  ResultCode WrGetSession(Window window, DevSessionParam& session) override;
  ResultCode WrData(Window window, const uint8_t* data, uint32_t size) override;
  // Where the image's file system copies by itself: elsewhere reads and writes that overlap are faster.
  bool CopiesFiles() const override { return systemCopies_ && writeBehind_; }
  ResultCode WrFileData(Window window, const File& source, uint64_t sourceOffset, uint32_t size, bool& sent) override;
  ResultCode CloseTrack(Window window) override;
  // Drops what has been written.
  ResultCode AbortWrite(Window window) override;

  ResultCode CpyOpenDev(Window window) override;
  ResultCode CpyVerifyTracks(Window window, const DevReadTracksParam& param, const DevReadCallback& callback) override;
  ResultCode CpyCloseDev(Window window) override;

 private:
  ResultCode SetUp(const HostPath* path, const koImageOptions& options);
  void Emulate(uint32_t capacity);
  ResultCode CheckMounted() const;
  ResultCode CheckWriting() const;
  ResultCode CloseFile();
  ResultCode DrainWrites();

  bool mounted_ = false;
  bool writing_ = false;
  bool readingBack_ = false;
  bool closed_ = false;    // the track has been closed, and the image is read back, if at all
  bool complete_ = false;  // the track has been closed with all its sectors
  MediumType requestedType_ = MediumType::Unknown;
  uint32_t capacity_ = kUnknownCapacity;
  DevMedium facts_;
  DevSessionParam session_;
  HostPath path_;
  Draft draft_;  // the image, until it is published
  File& file_ = draft_.file();
  std::unique_ptr<WriteBehind> writeBehind_;  // while writing
  bool systemCopies_ = false;                 // takes bytes of host files by the system's copy
  uint64_t position_ = 0;                     // zeros only move it, which leaves holes in the file
};

}  // namespace ko
