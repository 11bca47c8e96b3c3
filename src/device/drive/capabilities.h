// What a drive can do, whichever disc it holds, as a host is told it.
#pragma once

#include <kodeon/drive.h>

#include "device/drive/mmc.h"

namespace ko {

DevStatus ReadCapabilities(Mmc& mmc, koDevCapaInfo& info);

}  // namespace ko
