// An image recorder with a blank disc, made and opened as a host does it.
#pragma once

#include <kodeon/device.h>

#include <string>

#include "api/dev_handle.h"
#include "support/temp_dir.h"

namespace ko::test {

// What stands behind a handle, for tests below the exported functions.
DevHandle& HandleOf(KoDevHandle* handle);
inline DevObject& DeviceOf(KoDevHandle* handle) { return HandleOf(handle).device(); }

class Recorder {
 public:
  // The type is a KO_MEDIUM_..., the capacity in sectors. Throws when the image cannot be made.
  explicit Recorder(uint32_t mediaType = KO_MEDIUM_CD_R, uint32_t capacity = KO_IMAGE_DEFAULT);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  ~Recorder() { Close(); }

  KoDevHandle* handle() const { return handle_; }
  // Of the image file; RecorderFile reads it without the library.
  const std::string& path() const { return path_; }

  void Close();
  // Closes the handle and opens the file again, answering as KoDevOpenImageW does.
  KoResult Reopen();

  DevObject& device() const { return DeviceOf(handle_); }
  // Both see what a volume has recorded since. The sectors come as 2,048 bytes each; a failure throws.
  const DevMedium& Medium() const;
  ByteVector ReadSectors(uint32_t first, uint32_t count = 1) const;

 private:
  TempDir directory_;
  std::string path_ = directory_ / "disc.img";
  KoDevHandle* handle_ = nullptr;
};

// While it lives, the image recorder's waits for a busy file or a torn block take no time.
class InstantRetries {
 public:
  InstantRetries();
  InstantRetries(const InstantRetries&) = delete;
  InstantRetries& operator=(const InstantRetries&) = delete;
  ~InstantRetries();

  // What would have been waited.
  uint32_t milliseconds() const;

 private:
  void (*former_)(uint32_t);
};

}  // namespace ko::test
