// What a volume is recorded onto: a drive or the image recorder (FsVolumeDevice), or a plain image
// file (FsVolumeIsoImage). The operations here are those that both answer. Whatever only a device
// can do (writing by address, formatting, erasing, finalising) goes to GetDevice().
#pragma once

#include <cstdint>

#include "device/dev_object.h"

namespace ko {

class File;

enum class MediumKind { Drive, ImageRecorder, ImageFile };

// The overwritable media but for those whose blocks can be written only once.
bool IsRewritableInPlace(MediumType type);
bool HasMovableLayerBoundary(MediumType type);

// The result of a device's write, which may succeed and yet have cut the data short.
ResultCode CheckWritten(DevStatus status, uint32_t written, uint32_t size);

class FsVolumeMedia {
 public:
  FsVolumeMedia(const FsVolumeMedia&) = delete;
  FsVolumeMedia& operator=(const FsVolumeMedia&) = delete;
  virtual ~FsVolumeMedia() = default;  // an implementation closes itself in its own

  virtual MediumKind kind() const = 0;
  virtual bool IsMounted() const = 0;
  // Null for an image file and while nothing is mounted.
  virtual DevObject* GetDevice() const = 0;
  // Reads the facts below again.
  virtual ResultCode Refresh(Window window) = 0;
  virtual ResultCode Close(Window window) = 0;

  // ---- Facts. While they are unknown so is the type, and there is no track.

  virtual const DevMedium& facts() const = 0;
  const DevMediumInfo& info() const { return facts().info; }
  const DevTrackTable& tracks() const { return facts().tracks; }
  // As of the last refresh.
  MediumType mediaType() const { return mediaType_; }
  // The same, but a DVD-RW that is going to be formatted counts as formatted.
  MediumType GetMediaType() const;
  // The sectors to which incremental writes are aligned: 1, 16 or 32.
  uint32_t blockingFactor() const;
  // The sectors that a recording may use, or kUnknownCapacity.
  virtual uint32_t GetCapacity(Window window) = 0;
  // The sectors that a rewritable medium offers for overwriting; 0 for the others.
  virtual uint32_t GetWritableCapacity(Window window) = 0;
  virtual ResultCode GetLayers(Window window, DevLayerInfo& layers) = 0;
  virtual ResultCode SetLayers(Window window, const DevLayerInfo& layers) = 0;

  // ---- Options: the device's, or fixed ones where there is no device.

  const RecordingOptions& options() const;
  bool GetFormatDisc() const;
  virtual void SetFormatDisc(bool on) = 0;
  bool spareAreas() const;
  bool wholeDiscTrack() const;
  void SetWholeDiscTrack(bool on);

  // ---- Recording

  // CannotRecord, with a message naming the medium, when the device does not record media of its type.
  ResultCode CheckDeviceRecords() const;
  // Whether a recording can write a volume onto the medium, in tracks or in place: not onto one that is written once
  // at any address (a write-once DVD-RAM, a BD-R in random recording mode), which direct access alone may write.
  bool TakesVolumes() const;
  // WrongMedium, with a message naming the medium.
  ResultCode RefuseVolumes() const;

  virtual ResultCode BeginWrite(Window window) = 0;
  virtual ResultCode EndWrite(Window window) = 0;
  virtual bool IsWriting() const = 0;
  // Applies the layout and completes it.
  virtual ResultCode WrSetSession(Window window, DevSessionParam& session) = 0;
  virtual ResultCode WrGetSession(Window window, DevSessionParam& session) = 0;
  // Whether what a recording leaves unwritten can be read afterwards.
  bool CanPassOverGaps() const;
  // The session is written by address, through the device, and not with the next three.
  bool IsIncremental() const;
  // Writes all the bytes or fails. Null data stand for zeros.
  virtual ResultCode WrData(Window window, const uint8_t* data, uint32_t size) = 0;
  // Whether WrFileData may have the system copy bytes of host files, so that they need not be read.
  virtual bool CopiesFiles() const { return false; }
  // The same as WrData for bytes of a host file, which the system copies where it can: `sent` tells whether it did.
  // When it did not, nothing counts as written, and the bytes go with WrData.
  virtual ResultCode WrFileData(Window /*window*/, const File& /*source*/, uint64_t /*sourceOffset*/, uint32_t /*size*/,
                                bool& sent) {
    sent = false;
    return ResultCode::Ok;
  }
  virtual ResultCode CloseTrack(Window window) = 0;
  virtual ResultCode AbortWrite(Window window) = 0;

  // ---- Reading back

  virtual ResultCode CpyOpenDev(Window window) = 0;
  virtual ResultCode CpyVerifyTracks(Window window, const DevReadTracksParam& param,
                                     const DevReadCallback& callback) = 0;
  virtual ResultCode CpyCloseDev(Window window) = 0;

 protected:
  FsVolumeMedia() = default;

  MediumType mediaType_ = MediumType::Unknown;
};

}  // namespace ko
