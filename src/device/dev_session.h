// The layout of a session: what a caller asks for, completed with what the device makes of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/flags.h"
#include "device/dev_medium.h"

namespace ko {

inline constexpr size_t kCatalogNumberLength = 13;
inline constexpr size_t kIsrcLength = 12;
inline constexpr size_t kMaxIndexPoints = 98;

// The blocks that end a CD track written track at once.
inline constexpr uint8_t kCdRunOut = 2;

inline bool IsDigits(std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; }

enum class RecordingMode : uint8_t { TrackAtOnce, SessionAtOnce };

enum class SessionFormat : uint8_t {
  Audio = 0,
  Data = 1,
  Mixed = 2,  // Mode 1 data, then XA
  Xa = 3,
  CdI = 4,
  Automatic = 240,  // the layout chooses it from the tracks
};

inline bool IsKnown(SessionFormat format) { return format <= SessionFormat::CdI || format == SessionFormat::Automatic; }

enum class CloseType : uint8_t {
  Disc = 0,            // close the session and allow no other
  Session = 1,         // close the session; another may follow
  None = 2,            // leave the session open
  DiscCompatible = 3,  // as Disc, with the long lead-out that DVD players like
};

inline bool ClosesDisc(CloseType type) { return type == CloseType::Disc || type == CloseType::DiscCompatible; }

enum class SessionTrackFlags : uint8_t {
  None = 0,
  CopyProtected = 0x01,
  SerialCopyManagement = 0x02,
  PreGapWritten = 0x04,   // the caller sends the pre-gap in front of the track
  Incremental = 0x08,     // recorded in variable packets
  OpenedByCaller = 0x10,  // written through IncOpenTrack when its turn comes
  RealTime = 0x20,        // an XA track of Form 2 sectors, as the MPEG tracks of a Video CD
  NoSpareAreas = 0x40,    // BD-R
};
KO_FLAGS(SessionTrackFlags);

// What the layout had to alter in a track.
enum class LayoutChanges : uint8_t {
  None = 0,
  Length = 0x01,
  GapBefore = 0x02,
  PreGap = 0x04,
  RunOut = 0x08,
  PostGap = 0x10,
};
KO_FLAGS(LayoutChanges);

// On the medium: gapBefore, preGap, [start] length, postGap, runOut. All count sectors.
struct DevSessionTrack {
  SectorMode mode = SectorMode::None;
  SessionTrackFlags flags = SessionTrackFlags::None;
  uint32_t gapBefore = 0;  // still in the mode of the track before
  uint32_t preGap = 0;
  uint32_t length = 0;
  uint32_t postGap = 0;
  uint8_t runOut = 0;                 // 0 to 3; what a recording does not need becomes post-gap
  std::vector<uint32_t> indexPoints;  // offsets from the start, ascending
  std::string isrc;

  // Filled by the layout.
  uint8_t number = 0;
  uint32_t start = 0;
  LayoutChanges changes = LayoutChanges::None;

  // The sectors that the caller sends in front of the track.
  uint32_t writtenPreGap() const { return Has(flags, SessionTrackFlags::PreGapWritten) ? preGap : 0; }
};

struct DevSessionParam {
  RecordingMode recordingMode = RecordingMode::TrackAtOnce;
  SessionFormat format = SessionFormat::Automatic;
  CloseType closeType = CloseType::Disc;
  std::string catalogNumber;  // 13 digits, or empty
  uint8_t firstTrack = 0;     // 0: the next
  std::vector<DevSessionTrack> tracks;

  // Filled by the layout, in sectors.
  uint32_t leadIn = 0;
  uint32_t leadOut = 0;
  uint32_t size = 0;  // what the tracks and their gaps take
  uint32_t room = 0;  // what the medium offers them
  uint32_t nextSessionStart = kNoAddress;

  bool atOnce() const { return recordingMode == RecordingMode::SessionAtOnce; }
};

// CD-Text for the lead-in.
struct DevCdTextRequest {
  std::span<const uint8_t> packs;
  bool sixBitSymbols = false;  // packs of 24 bytes in place of 18
};

}  // namespace ko
