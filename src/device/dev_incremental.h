// The records of incremental writing, in which a caller opens a track and writes by address.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/flags.h"
#include "device/dev_medium.h"

namespace ko {

inline constexpr uint32_t kNextTrack = 0;  // for IncOpenTrack
inline constexpr uint32_t kVariablePackets = 0xFFFFFFFF;
inline constexpr uint32_t kLargestSize = 0xFFFFFFFF;

// How the open track is written.
enum class WriteCode : uint32_t {
  None = 0,
  Verify = 0x1,   // the drive checks what it writes
  Compare = 0x2,  // asks for ReadBack
  Buffered = 0x4,
  DefectManagement = 0x8,
  ReadBack = 0x200,  // every buffer is read again and compared
  Padded = 0x400,    // a flush completes the packet
  Immediate = 0x4000,
  Valid = 0x8000,  // without it, a format request leaves the code as it is

  Plain = Valid | Immediate | Padded | Buffered,  // 50180
  Managed = Plain | DefectManagement,             // 50188
  ManagedAndVerified = Managed | Verify,          // 50189
};
KO_FLAGS(WriteCode);

// Addresses and lengths count sectors.
struct DevIncParam {
  uint8_t track = 0;
  SectorMode mode = SectorMode::None;
  uint32_t sectorSize = 0;
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t packetSize = 0;    // or kVariablePackets
  uint32_t nextWritable = 0;  // kNoAddress when the track takes no more
  uint32_t freeSectors = 0;   // not 0 while the track can be written
  uint32_t writtenLength = 0;
  uint32_t blockingFactor = 0;
  uint32_t linkSize = 0;  // lost after every synchronised write
  uint32_t runOut = 0;    // lost between this track and the next
  WriteCode writeCode = WriteCode::None;
};

enum class FormatAction : uint8_t {
  ReserveTrack = 0,        // a new track of the given size, to be written at once
  ReservePacketTrack = 1,  // the same, to be written incrementally
  OpenInvisibleTrack = 2,  // a new track over the rest of the medium
  CloseTrack = 3,
  FormatSession = 4,
  QuickFormatSession = 5,
  GrowSession = 6,
  FormatForOverwrite = 7,     // CD-RW and DVD-RW
  FormatSequential = 8,       // BD-R, with spare areas
  FormatPseudoOverwrite = 9,  // BD-R
  FormatRandom = 10,          // BD-R
  QuickFormat = 20,           // a medium that is written in place, as far as it is needed
  FullFormat = 21,
  FormatWithoutSpareAreas = 22,  // BD-RE
  ChangeOpenTrack = 255,         // only its mode and write code; needs no write mode
};

struct DevIncFormatRequest {
  FormatAction action = FormatAction::ChangeOpenTrack;
  SectorMode mode = SectorMode::None;
  uint32_t size = kLargestSize;
  uint32_t packetSize = kVariablePackets;
  WriteCode writeCode = WriteCode::None;
};

enum class FlushKind : uint8_t {
  Sector = 0,       // only completes a partial sector
  Packet = 1,       // completes the packet and writes it; the next write may go elsewhere
  Synchronise = 2,  // the same, and ends the write under way; needed before reading back
};

enum class DevIncEvent : uint8_t {
  AboutToWrite,
  Written,
  WriteFailed,
  NotWritten,     // because an earlier write failed
  BufferWasFull,  // concerns no sector
};

// Follows an incremental write sector by sector. The bytes are empty where zeros were asked for.
using DevIncCallback = std::function<void(DevIncEvent event, uint32_t address, std::span<const uint8_t> sector)>;

}  // namespace ko
