// Rebuilds a volume by making the calls of a project file again.
#pragma once

#include "api/vol_api.h"

namespace ko {

// The volume is mounted on the device, if there is one. After a failure `api` may hold a half-made volume.
ResultCode ReplayProject(Window window, const HostPath& path, const HostPath& tmpDir, DevObject* device, KoVolAPI& api);

}  // namespace ko
