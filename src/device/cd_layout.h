// The part of the session layout that is particular to CDs: gaps, run-outs and the session format.
#pragma once

#include "device/dev_medium.h"
#include "device/dev_session.h"

namespace ko {

inline constexpr uint32_t kCdLeadIn = 60 * kFramesPerSecond;

// What a further session needs at least: the lead-out of the one before, a lead-in and a shortest track.
inline constexpr uint32_t kCdSmallestFurtherSession = 7202;

constexpr uint32_t CdLeadOut(bool firstSession) { return (firstSession ? 90 : 30) * kFramesPerSecond; }

// For a session of new tracks.
void LayOutCdSession(const DevMedium& medium, DevSessionParam& session);

}  // namespace ko
