/*
 * Translates between the internal media types, the public numbers, the bits for sets of types and
 * the names in messages. One constant table holds all four for each type, and every function here
 * searches it from the top. A type without a row gets a neutral fallback, and a public number
 * without one becomes Invalid, so no look-up fails.
 */
#include "runtime/medium_type.h"

#include <kodeon/core.h>

namespace ko {
namespace {

// The mask is a single bit, or 0 for a type that cannot be a member of a set.
struct MediumNumbers {
  MediumType type;
  uint32_t number;
  uint32_t mask;
  const char* name;
};

// No bit occurs twice, so masks can be joined with OR: CD-R and CD-RW together give 0x00000006.
// The bit does not follow from the enumerator's value (BdR is 41 and has 0x20000000), so a new
// type needs a row of its own with a bit still free. The two types of 512-byte blocks have a bit
// but no public number.
constexpr MediumNumbers kMedia[] = {
    {MediumType::CdRom, KO_MEDIUM_CD_ROM, 0x00000001, "CD-ROM"},
    {MediumType::CdR, KO_MEDIUM_CD_R, 0x00000002, "CD-R"},
    {MediumType::CdRw, KO_MEDIUM_CD_RW, 0x00000004, "CD-RW"},
    {MediumType::DvdRom, KO_MEDIUM_DVD_ROM, 0x00000010, "DVD-ROM"},
    {MediumType::DvdR, KO_MEDIUM_DVD_R, 0x00000020, "DVD-R"},
    {MediumType::DvdRw, KO_MEDIUM_DVD_RW, 0x00000040, "DVD-RW"},
    {MediumType::DvdPlusRw, KO_MEDIUM_DVD_PLUS_RW, 0x00000400, "DVD+RW"},
    {MediumType::DvdPlusR, KO_MEDIUM_DVD_PLUS_R, 0x00000200, "DVD+R"},
    {MediumType::DvdRwOverwrite, KO_MEDIUM_DVD_RW_OVERWRITE, 0x00000080, "DVD-RW in restricted overwrite"},
    {MediumType::DvdPlusRDl, KO_MEDIUM_DVD_PLUS_R_DL, 0x00020000, "DVD+R DL"},
    {MediumType::DvdRDl, KO_MEDIUM_DVD_R_DL, 0x00004000, "DVD-R DL"},
    {MediumType::DvdRwDl, KO_MEDIUM_DVD_RW_DL, 0x00008000, "DVD-RW DL"},
    {MediumType::DvdRam, KO_MEDIUM_DVD_RAM, 0x00001000, "DVD-RAM"},
    {MediumType::DvdRamWriteOnce, KO_MEDIUM_DVD_RAM_WRITE_ONCE, 0x00002000, "write-once DVD-RAM"},
    {MediumType::Worm2048, KO_MEDIUM_WORM_2048, 0x00200000, "write-once discs of 2,048-byte blocks"},
    {MediumType::Mo2048, KO_MEDIUM_MO_2048, 0x00100000, "magneto-optical discs of 2,048-byte blocks"},
    {MediumType::Worm512, KO_MEDIUM_UNKNOWN, 0x00800000, "write-once discs of 512-byte blocks"},
    {MediumType::Mo512, KO_MEDIUM_UNKNOWN, 0x00400000, "magneto-optical discs of 512-byte blocks"},
    {MediumType::Worm4096, KO_MEDIUM_WORM_4096, 0x02000000, "write-once discs of 4,096-byte blocks"},
    {MediumType::Mo4096, KO_MEDIUM_MO_4096, 0x01000000, "magneto-optical discs of 4,096-byte blocks"},
    {MediumType::Worm8192, KO_MEDIUM_WORM_8192, 0x08000000, "write-once discs of 8,192-byte blocks"},
    {MediumType::Mo8192, KO_MEDIUM_MO_8192, 0x04000000, "magneto-optical discs of 8,192-byte blocks"},
    {MediumType::BdRom, KO_MEDIUM_BD_ROM, 0x10000000, "BD-ROM"},
    {MediumType::BdR, KO_MEDIUM_BD_R, 0x20000000, "BD-R"},
    {MediumType::BdRRandom, KO_MEDIUM_BD_R_RANDOM, 0x40000000, "BD-R in random recording mode"},
    {MediumType::BdRe, KO_MEDIUM_BD_RE, 0x80000000, "BD-RE"},
    {MediumType::HdDvdRom, KO_MEDIUM_HD_DVD_ROM, 0x00010000, "HD DVD-ROM"},
    {MediumType::HdDvdR, KO_MEDIUM_HD_DVD_R, 0, "HD DVD-R"},
    {MediumType::HdDvdRw, KO_MEDIUM_HD_DVD_RW, 0, "HD DVD-RW"},
};

MediumNumbers NumbersOf(MediumType type) {
  for (const MediumNumbers& medium : kMedia) {
    if (medium.type == type) return medium;
  }
  // Reached by Invalid and Unknown, which have no row. The mask 0 makes a test against any set of
  // types come out false.
  return {type, KO_MEDIUM_UNKNOWN, 0, "media of an unknown type"};
}

}  // namespace

uint32_t MediumTypeToMask(MediumType type) { return NumbersOf(type).mask; }
// Not always reversible: Worm512 gives KO_MEDIUM_UNKNOWN, which MediumTypeFromApi turns into
// Invalid.
uint32_t MediumTypeToApi(MediumType type) { return NumbersOf(type).number; }
const char* MediumTypeName(MediumType type) { return NumbersOf(type).name; }

MediumType MediumTypeFromApi(uint32_t number) {
  for (const MediumNumbers& medium : kMedia) {
    // KO_MEDIUM_UNKNOWN stands in the table too. Without the second test it would be found in the
    // row of Worm512 and pass for that type.
    if (medium.number == number && number != KO_MEDIUM_UNKNOWN) return medium.type;
  }
  return MediumType::Invalid;
}

}  // namespace ko
