// The layout of a Video CD's control files (the White Book; IEC 62107 for Super Video CD). Addresses are absolute, in
// binary-coded decimal.
#pragma once

#include <kodeon/video.h>

#include <cstdint>
#include <string_view>

#include "base/endian.h"
#include "base/sector.h"

namespace ko {

inline constexpr std::string_view kVideoCdSignature = "VIDEO_CD";
inline constexpr std::string_view kSuperVideoCdSignature = "SUPERVCD";
inline constexpr std::string_view kHighQualitySignature = "HQ-VCD  ";
inline constexpr std::string_view kEntriesSignature = "ENTRYVCD";
inline constexpr std::string_view kSearchSignature = "SEARCHSV";
inline constexpr std::string_view kTracksSignature = "TRACKSVD";

inline constexpr uint32_t kListOffsetTableSize = 32 * kDataSectorSize;

struct ControlFileHeader {
  std::string_view signatureText() const { return {signature, sizeof signature}; }

  char signature[8];
  uint8_t version;
  uint8_t profile;
};

struct InfoRecord {
  static constexpr uint8_t kStartWithList2 = 0x20;
  static constexpr uint8_t kStartWithTrack3 = 0x40;

  ControlFileHeader header;
  uint8_t albumId[16];
  Be16 volumeCount;
  Be16 volumeNumber;
  uint8_t palTitles[13];  // a bit for each
  uint8_t status;
  Be32 playSequenceSize;
  Msf firstSegment;
  uint8_t offsetUnit;
  Be16 lastListId;
  Be16 segmentCount;
  uint8_t segmentContents[KO_MAX_VCD_SEGMENTS];
  uint8_t reserved[12];
};
static_assert(sizeof(InfoRecord) == kDataSectorSize);

struct EntriesRecord {
  struct Entry {
    uint8_t track;  // BCD
    Msf address;
  };

  ControlFileHeader header;
  Be16 count;
  Entry entries[509];
};
static_assert(sizeof(EntriesRecord) == kDataSectorSize);

// The addresses of the scan points follow it.
struct SearchHeader {
  static constexpr uint32_t kMaxPoints = 32767;

  ControlFileHeader header;
  Be16 count;
  uint8_t interval;  // in half seconds
};
static_assert(sizeof(SearchHeader) == 13);

// The playing times of the tracks follow it, and then their content codes.
struct TracksHeader {
  ControlFileHeader header;
  uint8_t count;
};
static_assert(sizeof(TracksHeader) == 11);

inline Msf AddressOfSector(uint32_t sector) { return Msf::FromSector(sector).EncodeBcd(); }

// 0 for an address in front of sector 0.
inline uint32_t SectorOfAddress(Msf address) { return Remainder(address.DecodeBcd().frames(), kPreGapSectors); }

}  // namespace ko
