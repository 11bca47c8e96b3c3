#include "device/sector_mode.h"

#include <initializer_list>

namespace ko {
namespace {

using enum SectorMode;

constexpr uint32_t kSubChannelSectorSize = kRawSectorSize + 96;

struct ModeFacts {
  SectorMode mode;
  uint32_t size;
  SectorKind kind;
  SectorModeMask capability;
};

constexpr ModeFacts kModes[] = {
    {Block2048, kDataSectorSize, SectorKind::Mode1, 0x4000000},
    {Mode1, kDataSectorSize, SectorKind::Mode1, 0x1},
    {XaForm1, kDataSectorSize, SectorKind::Mode2, 0x22},
    {XaForm2, kSubheaderSize + kForm2DataSize, SectorKind::Mode2, 0x24},
    {Mode1WithEcc, kMode2SectorSize, SectorKind::Mode1, 0x9},
    {XaWithEcc, kMode2SectorSize, SectorKind::Mode2, 0x30},
    {Xa, kMode2SectorSize, SectorKind::Mode2, 0x20},
    {Mode1Raw, kRawSectorSize, SectorKind::Mode1, 0x40},
    {XaRaw, kRawSectorSize, SectorKind::Mode2, 0x80},
    {Mode2, kMode2SectorSize, SectorKind::Mode2, 0x100},
    {Mode2Raw, kRawSectorSize, SectorKind::Mode2, 0x200},
    {Mode1SubChannel, kSubChannelSectorSize, SectorKind::Mode1, 0x1040},
    {XaSubChannel, kSubChannelSectorSize, SectorKind::Mode2, 0x2040},
    {Mode2SubChannel, kSubChannelSectorSize, SectorKind::Mode2, 0x4040},
    {Audio, kRawSectorSize, SectorKind::Audio, 0x10000},
    {AudioEmphasis, kRawSectorSize, SectorKind::Audio, 0x20000},
    {QuadAudio, kRawSectorSize, SectorKind::Audio, 0x40000},
    {QuadAudioEmphasis, kRawSectorSize, SectorKind::Audio, 0x80000},
    {AudioSubChannel, kSubChannelSectorSize, SectorKind::Audio, 0x110000},
    {AudioEmphasisSubChannel, kSubChannelSectorSize, SectorKind::Audio, 0x220000},
    {QuadAudioSubChannel, kSubChannelSectorSize, SectorKind::Audio, 0x440000},
    {QuadAudioEmphasisSubChannel, kSubChannelSectorSize, SectorKind::Audio, 0x880000},
    {Block512, 512, SectorKind::Mode1, 0x1000000},
    {Block1024, 1024, SectorKind::Mode1, 0x2000000},
    {Block4096, 4096, SectorKind::Mode1, 0x8000000},
    {Block8192, 8192, SectorKind::Mode1, 0x10000000},
};

ModeFacts FactsOf(SectorMode mode) {
  for (const ModeFacts& facts : kModes) {
    if (facts.mode == mode) return facts;
  }
  return {None, 0, SectorKind::None, 0};
}

}  // namespace

uint32_t SectorModeSize(SectorMode mode) { return FactsOf(mode).size; }

SectorKind SectorModeKind(SectorMode mode) { return FactsOf(mode).kind; }

SectorModeMask SectorModeCapability(SectorMode mode) { return FactsOf(mode).capability; }

bool IsXa(SectorMode mode) { return IsOneOf(mode, XaForm1, XaForm2, XaWithEcc, Xa, XaRaw, XaSubChannel); }

bool CanBeWrittenInPackets(SectorMode mode) {
  return IsOneOf(mode, Mode1, XaForm1, Mode1WithEcc, XaWithEcc, Xa, Mode2) || IsBlockMode(mode);
}

SectorMode BlockModeOfSize(uint32_t blockSize) {
  for (const SectorMode mode : {Block512, Block1024, Block4096, Block8192}) {
    if (SectorModeSize(mode) == blockSize) return mode;
  }
  return Block2048;
}

SectorMode UserDataMode(SectorMode mode) {
  if (IsBlockMode(mode)) return mode;
  if (IsXa(mode)) return XaForm1;
  return SectorModeKind(mode) == SectorKind::Mode1 ? Mode1 : None;
}

uint32_t UserDataOffset(SectorMode mode) {
  if (IsBlockMode(mode) || mode == XaForm1) return 0;
  const uint32_t header = SectorModeSize(mode) >= kRawSectorSize ? kSyncAndHeaderSize : 0;
  return header + (IsXa(mode) ? kSubheaderSize : 0);
}

}  // namespace ko
