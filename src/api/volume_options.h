// Reads the options of a new volume from a host, into the one form that the volumes take.
#pragma once

#include <kodeon/volume.h>

#include "base/result.h"

namespace ko {

ResultCode CheckVolOptions(const koVolOptions* options);
ResultCode CheckVolOptions(const koVolOptionsW* options);

// Of checked options. The 8-bit fields are checked on the way, since a text that is too long would not survive it.
ResultCode ConvertVolOptions(const koVolOptions* options, koVolOptionsW& converted);
ResultCode ConvertVolOptions(const koVolOptionsW* options, koVolOptionsW& converted);

}  // namespace ko
