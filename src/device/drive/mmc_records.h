// What the commands of the SCSI Multi-Media Commands standard (MMC-5) exchange with a drive.
#pragma once

#include <cstdint>

#include "base/endian.h"
#include "base/flags.h"
#include "base/sector.h"

namespace ko {

// SPC-3 6.4.2
struct InquiryData {
  uint8_t header[8];
  char vendor[8];
  char product[16];
  char revision[4];
};
static_assert(sizeof(InquiryData) == 36);

enum class DiscStatus : uint8_t { Empty, Incomplete, Finalised, RandomAccess };
enum class SessionStatus : uint8_t { Empty, Incomplete, Damaged, Complete };
enum class BackgroundFormat : uint8_t { None, Stopped, Running, Complete };

// 6.22.3.1
struct DiscInformation {
  Be16 length;
  uint8_t state;
  uint8_t firstTrack;
  uint8_t sessionsLow;
  uint8_t firstTrackInLastSessionLow;
  uint8_t lastTrackLow;
  uint8_t flags;
  uint8_t discType;
  uint8_t sessionsHigh;
  uint8_t firstTrackInLastSessionHigh;
  uint8_t lastTrackHigh;
  Be32 identification;
  uint8_t reserved1;
  Msf leadInStart;  // of a CD's open session
  uint8_t reserved2[14];

  DiscStatus status() const { return static_cast<DiscStatus>(state & 0x03); }
  SessionStatus lastSession() const { return static_cast<SessionStatus>(state >> 2 & 0x03); }
  BackgroundFormat backgroundFormat() const { return static_cast<BackgroundFormat>(flags & 0x03); }
  uint32_t sessions() const { return sessionsHigh << 8 | sessionsLow; }
  // On an appendable disc this is the invisible track.
  uint32_t lastTrack() const { return lastTrackHigh << 8 | lastTrackLow; }
};
static_assert(sizeof(DiscInformation) == 34);

enum class TrackFlags : uint8_t { FixedPackets = 0x10, Packets = 0x20, Blank = 0x40, Reserved = 0x80 };
enum class TrackAddresses : uint8_t { NextWritableValid = 0x01, LastRecordedValid = 0x02 };
enum class CdDataMode : uint8_t { Mode1 = 1, Mode2 = 2, Unknown = 0x0F };

// 6.27.3
struct TrackInformation {
  Be16 length;
  uint8_t number;
  uint8_t session;
  uint8_t reserved1;
  uint8_t trackMode;
  TrackFlags flags;  // with the data mode in the low four bits
  TrackAddresses addresses;
  Be32 start;
  Be32 nextWritable;
  Be32 freeBlocks;
  Be32 packetSize;
  Be32 size;
  Be32 lastRecorded;
  uint8_t reserved2[4];

  uint8_t control() const { return trackMode & 0x0F; }
  CdDataMode dataMode() const { return static_cast<CdDataMode>(Raw(flags) & 0x0F); }
  bool IsBlank() const { return Has(flags, TrackFlags::Blank); }
  bool IsReserved() const { return Has(flags, TrackFlags::Reserved); }
  bool IsWritable() const { return Has(addresses, TrackAddresses::NextWritableValid) && freeBlocks != 0; }
  // The empty rest of the disc, which a drive counts as a track and we do not.
  bool IsUnused() const { return IsBlank() && !IsReserved(); }
};
static_assert(sizeof(TrackInformation) == 36);

// 6.19.3
struct CapacityData {
  Be32 lastBlock;
  Be32 blockSize;
};

// 6.18.3
struct BufferCapacityData {
  Be16 length;
  uint8_t reserved[2];
  Be32 size;
  Be32 blank;
};

// In kilobytes per second.
inline constexpr uint32_t kBdSingleSpeed = 4495;

// 6.8.2.5; speeds are in kilobytes per second.
struct WriteSpeedDescriptor {
  static constexpr int kRotationControlShift = 3;

  uint8_t flags;
  uint8_t reserved[3];
  Be32 endAddress;
  Be32 readSpeed;
  Be32 writeSpeed;

  uint8_t rotationControl() const { return flags >> kRotationControlShift & 0x03; }
};
static_assert(sizeof(WriteSpeedDescriptor) == 16);

enum class WriteType : uint8_t { Packets = 0, TrackAtOnce = 1, SessionAtOnce = 2 };
enum class DataBlockType : uint8_t { Raw = 0, Mode1 = 8, Mode2 = 9, XaMixed = 13 };
enum class CdSessionFormat : uint8_t { CdDaOrRom = 0x00, CdI = 0x10, Xa = 0x20 };

// A catalogue number or an ISRC, in the write parameters and in the answer to READ SUB-CHANNEL.
struct SubChannelCode {
  static constexpr uint8_t kValid = 0x80;

