// Works out from a host file what track it holds: WAVE or AIFF audio, or an image of data sectors.
#pragma once

#include <kodeon/volume.h>

#include "base/result.h"
#include "platform/host_path.h"

namespace ko {

// param.TrackMode says what to look for: audio, Mode 1, Mode 2, or with any other mode (0 too) any data. Everything
// else but StructLength is filled. BadFile when the file is not recognised or malformed; AccessDenied for audio that is
// not 16-bit stereo PCM at 44.1 kHz.
ResultCode imgd_determine_track_param(const HostPath& path, koTrackParam& param);

}  // namespace ko
