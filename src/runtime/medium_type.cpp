#include "runtime/medium_type.h"

#include <kodeon/core.h>

namespace ko {
namespace {

struct MediumNumbers {
  MediumType type;
  uint32_t number;
  uint32_t mask;
};

constexpr MediumNumbers kMedia[] = {
    {MediumType::CdRom, KO_MEDIUM_CD_ROM, 0x00000001},
    {MediumType::CdR, KO_MEDIUM_CD_R, 0x00000002},
    {MediumType::CdRw, KO_MEDIUM_CD_RW, 0x00000004},
    {MediumType::DvdRom, KO_MEDIUM_DVD_ROM, 0x00000010},
    {MediumType::DvdR, KO_MEDIUM_DVD_R, 0x00000020},
    {MediumType::DvdRw, KO_MEDIUM_DVD_RW, 0x00000040},
    {MediumType::DvdPlusRw, KO_MEDIUM_DVD_PLUS_RW, 0x00000400},
    {MediumType::DvdPlusR, KO_MEDIUM_DVD_PLUS_R, 0x00000200},
    {MediumType::DvdRwOverwrite, KO_MEDIUM_DVD_RW_OVERWRITE, 0x00000080},
    {MediumType::DvdPlusRDl, KO_MEDIUM_DVD_PLUS_R_DL, 0x00020000},
    {MediumType::DvdRDl, KO_MEDIUM_DVD_R_DL, 0x00004000},
    {MediumType::DvdRwDl, KO_MEDIUM_DVD_RW_DL, 0x00008000},
    {MediumType::DvdRam, KO_MEDIUM_DVD_RAM, 0x00001000},
    {MediumType::DvdRamWriteOnce, KO_MEDIUM_DVD_RAM_WRITE_ONCE, 0x00002000},
    {MediumType::Worm2048, KO_MEDIUM_WORM_2048, 0x00200000},
    {MediumType::Mo2048, KO_MEDIUM_MO_2048, 0x00100000},
    {MediumType::Worm512, KO_MEDIUM_UNKNOWN, 0x00800000},
    {MediumType::Mo512, KO_MEDIUM_UNKNOWN, 0x00400000},
    {MediumType::Worm4096, KO_MEDIUM_WORM_4096, 0x02000000},
    {MediumType::Mo4096, KO_MEDIUM_MO_4096, 0x01000000},
    {MediumType::Worm8192, KO_MEDIUM_WORM_8192, 0x08000000},
    {MediumType::Mo8192, KO_MEDIUM_MO_8192, 0x04000000},
    {MediumType::BdRom, KO_MEDIUM_BD_ROM, 0x10000000},
    {MediumType::BdR, KO_MEDIUM_BD_R, 0x20000000},
    {MediumType::BdRRandom, KO_MEDIUM_BD_R_RANDOM, 0x40000000},
    {MediumType::BdRe, KO_MEDIUM_BD_RE, 0x80000000},
    {MediumType::HdDvdRom, KO_MEDIUM_HD_DVD_ROM, 0x00010000},
    {MediumType::HdDvdR, KO_MEDIUM_HD_DVD_R, 0},
    {MediumType::HdDvdRw, KO_MEDIUM_HD_DVD_RW, 0},
};

MediumNumbers NumbersOf(MediumType type) {
  for (const MediumNumbers& medium : kMedia) {
    if (medium.type == type) return medium;
  }
  return {type, KO_MEDIUM_UNKNOWN, 0};
}

}  // namespace

uint32_t MediumTypeToMask(MediumType type) { return NumbersOf(type).mask; }
uint32_t MediumTypeToApi(MediumType type) { return NumbersOf(type).number; }

MediumType MediumTypeFromApi(uint32_t number) {
  for (const MediumNumbers& medium : kMedia) {
    if (medium.number == number && number != KO_MEDIUM_UNKNOWN) return medium.type;
  }
  return MediumType::Invalid;
}

}  // namespace ko
