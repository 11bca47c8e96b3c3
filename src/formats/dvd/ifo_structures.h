// The tables of DVD-Video's information files (IFO). Sector numbers count from the first sector of the file itself,
// except those of cells and video object units, which count from the first of their video object set. An "end address"
// is the offset of a table's last byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/endian.h"

namespace ko::dvd {

inline constexpr std::string_view kManagerIdentifier = "DVDVIDEO-VMG";
inline constexpr std::string_view kTitleSetIdentifier = "DVDVIDEO-VTS";
inline constexpr uint16_t kFormatVersion = 0x11;

inline constexpr size_t kMaxAudioStreams = 8;

// In binary-coded decimal; the top two bits of `frames` give the frame rate.
struct BcdTime {
  uint8_t hours;
  uint8_t minutes;
  uint8_t seconds;
  uint8_t frames;
};

// An instruction of the player's virtual machine.
using VmCommand = std::array<uint8_t, 8>;

struct AudioAttributes {
  uint8_t coding;
  uint8_t sampling;  // quantisation, frequency, channels less one
  uint8_t language[6];
};

struct StreamAttributes {
  Be16 video;
  Be16 audioStreams;
  AudioAttributes audio[kMaxAudioStreams];
  uint8_t reserved[16];
  Be16 subPictureStreams;
  uint8_t subPictures[170];
};
static_assert(sizeof(StreamAttributes) == 256 && offsetof(StreamAttributes, subPictureStreams) == 84);

// How every management table begins.
struct IfoHeader {
  char identifier[12];
  Be32 lastSectorOfSet;
  uint8_t reserved[12];
  Be32 lastSectorOfIfo;
  Be16 version;
  Be32 category;
};

// The sectors of the two tables that describe a video object set.
struct AddressTables {
  Be32 cells;
  Be32 units;
};

// VMGI_MAT
struct ManagerTable {
  IfoHeader header;
  Be16 volumeCount;
  Be16 volumeNumber;
  uint8_t discSide;
  uint8_t reserved1[19];
  Be16 titleSetCount;
  uint8_t provider[64];
  Be32 endAddress;
  Be32 firstPlayOffset;
  uint8_t reserved2[56];
  Be32 menuObjects;
  Be32 titlePointers;
  Be32 menuLanguageUnits;
  Be32 parentalManagement;
  Be32 titleSetAttributes;
  Be32 textData;
  AddressTables menuAddresses;
  uint8_t reserved3[32];
  StreamAttributes menuAttributes;
  uint8_t reserved4[512];
};
static_assert(sizeof(ManagerTable) == 1024 && offsetof(ManagerTable, menuObjects) == 192);

// The start of an HD DVD's VMGI_MAT.
struct HdManagerTable {
  IfoHeader header;
  uint8_t reserved[150];
  Be32 firstMenuObjects;
  Be32 menuObjects;
  Be32 titlePointers;
};
static_assert(offsetof(HdManagerTable, menuObjects) == 192);

// What the video manager repeats of each title set.
struct TitleSetAttributes {
  StreamAttributes menu;
  StreamAttributes title;
  uint8_t multichannel[256];
};

// VTSI_MAT
struct TitleSetTable {
  IfoHeader header;
  uint8_t reserved1[90];
  Be32 endAddress;
  uint8_t reserved2[60];
  Be32 menuObjects;
  Be32 titleObjects;
  Be32 chapterPointers;
  Be32 programChains;
  Be32 menuLanguageUnits;
  Be32 timeMaps;
  AddressTables menuAddresses;
  AddressTables titleAddresses;
  uint8_t reserved3[24];
  TitleSetAttributes attributes;
};
static_assert(sizeof(TitleSetTable) == 1024 && offsetof(TitleSetTable, menuObjects) == 192);

// How every other table begins, but for the address map of the units.
struct TableHeader {
  Be16 count;
  Be16 reserved;
  Be32 endAddress;
};

// An entry of TT_SRPT.
struct TitlePointer {
  uint8_t playbackType;
  uint8_t angles;
  Be16 chapters;
  Be16 parentalMask;
  uint8_t titleSet;
  uint8_t titleInSet;
  Be32 titleSetSector;
};
static_assert(sizeof(TitlePointer) == 12);

// The same on an HD DVD.
struct HdTitlePointer {
  uint8_t reserved1[8];
  Be16 titleSet;
  uint8_t reserved2[2];
  Be32 titleSetSector;
};
static_assert(sizeof(HdTitlePointer) == 16);

// An entry of VTS_ATRT.
struct TitleSetAttributeRecord {
  Be32 endAddress;
  Be32 category;
  TitleSetAttributes attributes;
};
static_assert(sizeof(TitleSetAttributeRecord) == 776);

// An entry of VTS_PTT_SRPT.
struct ChapterPointer {
  Be16 programChain;
  Be16 program;
};

// An entry of VTS_TMAPT, without its time stamps.
struct TimeMapHeader {
  uint8_t timeUnit;
  uint8_t reserved;
  Be16 count;
};

// An entry of C_ADT.
struct CellAddress {
  Be16 objectId;
  uint8_t cellId;
  uint8_t reserved;
  Be32 firstSector;
  Be32 lastSector;
};

// An entry of PGCI_UT.
struct LanguageUnitPointer {
  Be16 language;
  uint8_t reserved;
  uint8_t menus;
  Be32 offset;
};

struct ProgramChainPointer {
  uint8_t entryId;
  uint8_t category[3];
  Be32 offset;
};

// The fixed part of a PGC.
struct ProgramChainHeader {
  Be16 reserved;
  uint8_t programs;
  uint8_t cells;
  BcdTime playbackTime;
  Be32 prohibitedOperations;
  Be16 audioControl[kMaxAudioStreams];
  Be32 subPictureControl[32];
  Be16 next;
  Be16 previous;
  Be16 goUp;
  uint8_t playbackMode;
  uint8_t stillTime;
  Be32 palette[16];
  Be16 commandsOffset;
  Be16 programMapOffset;
  Be16 cellPlaybackOffset;
  Be16 cellPositionOffset;
};
static_assert(sizeof(ProgramChainHeader) == 236);

struct CommandTableHeader {
  Be16 preCommands;
  Be16 postCommands;
  Be16 cellCommands;
  Be16 endAddress;
};

struct CellPlayback {
  uint8_t category;
  uint8_t restrictions;
  uint8_t stillTime;
  uint8_t command;
  BcdTime playbackTime;
  Be32 firstSector;
  Be32 firstInterleavedUnitEnd;
  Be32 lastUnitSector;
  Be32 lastSector;
};
static_assert(sizeof(CellPlayback) == 24);

struct CellPosition {
  Be16 objectId;
  uint8_t reserved;
  uint8_t cellId;
};

}  // namespace ko::dvd
