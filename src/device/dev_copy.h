// The records of the operations that read whole tracks: copying, verifying and playing.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "device/dev_medium.h"
#include "platform/host_path.h"
#include "runtime/dev_status.h"

namespace ko {

struct DevCopyOptions {
  bool readSubChannel = true;  // a host's Option1: look for gaps, index points and ISRCs
  bool readCdText = true;
  std::array<uint32_t, 3> hostOptions{};  // a host's Option4 to Option6
};

struct DevCopyDiscInfo {
  MediumType type = MediumType::Unknown;
  DiscState state = DiscState::Blank;
  uint8_t firstTrack = 0;
  uint8_t lastTrack = 0;
  uint8_t sessions = 0;
  bool appendable = false;
  bool isProtected = false;
  DiscFileSystems fileSystems = DiscFileSystems::None;
  std::string catalogNumber;
};

// Without the catalogue number.
inline DevCopyDiscInfo CopyDiscInfoOf(const DevMediumInfo& info) {
  return {.type = info.type,
          .state = info.state <= DiscState::Xa ? info.state : DiscState::SingleSession,
          .firstTrack = info.firstTrack,
          .lastTrack = info.lastTrack,
          .sessions = info.sessions,
          .appendable = info.appendable,
          .isProtected = Has(info.capabilities, MediumCapabilities::Protected),
          .fileSystems = info.fileSystems};
}

// The file into which a track is read, and from which it is recorded.
inline HostPath TrackFilePath(const HostPath& basePath, uint32_t track, bool audio) {
  return basePath.WithSuffix(Format("%2.2u.%s", track, audio ? "WAV" : "IMG"));
}

// In which sectors a track is delivered: 2,352, 2,048 or 2,336 bytes on a CD, else its blocks.
enum class CopyTrackMode : uint8_t {
  Audio,
  Mode1,
  Mode2,
  Block512,
  Block1024,
  Block2048,
  Block4096,
  Block8192,
};

struct DevCopyTrackInfo {
  CopyTrackMode mode = CopyTrackMode::Audio;
  TrackControl control = TrackControl::None;
  uint8_t session = 0;
  uint32_t start = 0;
  uint32_t length = 0;  // without its gaps
  uint16_t preGap = 0;
  uint16_t postGap = 0;
  std::string isrc;
  bool writtenInPackets = false;
};

struct DevCopyPacketInfo {
  uint32_t packetSize = 0;  // 0: variable
  uint32_t packets = 0;
  uint32_t linkSize = 0;
};

// The catalogue number and one track's ISRC, as the sub-channel holds them.
struct DevUpcIsrcInfo {
  std::string catalogNumber;
  std::string isrc;
};

struct TrackSelection {
  bool all = true;
  std::bitset<kMaxTracks + 1> tracks;  // by number; counts only without `all`

  static TrackSelection Only(uint8_t track) {
    TrackSelection selection{.all = false, .tracks = {}};
    selection.tracks[track] = true;
    return selection;
  }

  bool Contains(uint8_t track) const { return all || (track <= kMaxTracks && tracks[track]); }
};

// The defaults read every track once through, stopping at the first error.
struct DevReadTracksParam {
  static constexpr uint8_t kDeviceDefault = 255;

  TrackSelection selection;
  bool ignoreReadErrors = false;
  bool withEcc = false;  // data sectors of a CD as 2,336 bytes, error correction included
  bool raw = false;      // all sectors of a CD as 2,352 bytes
  bool readSubChannel = true;
  bool withPreGap = true;
  bool checkQuality = false;  // report every unreadable range and mark damaged sectors
  uint8_t retries = kDeviceDefault;
  uint8_t speed = kDeviceDefault;
};

struct DevPlayTracksParam {
  TrackSelection selection;
  bool readSubChannel = true;
  bool withPreGap = true;
  bool withSectorMarks = false;
  bool ignoreReadErrors = false;
  uint8_t retries = DevReadTracksParam::kDeviceDefault;
};

// One buffer of a track, or a range that could not be read. Valid during the callback only.
struct DevReadReport {
  uint8_t track = 0;
  uint8_t index = 0;
  uint32_t firstSector = 0;
  uint32_t sectors = 0;
  std::span<const uint8_t> data;
  std::span<const uint16_t> sectorMarks;  // where asked for, one per sector; not 0: damaged
  DevStatus status = DevStatus::Ok;
  std::string_view errorText;
  bool last = false;
};

// What the operation does after a report, and what it then answers.
enum class DevReadAnswer : uint8_t {
  Continue,
  Stop,      // success
  Mismatch,  // verification failed
  InternalError,
  Cancel,
};

inline ResultCode ResultOfAnswer(DevReadAnswer answer) {
  switch (answer) {
    case DevReadAnswer::Continue:
    case DevReadAnswer::Stop: return ResultCode::Ok;
    case DevReadAnswer::Mismatch: return ResultCode::Verify;
    case DevReadAnswer::Cancel: return ResultCode::Cancelled;
    default: return ResultCode::Internal;
  }
}

using DevReadCallback = std::function<DevReadAnswer(const DevReadReport&)>;

// As DevReadCallback; it may set the sector at which playing goes on, preset to kNoAddress.
using DevPlayCallback = std::function<DevReadAnswer(const DevReadReport&, uint32_t& nextSector)>;

}  // namespace ko
