// Where the tracks of a session go on a CD, a DVD or a BD. These are rules of the media, the same
// for a drive and for the image recorder; they read a DevMedium and keep no state.
#pragma once

#include "device/dev_medium.h"
#include "device/dev_session.h"
#include "runtime/dev_status.h"

namespace ko {

inline constexpr uint32_t kDvdEccBlock = 16;
inline constexpr uint32_t kBdEccBlock = 32;

// What a DVD-R or DVD-RW holds less when it is not written at once, and a DVD-RW when it is formatted for overwriting.
inline constexpr uint32_t kDvdIncrementalLoss = 592;
inline constexpr uint32_t kDvdRwOverwriteLoss = 608;

// The sectors that are lost where one write ends and the next begins.
struct LinkSizes {
  uint32_t runIn = 0;
  uint32_t runOut = 0;

  uint32_t link() const { return runIn + runOut; }
};

LinkSizes LinkSizesOf(MediumType type);

// The sectors of an ECC block: 1 on a CD, 16 on a DVD, 32 on a BD.
uint32_t BlockingFactorOf(const DevMediumInfo& info);

// The sectors from the end of a closed session at `end` to the next session's first writable one.
// `first`: the closed session is the first.
uint32_t SessionGap(MediumType type, uint32_t end, bool first);

// What lies between the end of a track and the start of the next in its session.
uint32_t DistanceToNextTrack(MediumType type);

// Whether closing the open session can leave the medium appendable.
bool HasRoomForFurtherSession(const DevMediumInfo& info);

// The control bits with which a track of the layout appears in the table of contents.
TrackControl CdControlNibble(const DevSessionTrack& track);

// All that SetSession does to a request: checks it, drops what the device cannot record (falling
// back to track at once where need be), numbers the tracks and lays them out.
DevStatus CheckAndLayOutSession(const DevMedium& medium, DevSessionParam& session);

// Only the layout, from info.nextWritable on; the tracks have their numbers.
void LayOutSession(const DevMedium& medium, DevSessionParam& session);

// The session that stands when none has been asked for: the invisible track, or one new data track.
DevSessionParam DefaultSession(const DevMedium& medium);

struct TrackRequest {
  uint8_t number = 0;  // 0: the next
  SectorMode mode = SectorMode::None;
  uint32_t length = 0;
  uint32_t preGap = 0;
};

// A session, left open, of one new or existing track.
DevSessionParam SingleTrackSession(const DevMedium& medium, const TrackRequest& request);

}  // namespace ko
