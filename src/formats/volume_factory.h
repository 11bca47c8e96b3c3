// The only place where volumes are made: it knows the class of every format.
#pragma once

#include <kodeon/volume.h>

#include <memory>

#include "volume/ko_volume.h"

namespace ko {

// An empty `tmpPath` stands for the system's temporary directory. `volume` is null after a failure.
ResultCode CreateVolume(Window window, const koVolOptionsW& options, const HostPath& tmpPath,
                        std::unique_ptr<KoVolume>& volume);

}  // namespace ko
