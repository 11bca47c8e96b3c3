// The disc in a simulated drive, with the rules of its kind: where tracks and sessions go, and what may be written.
// It shares no code with the library. What a disc would refuse throws the sense that a drive would answer.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/scsi.h"

namespace ko::test {

// By their MMC profile numbers.
enum class DiscKind : uint16_t {
  CdR = 0x09,
  CdRw = 0x0A,
  DvdR = 0x11,
  DvdRam = 0x12,
  DvdRwOverwrite = 0x13,
  DvdRw = 0x14,
  DvdPlusRw = 0x1A,
  DvdPlusR = 0x1B,
  DvdPlusRDl = 0x2B,
  BdR = 0x41,
  BdRRandom = 0x42,  // BD-R in random recording mode
  BdRe = 0x43,
};

namespace sense {
inline constexpr ScsiSense kNotReady{2, 0x04, 0x00};
inline constexpr ScsiSense kNoMedium{2, 0x3A, 0x00};
inline constexpr ScsiSense kWriteError{3, 0x0C, 0x00};
inline constexpr ScsiSense kReadError{3, 0x11, 0x00};
inline constexpr ScsiSense kUnknownCommand{5, 0x20, 0x00};
inline constexpr ScsiSense kOutOfRange{5, 0x21, 0x00};
inline constexpr ScsiSense kBadWriteAddress{5, 0x21, 0x02};
inline constexpr ScsiSense kBadField{5, 0x24, 0x00};
inline constexpr ScsiSense kBadParameter{5, 0x26, 0x00};
inline constexpr ScsiSense kOutOfSequence{5, 0x2C, 0x00};
inline constexpr ScsiSense kIncompatibleMedium{5, 0x30, 0x00};
inline constexpr ScsiSense kIllegalMode{5, 0x64, 0x00};
inline constexpr ScsiSense kIncompleteTrack{5, 0x72, 0x03};
}  // namespace sense

inline void Require(bool condition, ScsiSense otherwise) {
  if (!condition) throw otherwise;
}

struct SimulatedDisc {
  struct Track {
    unsigned session = 1;
    uint8_t control = 4;
    uint8_t dataMode = 1;
    uint32_t start = 0;
    uint32_t size = 0;  // without its run-out; 0 while it is open-ended
    uint32_t next = 0;  // the next writable address
    uint32_t preGap = 0;
    uint32_t runOut = 0;
    bool reserved = false;
    bool packets = false;
    bool closed = false;
    std::string isrc;
    std::vector<uint32_t> indexPoints;

    uint32_t end() const { return start + size; }
    uint32_t sectorSize() const { return (control & 4) == 0 ? 2352 : dataMode == 2 ? 2336 : 2048; }
  };

  // Blank and, where it needs it, not yet formatted.
  explicit SimulatedDisc(DiscKind kind, uint32_t capacity = 200'000) : kind(kind), capacity(capacity) {}

  bool IsCd() const { return kind <= DiscKind::CdRw; }
  bool IsDvdMinus() const { return kind == DiscKind::DvdR || kind == DiscKind::DvdRw; }
  bool IsBd() const { return kind >= DiscKind::BdR; }
  bool IsInPlace() const;
  uint32_t eccBlock() const { return IsCd() ? 1 : IsBd() ? 32 : 16; }
  uint32_t link() const { return IsCd() ? 7 : IsDvdMinus() ? 16 : 0; }
  bool HasUnusedSpace() const { return !finalised && (tracks.empty() || tracks.back().size != 0); }
  bool HasOpenSession() const { return !finalised && !tracks.empty() && tracks.back().session == sessions; }

  // The track that `address` is the next writable one of; `fresh` is begun there if it is the unused space.
  Track& TrackToWrite(uint32_t address, const Track& fresh);
  void Reserve(Track track);
  // The end of a run of writes.
  void Link(Track& track);
  void CloseTrack(Track& track);
  void CloseSession(bool finalise);

  // As they are stored: 2,048, 2,336 or 2,352 bytes each.
  ByteVector Read(uint32_t address, uint32_t count = 1) const;

  DiscKind kind;
  uint32_t capacity;
  std::vector<Track> tracks;
  std::map<uint32_t, ByteVector> sectors;
  unsigned sessions = 1;   // with the open one
  uint32_t nextStart = 0;  // of a new track
  bool finalised = false;
  uint32_t formatted = 0;  // the sectors of a disc that is written in place
  bool spareAreas = false;
  uint8_t backgroundFormat = 0;
  std::optional<uint32_t> layerBreak;
  uint8_t sessionFormat = 0;
  std::string catalogNumber;
  ByteVector cdText;

 private:
  void Pad(const Track& track, uint32_t from, uint32_t to);
  uint32_t trackGap() const { return IsCd() ? 152 : IsBd() ? 0 : 16; }
};

}  // namespace ko::test
