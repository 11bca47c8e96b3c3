// Reads whole tracks from a drive, for copying, verifying, checking and playing.
#pragma once

#include "device/dev_copy.h"
#include "device/drive/mmc.h"

namespace ko {

// The sectors of a read request, as DevObject::Read delivers them. After a failure `count` tells those before it.
DevStatus ReadSectors(Mmc& mmc, const DevMedium& medium, const SectorReadRequest& request, uint32_t& count);

// Where the recorded sectors of a track lie, and its pre-gap; leaves the ISRC empty. Without the sub-channel, every
// pre-gap on a CD is taken to have the usual two seconds.
DevStatus MeasureTrack(Mmc& mmc, const DevMedium& medium, uint8_t number, bool readSubChannel, DevCopyTrackInfo& info);

// An unreadable sector has a report of its own, with zeros for data. Gaps that nobody can read come as silence.
ResultCode ReadTracks(Mmc& mmc, const DevMedium& medium, const DevReadTracksParam& param, bool withSectorMarks,
                      const DevPlayCallback& callback);

}  // namespace ko
