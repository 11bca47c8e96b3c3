// The order of directory entries that BD-ROM players expect.
#pragma once

#include "filesys/directory.h"

namespace ko {

// Puts BDMV, CERTIFICATE and their well-known children in order, and makes the streams real-time files that start on a
// block of the medium. A tree without a BDMV directory stays as it is.
ResultCode OrderBdRomTree(Directory& root);

}  // namespace ko
