// The frame of an exported function that works on a device handle.
#pragma once

#include "api/dev_handle.h"
#include "runtime/api_call.h"

namespace ko {

// The work gets the caller's window and the handle, and answers a result code.
template <class Work>
KoBool WithDevice(const char* name, KoWindow window, KoResult* result, KoDevHandle* device, Work work) {
  ApiCall call(name, window, result);
  return call.With<DevHandle>(device, [&](DevHandle& handle) -> ResultCode { return work(call.window(), handle); });
}

// Asks the device afresh what it holds.
inline ResultCode RefreshMedium(Window window, DevObject& device) { return FsMapError(device.GetInfo(window, true)); }

}  // namespace ko
