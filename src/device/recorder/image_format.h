// The image recorder's file:
//
//   0x00000  the table of contents as text, for people and other tools; never read back
//   0x10000  TocBlock, and at 0x18000 a second copy, so that one is whole at every moment
//   0x20000  CdExtBlock, in a CD image only
//   then     the sectors of each track in the size of its mode, from a multiple of 4,096 on
//
// Gaps, run-outs and the space between sessions are not stored, but for a pre-gap whose contents the caller sent.
#pragma once

#include <string_view>

#include "base/endian.h"
#include "base/md5.h"
#include "device/recorder/emulated_medium.h"

namespace ko {

inline constexpr uint64_t kTocTextSize = 0x10000;
inline constexpr uint64_t kTocOffsets[] = {0x10000, 0x18000};
inline constexpr size_t kTocSlotSize = 0x8000;  // older writers filled it whole, and took the digest over all of it
inline constexpr uint64_t kCdExtOffset = 0x20000;
inline constexpr uint64_t kTrackAlignment = 4096;

inline constexpr std::string_view kTocSignature = "Orvel Image Recorder (TOC)";
inline constexpr std::string_view kCdExtSignature = "Orvel Image Recorder (CD-EXT)";

struct BlockSeal {
  char signature[32];
  Md5Digest digest;  // of all that follows the seal
  uint8_t reserved1[76];
  uint8_t encoding;  // 0
  uint8_t reserved2[3];
};
static_assert(sizeof(BlockSeal) == 128);

struct TocTrackRecord {
  uint8_t session;
  uint8_t number;
  TrackControl control;
  TrackState state;
  SectorMode mode;
  uint8_t reserved1[3];
  Le32 start;
  Le32 flags;
  Le32 preGap;
  Le32 packetSize;
  Le32 size;
  Le32 firstWritten;
  Le32 recorded;
  Le32 gapBefore;
  uint8_t reserved2[8];
  char isrc[16];
};
static_assert(sizeof(TocTrackRecord) == 64);

// The fields marked (i) are there for information: a reader derives them from the type of the medium.
struct TocBlock {
  static constexpr uint8_t kUntouched = 255;

  BlockSeal seal;
  Le32 version;
  uint8_t reserved1[4];
  Le64 time;
  Md5Digest deviceId;
  uint8_t untouched;
  uint8_t reserved2[351];

  uint8_t firstTrack;
  uint8_t lastTrack;
  uint8_t firstSession;
  uint8_t sessions;
  uint8_t appendable;
  uint8_t reserved3[7];
  DiscState state;
  uint8_t reserved4[7];
  char vendor[9];    // (i)
  char product[17];  // (i)
  char revision[5];  // (i)
  uint8_t reserved5;
  uint8_t deviceClass[3];  // (i)
  uint8_t reserved6[5];
  uint8_t foreignFlag;
  MediumCapabilities capabilities;
  MediumType type;
  uint8_t reserved7;
  Le32 features;      // (i)
  uint8_t discId[4];  // (i)
  Le16 blockSize;
  Le16 fileSystems;  // (i)
  Le32 capacity;
  Le32 transferSize;      // (i)
  Le32 bufferSize;        // (i)
  Le32 sectorsPerSecond;  // (i)
  Le32 speedMask;         // (i)
  uint8_t reserved8;
  uint8_t driver;  // (i)
  uint8_t reserved9[2];
  Le32 driveFlags;       // (i)
  Le32 writeBufferSize;  // (i)
  uint8_t reserved10[4];
  std::array<uint8_t, 17> foreignBytes;
  uint8_t reserved11[3];
  Le32 trackAtOnceModes;    // (i)
  Le32 sessionAtOnceModes;  // (i)
  char catalogNumber[16];
  TocTrackRecord tracks[kMaxTracks + 1];  // by track number
  uint8_t reserved12[1124];
};
static_assert(sizeof(TocBlock) == 8192 && offsetof(TocBlock, firstTrack) == 512 && offsetof(TocBlock, type) == 574 &&
              offsetof(TocBlock, driveFlags) == 612 && offsetof(TocBlock, tracks) == 668);

struct CdExtBlock {
  BlockSeal seal;
  uint8_t version;  // 1
  uint8_t reserved1[383];
  Le32 textForm;  // 0
  Le32 packCount;
  uint8_t sixBitSymbols;
  uint8_t reserved2[23];
  uint8_t packs[StoredCdText::kMaxSize];
  Le32 indexPoints[kMaxTracks + 1][kMaxIndexPoints];  // by track number; offsets from its start, then zeros
  uint8_t reserved3[25792];
};
static_assert(sizeof(CdExtBlock) == 0x20000 && offsetof(CdExtBlock, packs) == 544);

}  // namespace ko
