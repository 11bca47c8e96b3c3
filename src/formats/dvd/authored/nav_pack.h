// The navigation pack (NV_PCK) that opens every video object unit: a system header, the presentation control
// information (PCI) and the data search information (DSI).
#pragma once

#include <cstddef>

#include "base/bytes.h"
#include "base/result.h"
#include "formats/dvd/ifo_structures.h"
#include "formats/mpeg/program_stream.h"

namespace ko {
class VideoDvdVob;
}

namespace ko::dvd {

inline constexpr uint8_t kPciSubStream = 0x00;
inline constexpr uint8_t kDsiSubStream = 0x01;
inline constexpr size_t kMaxButtons = 36;
inline constexpr size_t kSearchIntervals = 19;

// ISO/IEC 13818-1 2.5.3.5, with the four stream entries that a DVD has.
struct SystemHeader {
  Be32 startCode;
  Be16 length;
  Be24 rateBound;
  uint8_t audioBoundAndFlags;
  uint8_t flagsAndVideoBound;
  uint8_t packetRateRestriction;
  Be24 bufferBounds[4];

  size_t audioBound() const { return audioBoundAndFlags >> 2; }
  size_t videoBound() const { return flagsAndVideoBound & 0x1FU; }
};

struct NavPacketHeader {
  Be32 startCode;
  Be16 length;
  uint8_t subStream;
};

struct ButtonInfo {
  Be24 columns;  // colour (2 bits), first (10), reserved (2), last (10)
  Be24 rows;     // likewise, with the automatic action in the colour's place
  std::array<uint8_t, 4> neighbours;
  VmCommand command;
};

struct HighlightInfo {
  Be16 status;
  Be32 start;
  Be32 end;
  Be32 selectionEnd;
  Be16 buttonMode;
  uint8_t numberOffset;
  uint8_t buttonCount;
  uint8_t numberedCount;
  uint8_t reserved;
  uint8_t forcedSelection;
  uint8_t forcedAction;
  Be32 colours[6];
  ButtonInfo buttons[kMaxButtons];
};
static_assert(sizeof(HighlightInfo) == 694);

struct Pci {
  Be32 sector;
  Be16 category;
  Be16 reserved;
  Be32 prohibitedOperations;
  Be32 start;
  Be32 end;
  Be32 sequenceEnd;
  BcdTime elapsedInCell;
  uint8_t isrc[32];
  uint8_t angles[36];
  HighlightInfo highlight;
  uint8_t recordingInformation[189];
};

// VOBU_SRI: the distances to other units of the same cell.
struct SearchInfo {
  Be32 nextWithVideo;
  Be32 forward[kSearchIntervals];  // the farthest first
  Be32 next;
  Be32 previous;
  Be32 backward[kSearchIntervals];  // the nearest first
  Be32 previousWithVideo;
};

struct Dsi {
  Be32 clockReference;
  Be32 sector;
  Be32 lastPack;
  Be32 referencePictureEnds[3];
  Be16 objectId;
  uint8_t reserved1;
  uint8_t cellId;
  BcdTime elapsedInCell;
  uint8_t interleaving[12];
  Be32 objectStart;
  Be32 objectEnd;
  uint8_t audioGaps[128];
  uint8_t angles[54];
  SearchInfo search;
  Be16 audioPacks[kMaxAudioStreams];
  Be32 subPicturePacks[32];
  uint8_t reserved2[471];
};
static_assert(offsetof(Dsi, search) == 234 && offsetof(Dsi, audioPacks) == 402);

struct NavPack {
  uint8_t packHeader[mpeg::kMpeg2PackHeaderSize];
  SystemHeader systemHeader;
  NavPacketHeader pciHeader;
  Pci pci;
  NavPacketHeader dsiHeader;
  Dsi dsi;
};
static_assert(sizeof(NavPack) == 2048 && offsetof(NavPack, pciHeader) == 38 && offsetof(NavPack, dsiHeader) == 1024);

// Whether a system header follows the header of this whole pack.
bool IsNavPack(Bytes pack);
// A pack that only leaves room for PCI and DSI gets empty ones. BadFile, with a message, for any other form.
ResultCode ReadNavPack(Bytes bytes, NavPack& pack);
// For a stream of video and sub-pictures alone; the pack header is left to the caller.
NavPack MakeNavPack(uint32_t muxRate);

// Replaces PCI and DSI by those of one of the object's units.
void FillNavPack(const VideoDvdVob& object, size_t unit, NavPack& pack);

}  // namespace ko::dvd
