// The forms in which the sectors of a track are handed to a device and read from it.
#pragma once

#include <cstdint>

#include "base/sector.h"

namespace ko {

// The numbers are stored in the image recorder's file.
enum class SectorMode : uint8_t {
  None = 0,
  Mode1 = 1,             // 2,048 user bytes
  XaForm1 = 2,           // 2,048 user bytes; the device makes the subheader
  XaForm2 = 3,           // subheader and 2,324 user bytes
  Mode1WithEcc = 4,      // 2,336: user bytes and error correction
  XaWithEcc = 5,         // 2,336: subheader, user bytes and error correction
  Xa = 6,                // 2,336: subheader and user bytes of either form, padded
  Mode1Raw = 7,          // 2,352
  XaRaw = 8,             // 2,352
  Mode2 = 9,             // 2,336 user bytes, without form
  Mode2Raw = 10,         // 2,352
  Mode1SubChannel = 11,  // 2,352 and 96 of sub-channel, as in all of that name
  XaSubChannel = 12,
  Mode2SubChannel = 13,
  Audio = 16,
  AudioEmphasis = 17,
  QuadAudio = 18,
  QuadAudioEmphasis = 19,
  AudioSubChannel = 20,
  AudioEmphasisSubChannel = 21,
  QuadAudioSubChannel = 22,
  QuadAudioEmphasisSubChannel = 23,
  Block512 = 32,
  Block1024 = 33,
  Block2048 = 34,  // DVD and BD
  Block4096 = 35,
  Block8192 = 36,
};

// The blocks of DVD, BD and magneto-optical media count as Mode 1.
enum class SectorKind : uint8_t { Audio = 0, Mode1 = 1, Mode2 = 2, None = 255 };

// A set of sector modes that a device can record. Related modes share bits.
using SectorModeMask = uint32_t;

// Bytes per sector; 0 for a number that is no mode.
uint32_t SectorModeSize(SectorMode mode);
SectorKind SectorModeKind(SectorMode mode);
SectorModeMask SectorModeCapability(SectorMode mode);

inline bool Allows(SectorModeMask mask, SectorMode mode) { return (mask & SectorModeCapability(mode)) != 0; }

inline bool IsAudio(SectorMode mode) { return SectorModeKind(mode) == SectorKind::Audio; }

inline bool IsBlockMode(SectorMode mode) { return mode >= SectorMode::Block512 && mode <= SectorMode::Block8192; }

// Mode 2 with a subheader, in any of its sizes.
bool IsXa(SectorMode mode);

// The data modes in which a track can be written in packets.
bool CanBeWrittenInPackets(SectorMode mode);

// The mode of a data track on a medium other than CD.
SectorMode BlockModeOfSize(uint32_t blockSize);

// The mode that hands over only the user bytes of such a track; None when there is no such mode.
SectorMode UserDataMode(SectorMode mode);

// Where the user bytes begin within a data sector of this mode.
uint32_t UserDataOffset(SectorMode mode);

}  // namespace ko
