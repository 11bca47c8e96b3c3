// What a device knows of the medium in it: the summary, the tracks, the speeds and the cache.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/flags.h"
#include "device/sector_mode.h"
#include "runtime/medium_type.h"

namespace ko {

inline constexpr uint32_t kNoAddress = 0xFFFFFFFF;
inline constexpr uint32_t kUnknownCapacity = 0xFFFFFFFF;
inline constexpr uint8_t kMaxTracks = 99;
inline constexpr uint32_t kCdMinTrackLength = 4 * kFramesPerSecond;

// The enumerations and bit sets of this file are stored in the image recorder's file.

// From Bridge on, the values say what the volume descriptors of a CD were found to be.
enum class DiscState : uint8_t {
  Blank = 0,
  SingleSession = 1,
  MultiSession = 2,
  Bridge = 3,  // CD-ROM XA with Joliet or the CD-Bridge mark
  CdI = 4,
  Mtr = 5,
  Xa = 6,
};

enum class MediumCapabilities : uint8_t {
  None = 0,
  Erasable = 0x01,  // rewritten in place
  Protected = 0x08,
  TrackQuery = 0x10,  // its tracks answer IncGetParamOfTrack
  SpareAreas = 0x20,  // formatted for defect management
};
KO_FLAGS(MediumCapabilities);

// What the device can do with this medium.
enum class RecorderFeatures : uint32_t {
  None = 0,
  Audio = 0x1,
  Xa = 0x2,
  PreGapAtOnce = 0x10,    // takes the contents of a pre-gap in session-at-once recording
  PreGapPerTrack = 0x20,  // the same in track-at-once recording
  CdText = 0x40,
  UnderrunFree = 0x1000,
  Rewrites = 0x10000,    // records some rewritable medium
  Packets = 0x20000,     // incremental writing, by appending
  Overwrites = 0x40000,  // incremental writing, in place
  QuickGrow = 0x80000,   // a formatted DVD-RW grows as it is written
};
KO_FLAGS(RecorderFeatures);

// How the device can be told to record it.
enum class DriveFlags : uint32_t {
  None = 0,
  TrackAtOnce = 0x1,
  SpeedSettable = 0x2,  // hosts see this as "can write"
  Simulation = 0x4,
  SelfTest = 0x8,
  TrackAtOnceGaps = 0x20,  // the pre-gap of an audio track can be chosen in track-at-once too
  SessionAtOnce = 0x80,
  CatalogNumber = 0x100,
  Isrc = 0x200,
  CopyBit = 0x400,
  SerialCopyManagement = 0x800,
  IndexPoints = 0x1000,
  PostGap = 0x2000,
  MultiSessionAtOnce = 0x4000,
  MixedModes = 0x8000,
};
KO_FLAGS(DriveFlags);

enum class DiscFileSystems : uint16_t {
  None = 0,
  HighSierra = 0x1,
  Iso9660 = 0x2,
  Joliet = 0x4,
  Udf = 0x8,
  Unrecognised = 0x8000,  // none of them, on a medium that is used like a hard disk
};
KO_FLAGS(DiscFileSystems);

struct DevMediumInfo {
  MediumType type = MediumType::Unknown;
  uint16_t blockSize = 0;
  DiscState state = DiscState::Blank;
  uint8_t firstTrack = 0;  // both 0 on a medium without tracks
  uint8_t lastTrack = 0;
  uint8_t firstSession = 0;
  uint8_t sessions = 0;  // on an appendable medium this counts the open or the next session
  bool appendable = false;
  bool writeProtected = false;
  uint32_t capacity = 0;  // all sizes are in sectors
  uint32_t freeSectors = 0;
  // Where a new track goes; on a CD that is the start of its pre-gap, -150 on a blank one.
  uint32_t nextWritable = kNoAddress;
  DiscFileSystems fileSystems = DiscFileSystems::None;  // of the last recorded session
  // Behind the last sector that can be read, where that is short of what the tracks claim (an image file that was cut
  // short); kNoAddress otherwise.
  uint32_t readableEnd = kNoAddress;
  uint8_t selectedVolume = 0;  // 0: none