  uint8_t flags;
  char text[15];
};

// 7.5, behind the page's code and length.
struct WriteParameters {
  static constexpr uint8_t kTestWrite = 0x10;
  static constexpr uint8_t kLinkSizeValid = 0x20;
  static constexpr uint8_t kUnderrunProtection = 0x40;
  static constexpr uint8_t kFixedPackets = 0x20;
  static constexpr uint8_t kNextSessionAllowed = 0xC0;

  uint8_t writeType;  // a WriteType with the first three flags
  uint8_t trackMode;  // the control bits with the other two
  DataBlockType blockType;
  uint8_t linkSize;
  uint8_t reserved1[2];
  CdSessionFormat sessionFormat;
  uint8_t reserved2;
  Be32 packetSize;
  Be16 audioPause;
  SubChannelCode catalogNumber;
  SubChannelCode isrc;
  uint8_t subheader[4];
};
static_assert(sizeof(WriteParameters) == 50);

// MMC-3 6.3.11, behind the page's code and length. Later editions dropped the page; the drives did not.
struct CapabilitiesPage {
  uint8_t readMedia;
  uint8_t writeMedia;
  Be16 cdFlags;  // of CapabilityBit
  uint8_t loader;
  uint8_t volumeFlags;
  uint8_t obsolete1[2];
  Be16 volumeLevels;
  uint8_t obsolete2[16];
  Be16 currentWriteSpeed;
};
static_assert(sizeof(CapabilitiesPage) == 28);

enum class CapabilityBit : uint16_t {
  AudioPlay = 0x0100,
  DigitalPorts = 0x0C00,
  Mode2Form1 = 0x1000,
  Mode2Form2 = 0x2000,
  MultiSession = 0x4000,
  AudioCommands = 0x0001,
  AccurateStream = 0x0002,
  SubChannelRw = 0x0004,
  CorrectedRw = 0x0008,
  C2Pointers = 0x0010,
  Isrc = 0x0020,
  CatalogNumber = 0x0040,
  BarCode = 0x0080,
};

// The Q sub-channel as READ CD formats it (6.20.3.1). The numbers are in BCD.
struct SubChannelQ {
  uint8_t controlAndMode;
  uint8_t track;
  uint8_t index;
  uint8_t times[13];

  // The other modes hold the catalogue number or the ISRC.
  bool HoldsPosition() const { return (controlAndMode & 0x0F) == 1; }
};
static_assert(sizeof(SubChannelQ) == 16);

// The formats of READ DISC STRUCTURE (6.23) that the library itself reads.
enum class DiscStructure : uint8_t {
  Physical = 0x00,  // on a BD: the disc information
  SpareAreas = 0x0A,
  LayerBoundary = 0x20,
  WriteProtection = 0xC0,
};

struct LayerBoundary {
  static constexpr uint8_t kFixed = 0x80;

  uint8_t flags;
  uint8_t reserved[3];
  Be32 layer0Blocks;
};

struct BdSpareAreas {
  uint8_t reserved[4];
  Be32 freeBlocks;
  Be32 allocatedBlocks;
};

// 6.3
enum class CloseFunction : uint8_t { Track = 1, Session = 2, FinaliseCompatible = 5, Finalise = 6 };

// The formats of READ TOC/PMA/ATIP (6.26) that the library reads.
enum class TocFormat : uint8_t { Tracks = 0, Atip = 4, CdText = 5 };

// 6.26.3.2: a track of the table of contents, or the lead-out.
struct TocTrack {
  static constexpr uint8_t kLeadOut = 0xAA;

  uint8_t reserved1;
  uint8_t adrAndControl;
  uint8_t number;
  uint8_t reserved2;
  Be32 start;

  uint8_t control() const { return adrAndControl & 0x0F; }
};
static_assert(sizeof(TocTrack) == 8);

// The fields of a sector that READ CD delivers (6.20.2).
enum class CdFields : uint8_t {
  None = 0,
  C2Pointers = 0x02,
  ErrorCorrection = 0x08,
  UserData = 0x10,
  Header = 0x20,
  Subheader = 0x40,
  Sync = 0x80,
  Raw = Sync | Header | Subheader | UserData | ErrorCorrection,
};
KO_FLAGS(CdFields);

// One bit for each byte of the raw sector.
inline constexpr uint32_t kC2PointersSize = kRawSectorSize / 8;

}  // namespace ko
