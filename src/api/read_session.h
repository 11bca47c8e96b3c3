// The reading session of a device handle, between KoDevBeginReadTracks and KoDevEndReadTracks, and what the functions
// that work in it have in common.
#pragma once

#include <span>

#include "api/dev_handle.h"

namespace ko {

DevCopyOptions CopyOptionsOf(const koReadOptions& options);

// BadRequest outside a session. An inner KoDevEndReadTracks has closed the device's side of it, which this opens again.
ResultCode ResumeReading(Window window, DevHandle& handle);

// Every track, read as the handle's options say.
DevReadTracksParam ReadParamOf(const DevHandle& handle);

TrackSelection SelectionOf(std::span<const uint32_t, KO_MAX_TRACK + 1> words);

// A disc with tracks, whose numbers all have a place in a selection.
ResultCode GetSourceDisc(Window window, DevObject& device, DevCopyDiscInfo& disc);

// By track number.
using CopyTrackTable = std::vector<DevCopyTrackInfo>;
ResultCode GetSourceTracks(Window window, DevObject& device, const DevCopyDiscInfo& disc, CopyTrackTable& tracks);

// How a host is told of the blocks of a track.
struct BlockForm {
  uint32_t kind = KO_TRACK_MODE_UNKNOWN;
  uint32_t userSize = 0;
  uint32_t rawSize = 0;
};
BlockForm BlockFormOf(const CopyTrackTable& tracks, uint32_t number);

}  // namespace ko
