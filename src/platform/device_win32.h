// A handle of a Windows device, for the files of this folder that talk to drivers.
#pragma once

#include <windows.h>

#include <string>

#include "platform/scsi.h"

namespace ko {

ScsiError LastDeviceError();

class DeviceFile {
 public:
  DeviceFile() = default;
  DeviceFile(const DeviceFile&) = delete;
  DeviceFile& operator=(const DeviceFile&) = delete;
  ~DeviceFile();

  // With the rights of the host's access token, if it has set one.
  ScsiError Open(const std::string& path, DWORD access);
  bool Control(DWORD code, void* in = nullptr, DWORD inSize = 0, void* out = nullptr, DWORD outSize = 0);

  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace ko
