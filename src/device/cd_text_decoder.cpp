/*
 * Turns the raw packs of a lead-in into the fields and strings of a text group, in two passes. The
 * first takes the packs as they lie, stores the data that stands on its own, such as disc ID,
 * genre and size information, and finds the number of blocks. The second goes block by block: it
 * derives the track range from the stored size information and then collects the track texts,
 * which need that range. All strings share one pool inside the group, so they are read one after
 * another, and a full pool ends the decoding with false.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "device/cd_text.h"
#include "device/cd_text_pack.h"

namespace ko {
namespace {

// The group's text pool, used as a stack: only the newest string grows or shrinks. It is terminated at all times.
class TextPool {
 public:
  explicit TextPool(std::span<char> memory) : memory_(memory) {}

  bool overflowed() const { return overflowed_; }

  const char* StartString() {
    // A full pool yields a literal outside its memory. No offset may be computed from that
    // pointer, which is why Resize and ReleaseFrom test overflowed_ first.
    if (!Grow()) return "";
    return &memory_[used_ - 1];
  }

  void Append(char character) {
    // Grow has just added a new terminator, so the character replaces the old one: behind "ab" at
    // offset 0, used_ goes from 3 to 4 and 'c' lands at index 2.
    if (Grow()) memory_[used_ - 2] = character;
  }

  // Cuts or pads the newest string, which is `text`.
  void Resize(const char* text, size_t length) {
    if (overflowed_) return;
    // The end includes the terminator: a string at offset 10 that is to have 5 characters ends at
    // 16.
    const size_t end = OffsetOf(text) + length + 1;
    while (used_ < end && !overflowed_) Append(' ');
    used_ = std::min(used_, end);
    memory_[used_ - 1] = '\0';
  }

  // Gives back `text` and every string after it.
  void ReleaseFrom(const char* text) {
    if (!overflowed_) used_ = std::min(used_, OffsetOf(text));
  }

 private:
  size_t OffsetOf(const char* text) const { return static_cast<size_t>(text - memory_.data()); }

  bool Grow() {
    // Overflow is final. Releasing strings later does not clear it, so a lost character cannot go
    // unnoticed in the result.
    if (used_ == memory_.size()) overflowed_ = true;
    if (overflowed_) return false;
    memory_[used_++] = '\0';
    return true;
  }

  std::span<char> memory_;
  size_t used_ = 0;
  bool overflowed_ = false;
};

class Decoder {
 public:
  Decoder(std::span<const CdTextPack> packs, koCdTextGroup& group)
      : packs_(packs), group_(group), pool_(group.TextPool) {}

  bool Run() {
    for (const CdTextPack& pack : packs_) {
      if (pack.type < CdTextType::Title || pack.type > CdTextType::LastReserved) continue;
      group_.nBlocks = std::max<uint32_t>(group_.nBlocks, pack.block() + 1);
      ReadDiscPack(pack, group_.Blocks[pack.block()]);
      if (pool_.overflowed()) return false;
    }
    // Size information may lie behind the texts it describes, so this waits until the first pass
    // is through.
    for (unsigned number = 0; number < group_.nBlocks; ++number) {
      koCdTextBlock& block = group_.Blocks[number];
      ApplySizeInfo(number, block);
      ReadTrackTexts(number, block);
      if (block.Flags != 0) block.GenreName = CdTextGenreName(block.GenreCode);
    }
    return !pool_.overflowed();
  }

 private:
  // Takes a pack of one of the types that do not depend on the block's track range.
  void ReadDiscPack(const CdTextPack& pack, koCdTextBlock& block) {
    switch (pack.type) {
      case CdTextType::DiscId:
        // Only the pack that opens the text is taken here; ReadDiscText fetches those that
        // continue it.
        if (pack.position() != 0) return;
        block.DiscId = ReadDiscText(pack, 0);
        break;
      case CdTextType::Genre:
        if (pack.position() != 0) return;
        // The high byte comes first: 0x00, 0x0C gives code 12. A zero right behind the code means
        // that no text follows.
        block.GenreCode = (unsigned{pack.payload[0]} << 8) | pack.payload[1];
        if (pack.payload[kCdTextGenreCodeSize] != 0) block.GenreText = ReadDiscText(pack, kCdTextGenreCodeSize);
        break;
      case CdTextType::Toc: ReadToc(pack, block); break;
      case CdTextType::Toc2: ReadToc2(pack, block.Toc2[pack.payload[0]]); break;
      case CdTextType::SizeInfo:
        if (pack.track() >= CdTextSizeInfo::kPacks) return;
        std::ranges::copy(pack.payload, &block.SizeInfo[pack.track() * pack.payload.size()]);
        break;
      default: return;
    }
    block.Flags |= FlagOf(pack.type);
  }

  const char* ReadDiscText(const CdTextPack& first, size_t skip) {
    const char* text = pool_.StartString();
    // The text ends at its zero byte or where a pack is missing. Only the first pack has leading
    // bytes to skip.
    for (const CdTextPack* pack = &first; pack; pack = FindSuccessor(*pack), skip = 0) {
      for (const uint8_t byte : std::span(pack->payload).subspan(skip)) {
        if (byte == 0) return text;
        pool_.Append(static_cast<char>(byte));
      }
    }
    return text;
  }

  const CdTextPack* FindSuccessor(const CdTextPack& pack) const {
    const auto index = static_cast<size_t>(&pack - packs_.data());
    for (size_t step = 1; step < packs_.size(); ++step) {
      // The search goes once around the list, so a recording that starts in mid-cycle still finds
      // its continuation. Sequence 255 has no successor, as no byte equals 256, so a chain always
      // ends.
      const CdTextPack& other = packs_[(index + step) % packs_.size()];
      if (other.type == pack.type && other.block() == pack.block() && other.sequence == pack.sequence + 1)
        return &other;
    }
    return nullptr;
  }

  static void ReadToc(const CdTextPack& pack, koCdTextBlock& block) {
    if (pack.track() == 0) {
      block.Toc = std::bit_cast<koCdTextToc>(pack.payload);
    } else if (pack.track() <= KO_CDTEXT_MAX_TRACK) {
      // The size shrinks near the end of the range, down to a single time for track 99, so the
      // copy does not run past that track.
      std::memcpy(&block.TocTimes[pack.track() - 1], pack.payload.data(), TocTimesSize(pack.track()));
    }
  }

  static void ReadToc2(const CdTextPack& pack, koCdTextToc2& record) {
    std::ranges::copy(pack.payload, record.Payload);
    record.Track = static_cast<uint8_t>(pack.track());
  }

  static void ApplySizeInfo(unsigned number, koCdTextBlock& block) {
    const auto info = std::bit_cast<CdTextSizeInfo>(block.SizeInfo);
    block.CharCode = info.charCode;
    block.CopyFlags = info.copyFlags;
    block.Language = info.languages[number];
    // A first track of 0 means that there is no contents pack to compare with. Otherwise the wider
    // range wins: 1 to 10 here and 1 to 12 in the contents give 1 to 12.
    block.FirstTrack = block.Toc.FirstTrack != 0 ? std::min(info.firstTrack, block.Toc.FirstTrack) : info.firstTrack;
    block.LastTrack = std::max(info.lastTrack, block.Toc.LastTrack);
  }

  void ReadTrackTexts(unsigned number, koCdTextBlock& block) {
    for (const CdTextType type : kCdTextTypes) {
      if (!TrackStringsOf(type)) continue;
      CdTextTrackStrings& strings = block.*TrackStringsOf(type);
      for (const CdTextPack* pack : InSequence(number, type)) {
        // A null stands for a sequence number that was not found. Reading goes on behind the gap,
        // and ReadTrackPack restores the string's length from the next pack's position.
        if (!pack || pack->track() > KO_CDTEXT_MAX_TRACK) continue;
        block.Flags |= FlagOf(type);
        ReadTrackPack(*pack, block.FirstTrack, strings);
      }
      DropPadding(block.LastTrack, strings);
    }
  }

  // The packs of one block and type by sequence number. A lead-in repeats its packs; the first copy counts.
  std::array<const CdTextPack*, kCdTextPacksPerBlock> InSequence(unsigned number, CdTextType type) const {
    std::array<const CdTextPack*, kCdTextPacksPerBlock> found{};
    for (const CdTextPack& pack : packs_) {
      if (pack.type == type && pack.block() == number && !found[pack.sequence]) found[pack.sequence] = &pack;
    }
    return found;
  }

  void ReadTrackPack(const CdTextPack& pack, unsigned firstTrack, CdTextTrackStrings& strings) {
    unsigned track = pack.track();
    // The pack names the track of its first byte, so strings begun for later tracks are wrong.
    // Dropping them also makes this track's string the newest, as Resize requires.
    for (unsigned later = track + 1; later <= KO_CDTEXT_MAX_TRACK; ++later) Drop(strings[later]);
    // If a pack was lost after "Lov" and this one has position 12, nine spaces are added. The
    // highest position only says "15 or more", so it gives no length to restore.
    if (strings[track] && pack.position() != CdTextPack::kLongPosition) pool_.Resize(strings[track], pack.position());

    for (const uint8_t byte : pack.payload) {
      if (track > KO_CDTEXT_MAX_TRACK) return;
      if (!strings[track]) strings[track] = pool_.StartString();
      if (byte != 0) {
        pool_.Append(static_cast<char>(byte));
      } else {
        // The disc's string is followed by that of the first track, which need not be 1: with a
        // first track of 5 the order is 0, 5, 6.
        track = std::max(track + 1, track == 0 ? firstTrack : 0);
      }
    }
  }

  // The zeros that fill up the last pack read as empty strings of further tracks.
  void DropPadding(unsigned lastTrack, CdTextTrackStrings& strings) {
    for (unsigned track = KO_CDTEXT_MAX_TRACK; track > lastTrack; --track) {
      // The walk stops at the last real text. Releasing an empty string in front of it would give
      // back that text as well.
      if (strings[track] && *strings[track] != '\0') return;
      Drop(strings[track]);
    }
  }

  void Drop(const char*& text) {
    if (text) pool_.ReleaseFrom(text);
    text = nullptr;
  }

  std::span<const CdTextPack> packs_;
  koCdTextGroup& group_;
  TextPool pool_;
};

}  // namespace

bool CdTextParsePacks(Bytes packs, koCdTextGroup& group) {
  const uint32_t structLength = group.StructLength;
  std::memset(&group, 0, sizeof group);
  group.StructLength = structLength;
  // The division leaves out an incomplete pack at the end: 40 bytes yield 2 packs.
  return Decoder({reinterpret_cast<const CdTextPack*>(packs.data()), packs.size() / sizeof(CdTextPack)}, group).Run();
}

}  // namespace ko