  MediumCapabilities capabilities = MediumCapabilities::None;
  RecorderFeatures features = RecorderFeatures::None;
  DriveFlags driveFlags = DriveFlags::None;
  SectorModeMask trackAtOnceModes = 0;
  SectorModeMask sessionAtOnceModes = 0;
  uint32_t sectorsPerSecond = 0;  // at the current speed, a multiple of 75; paces progress bars
  uint32_t speedMask = 0;         // bit n - 1: SetSpeed takes the factor n
  bool simulating = false;

  bool hasTracks() const { return lastTrack != 0; }
  bool CanWriteIncrementally() const { return Has(features, RecorderFeatures::Packets | RecorderFeatures::Overwrites); }
  bool HasTrack(uint32_t number) const { return number != 0 && number >= firstTrack && number <= lastTrack; }
};

enum class TrackState : uint8_t {
  Reserved = 0,  // to be written at once
  Open = 1,      // of fixed size, written incrementally
  Closed = 2,
  Invisible = 3,  // written incrementally; reaches to the end of the medium until it is closed
  Writing = 255,  // being written at once
};

// ECMA-130 22.3.1
enum class TrackControl : uint8_t {
  None = 0,
  Emphasis = 0x1,     // of an audio track
  Incremental = 0x1,  // of a data track
  CopyPermitted = 0x2,
  Data = 0x4,
  FourChannels = 0x8,
};
KO_FLAGS(TrackControl);

struct DevTrackEntry {
  uint8_t session = 0;
  uint8_t number = 0;
  TrackControl control = TrackControl::None;
  TrackState state = TrackState::Reserved;
  SectorMode mode = SectorMode::None;
  uint32_t start = 0;
  uint32_t length = 0;  // includes the run-out, and the pre-gap of the session's next track

  uint32_t end() const { return start + length; }
  bool isIncremental() const { return state == TrackState::Open || state == TrackState::Invisible; }
};

// Indexed by track number, and large enough for any that a medium can claim.
using DevTrackTable = std::array<DevTrackEntry, 256>;

// The highest multiple of the single speed that a speed mask can name.
inline constexpr uint32_t kHighestSpeedFactor = 32;

struct DevSpeedEntry {
  uint32_t speed = 0;                // kilobytes per second
  uint32_t readSpeed = 0xFFFFFFFF;   // a host's SpeedParam1
  uint32_t endAddress = 0xFFFFFFFF;  // a host's SpeedParam2
  uint8_t rotationControl = 0;
};

struct DevSpeedTable {
  std::vector<DevSpeedEntry> entries;  // the fastest first
  std::optional<size_t> current;
  uint8_t rotationControl = 0;
};

// In bytes.
struct DevCacheInfo {
  uint32_t cacheSize = 0;  // on the host's side, as set with SetDevIoParms
  uint32_t driveBufferSize = 0;
  uint32_t transferSize = 0;
};

struct DevMedium {
  DevMediumInfo info;
  DevTrackTable tracks{};
  DevSpeedTable speeds;
  DevCacheInfo cache;

  // An empty entry on a medium without tracks.
  const DevTrackEntry& lastTrack() const { return tracks[info.lastTrack]; }

  bool HasInvisibleTrack() const { return lastTrack().state == TrackState::Invisible; }

  // Whether the last track lies in the session that a new track would join.
  bool HasTrackInOpenSession() const { return info.hasTracks() && lastTrack().session == info.sessions; }

  // What direct recording leaves behind: a session of a reserved track for the file systems, and the invisible track
  // with the recorded file behind it.
  bool OffersReservedTrack() const {
    const uint8_t last = info.lastTrack;
    if (info.firstTrack != 1 || last < 2 || !HasInvisibleTrack()) return false;
    const DevTrackEntry& reserved = tracks[last - 1];
    return reserved.state == TrackState::Open && reserved.session == lastTrack().session &&
           (last == 2 || tracks[last - 2].session != reserved.session);
  }
};

}  // namespace ko
