// The tables of DVD-Audio's information files, as far as they hold addresses or lead to them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/dvd/ifo_structures.h"
#include "formats/dvd/prepared/ifo_patching.h"

namespace ko::dvd {

inline constexpr IfoSignature kAudioManagerSignature{"DVDAUDIO-AMG"};
inline constexpr IfoSignature kAudioStillSetSignature{"DVDAUDIOASVS"};
inline constexpr IfoSignature kAudioTitleSetSignature{"DVDAUDIO-ATS"};
inline constexpr std::string_view kPlayPointersIdentifier = "DVDAUDIOSAPP";

// ---- The audio manager

// The start of AMGI_MAT.
struct AudioManagerTable {
  IfoHeader header;
  uint8_t reserved1[10];
  Be32 stillSet;
  uint8_t reserved2[140];
  Be32 menuObjects;
  // Both tables list the same titles: one for players with video, one for those without.
  Be32 titlePointers;
  Be32 audioOnlyTitlePointers;
};
static_assert(offsetof(AudioManagerTable, stillSet) == 48 && offsetof(AudioManagerTable, menuObjects) == 192);

struct AudioTitlePointersHeader {
  Be16 count;
  Be16 endAddress;
};

// An entry of ATT_SRPT or AOTT_SRPT.
struct AudioTitlePointer {
  uint8_t category;
  uint8_t reserved[7];
  uint8_t titleSet;
  uint8_t titleInSet;
  Be32 titleSetSector;

  // Else the title lies in a video title set.
  bool IsAudio() const { return (category & 0x80) != 0; }
  uint8_t group() const { return category & 0x0F; }
};
static_assert(sizeof(AudioTitlePointer) == 14);

inline constexpr size_t kMaxAudioTitles = 99;
inline constexpr size_t kMaxAudioTitlePointersSize =
    sizeof(AudioTitlePointersHeader) + kMaxAudioTitles * sizeof(AudioTitlePointer);

// ---- The still video set

// The start of ASVSI.
struct AudioStillSetTable {
  char identifier[12];
  uint8_t reserved[4];
  Be32 objects;
};

// ---- An audio title set

// The start of ATSI_MAT. A set without objects of its own plays those of a video title set.
struct AudioTitleSetTable {
  IfoHeader header;
  uint8_t reserved1[154];
  Be32 videoTitleSet;  // counted from the audio manager
  Be32 objects;        // counted from that video title set, if there is one
  uint8_t reserved2[4];
  Be32 programChains;
};
static_assert(offsetof(AudioTitleSetTable, videoTitleSet) == 192 && offsetof(AudioTitleSetTable, programChains) == 204);

// The fixed part of an ATS_PGCI. The offsets count from its start.
struct AudioProgramChainHeader {
  Be16 reserved1;
  uint8_t tracks;
  uint8_t reserved2[7];
  Be16 tracksOffset;
  Be16 cellsOffset;
  Be16 reserved3;
};
static_assert(sizeof(AudioProgramChainHeader) == 16);

// By which a play pointer is matched with its track.
using TrackKey = std::array<uint8_t, 12>;

struct AudioTrack {
  uint8_t reserved1[4];
  uint8_t firstCell;  // from 1
  uint8_t reserved2;
  TrackKey key;
  uint8_t reserved3[2];
};
static_assert(sizeof(AudioTrack) == 20);

struct AudioCell {
  uint8_t reserved[4];
  Be32 firstSector;
  Be32 lastSector;
};

// ---- The simple audio manager

// Its addresses count from the start of the disc.
struct PlayPointer {
  uint8_t group;
  uint8_t reserved1;
  TrackKey key;
  uint8_t reserved2[24];
  Be32 firstSector;
  Be32 furtherSectors[2];
  uint8_t reserved3[2];
};
static_assert(sizeof(PlayPointer) == 52 && offsetof(PlayPointer, firstSector) == 38);

inline constexpr size_t kMaxPlayPointers = 314;

// SAPPT. The file is eight copies of it.
struct PlayPointerTable {
  char identifier[12];
  Be16 count;
  uint8_t reserved1[4];
  PlayPointer entries[kMaxPlayPointers];
  uint8_t reserved2[38];
};
static_assert(sizeof(PlayPointerTable) == 16384);

inline constexpr size_t kSimpleAudioManagerSize = 8 * sizeof(PlayPointerTable);
inline constexpr size_t kAudioStillSetIfoSize = 4096;

}  // namespace ko::dvd
