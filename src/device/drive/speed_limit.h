// Drives offer to record a BD faster than its maker vouches for. This holds them to what the disc itself says.
#pragma once

#include "device/dev_object.h"

namespace ko {

// Slows the device down where need be, and returns the fastest of its speeds that may be used; 0 when all may.
uint32_t LimitWriteSpeed(Window window, DevObject& device);

}  // namespace ko
