// Reads tracks into files from which they can be recorded again: WAVE files for audio, and image containers for data,
// which need hold no file system. Both say in a "cdti" chunk how the track lay on the disc.
#pragma once

#include "device/dev_object.h"

namespace ko {

// For a device whose copy session is open. A file that could not be finished is removed.
ResultCode WriteTrackFiles(Window window, DevObject& source, const DevReadTracksParam& param, const HostPath& basePath);

}  // namespace ko
