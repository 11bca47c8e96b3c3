// The layout of CD-Text packs (MMC-3 annex J), shared by the encoder and the decoder.
#pragma once

#include <kodeon/cdtext.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/crc16.h"
#include "base/endian.h"

namespace ko {

enum class CdTextType : uint8_t {
  Title = 0x80,
  Performer,
  Songwriter,
  Composer,
  Arranger,
  Message,
  DiscId,
  Genre,
  Toc,
  Toc2,
  Closed = 0x8D,
  UpcIsrc,
  SizeInfo,
  LastReserved = 0x9F,
};

inline constexpr size_t kCdTextTypeCount = 16;
inline constexpr size_t kCdTextPacksPerBlock = 256;
inline constexpr size_t kCdTextGenreCodeSize = 2;  // the genre's text follows its code in the first pack
inline constexpr unsigned kCdTextTimesPerPack = KO_CDTEXT_PAYLOAD_SIZE / sizeof(koCdTextTime);

constexpr size_t IndexOf(CdTextType type) { return static_cast<size_t>(type) - static_cast<size_t>(CdTextType::Title); }

// The type's bit in koCdTextBlock::Flags.
constexpr uint32_t FlagOf(CdTextType type) { return 1u << IndexOf(type); }

struct CdTextPack {
  static constexpr unsigned kTrackMask = 0x7F;
  static constexpr unsigned kBlockShift = 4;
  static constexpr unsigned kBlockMask = 0x07;
  static constexpr unsigned kLongPosition = 0x0F;  // 15 or more characters went before

  unsigned track() const { return trackField & kTrackMask; }
  unsigned block() const { return (blockAndPosition >> kBlockShift) & kBlockMask; }
  unsigned position() const { return blockAndPosition & kLongPosition; }

  void Seal() { crc = static_cast<uint16_t>(~Crc16(AsBytes(*this).first(offsetof(CdTextPack, crc)))); }

  CdTextType type;
  uint8_t trackField;
  uint8_t sequence;
  uint8_t blockAndPosition;
  std::array<uint8_t, KO_CDTEXT_PAYLOAD_SIZE> payload;
  Be16 crc;
};
static_assert(sizeof(CdTextPack) == KO_CDTEXT_PACK_SIZE && alignof(CdTextPack) == 1);

// The payload of a block's last three packs.
struct CdTextSizeInfo {
  static constexpr unsigned kPacks = 3;

  uint8_t charCode;
  uint8_t firstTrack;
  uint8_t lastTrack;
  uint8_t copyFlags;
  std::array<uint8_t, kCdTextTypeCount> packCounts;
  std::array<uint8_t, KO_CDTEXT_MAX_BLOCKS> lastSequences;
  std::array<uint8_t, KO_CDTEXT_MAX_BLOCKS> languages;
};
static_assert(sizeof(CdTextSizeInfo) == sizeof(koCdTextBlock::SizeInfo));

using CdTextTrackStrings = decltype(koCdTextBlock::Title);

// The block's strings for a type that has one for the disc and one for each track; null for the other types.
constexpr CdTextTrackStrings koCdTextBlock::*TrackStringsOf(CdTextType type) {
  switch (type) {
    case CdTextType::Title: return &koCdTextBlock::Title;
    case CdTextType::Performer: return &koCdTextBlock::Performer;
    case CdTextType::Songwriter: return &koCdTextBlock::Songwriter;
    case CdTextType::Composer: return &koCdTextBlock::Composer;
    case CdTextType::Arranger: return &koCdTextBlock::Arranger;
    case CdTextType::Message: return &koCdTextBlock::Message;
    case CdTextType::Closed: return &koCdTextBlock::Closed;
    case CdTextType::UpcIsrc: return &koCdTextBlock::UpcIsrc;
    default: return nullptr;
  }
}

// Every defined type, in the order of recording.
inline constexpr std::array kCdTextTypes = {
    CdTextType::Title,   CdTextType::Performer, CdTextType::Songwriter, CdTextType::Composer, CdTextType::Arranger,
    CdTextType::Message, CdTextType::DiscId,    CdTextType::Genre,      CdTextType::Toc,      CdTextType::Toc2,
    CdTextType::Closed,  CdTextType::UpcIsrc,   CdTextType::SizeInfo};

// The bytes of TocTimes that the table-of-contents pack of `track` (1 to 99) carries.
constexpr size_t TocTimesSize(unsigned track) {
  const unsigned tracksLeft = KO_CDTEXT_MAX_TRACK + 1 - track;
  return (tracksLeft < kCdTextTimesPerPack ? tracksLeft : kCdTextTimesPerPack) * sizeof(koCdTextTime);
}

}  // namespace ko
