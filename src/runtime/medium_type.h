// The types of media as the library numbers them inside, and the ways to the public numbers and to sets of types.
#pragma once

#include <cstdint>

#include "base/numbers.h"

namespace ko {

enum class MediumType : uint8_t {
  CdRom = 0,
  CdR = 1,
  CdRw = 2,
  DvdRom = 10,
  DvdR = 11,
  DvdRw = 12,  // recorded sequentially
  DvdPlusRw = 13,
  DvdPlusR = 14,
  DvdRwOverwrite = 15,  // formatted for restricted overwrite
  DvdPlusRDl = 17,
  DvdRDl = 18,
  DvdRwDl = 19,
  DvdRam = 20,
  DvdRamWriteOnce = 21,
  Worm2048 = 30,
  Mo2048 = 31,
  Worm512 = 32,
  Mo512 = 33,
  Worm4096 = 34,
  Mo4096 = 35,
  Worm8192 = 36,
  Mo8192 = 37,
  BdRom = 40,
  BdR = 41,
  BdRRandom = 42,
  BdRe = 43,
  HdDvdRom = 50,
  HdDvdR = 51,
  HdDvdRw = 54,
  Invalid = 254,  // a public number that names no type
  Unknown = 255,
};

constexpr bool IsCd(MediumType type) { return type <= MediumType::CdRw; }
constexpr bool IsRecordableCd(MediumType type) { return IsOneOf(type, MediumType::CdR, MediumType::CdRw); }
constexpr bool IsDvd(MediumType type) { return type >= MediumType::DvdRom && type <= MediumType::DvdRamWriteOnce; }
constexpr bool IsMagnetoOptical(MediumType type) { return type >= MediumType::Worm2048 && type <= MediumType::Mo8192; }
constexpr bool IsBluRay(MediumType type) { return type >= MediumType::BdRom && type <= MediumType::BdRe; }

// Written in place: unwritten areas may be passed over, and recorded data read back.
constexpr bool IsOverwritableDisc(MediumType type) {
  using enum MediumType;
  return IsOneOf(type, DvdPlusRw, DvdRwOverwrite, DvdRam, BdRe, HdDvdRw);
}
constexpr bool IsOverwritable(MediumType type) { return IsOverwritableDisc(type) || IsMagnetoOptical(type); }

// Written at any address, but only once.
constexpr bool IsRandomWriteOnce(MediumType type) {
  return IsOneOf(type, MediumType::DvdRamWriteOnce, MediumType::BdRRandom);
}
constexpr bool HasOneTrackOnly(MediumType type) { return IsOverwritableDisc(type) || IsRandomWriteOnce(type); }

// Written in tracks that are opened, reserved, closed and finalised.
constexpr bool IsSequential(MediumType type) {
  using enum MediumType;
  return IsOneOf(type, CdR, CdRw, DvdR, DvdRw, DvdPlusR, DvdPlusRDl, DvdRDl, BdR, HdDvdR);
}

// The type's bit in a set of types; 0 for a type that has none (the recordable HD DVDs among them).
uint32_t MediumTypeToMask(MediumType type);
// From and to KO_MEDIUM_...
MediumType MediumTypeFromApi(uint32_t number);
uint32_t MediumTypeToApi(MediumType type);
// As a message names the media of the type, without an article: "BD-R in random recording mode".
const char* MediumTypeName(MediumType type);

}  // namespace ko
