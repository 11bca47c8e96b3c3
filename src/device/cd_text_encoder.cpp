/*
 * Turns a text group into packs that are ready to record. Each block is written type by type, its
 * strings laid end to end and split wherever a pack is full. The size information at a block's end
 * is only reserved at first; it is filled from the finished packs once all blocks are laid out,
 * and the check sums come last because they cover it. The write position is kept in members that
 * are not reset, so an Encoder serves for one Run.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "base/bytes.h"
#include "device/cd_text.h"
#include "device/cd_text_pack.h"
#include "platform/pointer_check.h"

namespace ko {
namespace {

class Encoder {
 public:
  explicit Encoder(std::span<CdTextPack> packs) : packs_(packs) {}

  size_t count() const { return count_; }
  CdTextEncodingStop stop() const { return {block_, lacksSizeInfo_}; }

  ResultCode Run(const koCdTextGroup& group) {
    // The count comes from the host and must be checked before it bounds the span and the index
    // into blockStarts_.
    if (group.nBlocks > KO_CDTEXT_MAX_BLOCKS) return ResultCode::BadParameter;
    const std::span blocks(group.Blocks, group.nBlocks);
    for (const koCdTextBlock& block : blocks) KO_TRY(AddBlock(block));
    FillSizeInfo(blocks);
    for (CdTextPack& pack : packs_.first(count_)) pack.Seal();
    return ResultCode::Ok;
  }

 private:
  ResultCode AddBlock(const koCdTextBlock& block) {
    // FillSizeInfo overwrites the last three packs of every block without looking at their type,
    // so a block without size information would lose other data there.
    if (!(block.Flags & KO_CDTEXT_SIZE_INFO)) {
      lacksSizeInfo_ = true;
      return ResultCode::BadParameter;
    }
    for (const CdTextType type : kCdTextTypes) {
      if (!(block.Flags & FlagOf(type))) continue;
      type_ = type;
      KO_TRY(AddType(block));
      // Sequence numbers have one byte: 256 packs are numbered 0 to 255, and the next would start
      // again at 0.
      if (count_ - blockStarts_[block_] > kCdTextPacksPerBlock) return ResultCode::BadParameter;
    }
    // The start of the next block is also the end of this one. block_ moves on only after success,
    // so stop() names the block that failed.
    blockStarts_[++block_] = count_;
    return ResultCode::Ok;
  }

  ResultCode AddType(const koCdTextBlock& block) {
    // Passing for a full pack makes the first string open a new one, so two types never share a
    // pack.
    filled_ = KO_CDTEXT_PAYLOAD_SIZE;
    switch (type_) {
      case CdTextType::DiscId: return AddString(0, block.DiscId);
      case CdTextType::Genre: return AddGenre(block);
      case CdTextType::Toc: return AddToc(block);
      case CdTextType::Toc2: return AddToc2(block);
      case CdTextType::SizeInfo:
        // The track field holds the part number, by which FillSizeInfo later picks the payload.
        for (unsigned part = 0; part < CdTextSizeInfo::kPacks; ++part) KO_TRY(StartPack(part, 0));
        return ResultCode::Ok;
      default: return AddTrackStrings(block, block.*TrackStringsOf(type_));
    }
  }

  ResultCode AddTrackStrings(const koCdTextBlock& block, const CdTextTrackStrings& strings) {
    // Both values index the strings, so they are checked before the loop. With a first track of 0
    // only the disc's string is written.
    if (std::max(block.FirstTrack, block.LastTrack) > KO_CDTEXT_MAX_TRACK) return ResultCode::BadParameter;
    KO_TRY(AddString(0, strings[0]));
    if (block.FirstTrack == 0) return ResultCode::Ok;
    for (unsigned track = block.FirstTrack; track <= block.LastTrack; ++track) KO_TRY(AddString(track, strings[track]));
    return ResultCode::Ok;
  }

  ResultCode AddGenre(const koCdTextBlock& block) {
    const std::array<uint8_t, kCdTextGenreCodeSize> code = {static_cast<uint8_t>(block.GenreCode >> 8),
                                                            static_cast<uint8_t>(block.GenreCode)};
    // This leaves filled_ at 2, so the text continues in the same pack: of a 15-character genre 10
    // characters go there, and the next pack starts at position 10.
    KO_TRY(AddPack(0, code.data(), code.size()));
    return AddString(0, block.GenreText);
  }

  ResultCode AddToc(const koCdTextBlock& block) {
    KO_TRY(AddPack(0, &block.Toc, sizeof block.Toc));
    // Track 0 would index TocTimes before its first element.
    if (block.Toc.FirstTrack == 0) return ResultCode::Ok;
    const unsigned lastTrack = std::min<unsigned>(block.Toc.LastTrack, KO_CDTEXT_MAX_TRACK);
    for (unsigned track = block.Toc.FirstTrack; track <= lastTrack; track += kCdTextTimesPerPack) {
      KO_TRY(AddPack(track, &block.TocTimes[track - 1], TocTimesSize(track)));
    }
    return ResultCode::Ok;
  }

  ResultCode AddToc2(const koCdTextBlock& block) {
    const size_t records = block.Toc2[0].Payload[1];
    for (const koCdTextToc2& record : std::span(block.Toc2, records)) {
      KO_TRY(AddPack(record.Track, record.Payload, sizeof record.Payload));
    }
    return ResultCode::Ok;
  }

  // Lays a string and its terminator behind the previous one, opening packs as they fill up.
  ResultCode AddString(unsigned track, const char* text) {
    // A missing string is recorded as an empty one, a lone terminator, because the decoder counts
    // terminators to tell the tracks apart.
    if (!text) text = "";
    if (ResIsBadStringPtrOrLen(text, INT32_MAX)) return ResultCode::BadPointer;
    for (size_t position = 0;; ++position) {
      // The terminator needs a place too: 12 characters fill a pack exactly, so their zero opens
      // another with position 12.
      if (filled_ == KO_CDTEXT_PAYLOAD_SIZE) KO_TRY(StartPack(track, position));
      packs_[count_ - 1].payload[filled_++] = static_cast<uint8_t>(text[position]);
      if (text[position] == '\0') return ResultCode::Ok;
    }
  }

  ResultCode AddPack(unsigned track, const void* payload, size_t size) {
    KO_TRY(StartPack(track, 0));
    std::memcpy(packs_[count_ - 1].payload.data(), payload, size);
    filled_ = size;
    return ResultCode::Ok;
  }

  ResultCode StartPack(unsigned track, size_t position) {
    if (count_ == packs_.size()) return ResultCode::BadParameter;
    CdTextPack& pack = packs_[count_];
    pack.type = type_;
    pack.trackField = static_cast<uint8_t>(track & CdTextPack::kTrackMask);
    pack.sequence = static_cast<uint8_t>(count_ - blockStarts_[block_]);
    // Block 2 with 20 characters gone before gives 0x2F, as the position stops at 15.
    pack.blockAndPosition = static_cast<uint8_t>((block_ << CdTextPack::kBlockShift) |
                                                 std::min<size_t>(position, CdTextPack::kLongPosition));
    ++count_;
    filled_ = 0;
    return ResultCode::Ok;
  }

  // Every block's size information names the sizes of all blocks, so it is filled last.
  void FillSizeInfo(std::span<const koCdTextBlock> blocks) {
    CdTextSizeInfo common{};
    for (size_t number = 0; number < blocks.size(); ++number) {
      // The call of back() relies on no block being empty, which the required size information
      // guarantees.
      common.lastSequences[number] = PacksOf(number).back().sequence;
      common.languages[number] = blocks[number].Language;
    }
    for (size_t number = 0; number < blocks.size(); ++number) {
      CdTextSizeInfo info = common;
      info.charCode = blocks[number].CharCode;
      info.firstTrack = blocks[number].FirstTrack;
      info.lastTrack = blocks[number].LastTrack;
      info.copyFlags = blocks[number].CopyFlags;
      // The three size packs count as well. They leave at most 253 of a block's 256 packs to
      // another type, so a byte holds each count.
      for (const CdTextPack& pack : PacksOf(number)) ++info.packCounts[IndexOf(pack.type)];

      const auto payloads = std::bit_cast<std::array<decltype(CdTextPack::payload), CdTextSizeInfo::kPacks>>(info);
      for (CdTextPack& pack : PacksOf(number).last(CdTextSizeInfo::kPacks)) pack.payload = payloads[pack.track()];
    }
  }

  std::span<CdTextPack> PacksOf(size_t number) const {
    return packs_.subspan(blockStarts_[number], blockStarts_[number + 1] - blockStarts_[number]);
  }

  std::span<CdTextPack> packs_;
  size_t count_ = 0;
  std::array<size_t, KO_CDTEXT_MAX_BLOCKS + 1> blockStarts_{};
  size_t block_ = 0;
  bool lacksSizeInfo_ = false;
  CdTextType type_ = CdTextType::Title;
  size_t filled_ = 0;  // payload bytes used in the newest pack
};

}  // namespace

ResultCode CdTextGroupToPacks(const koCdTextGroup& group, koCdTextPacks& packs, CdTextEncodingStop& stop) {
  // Payload bytes behind a type's last string are never written, so whatever the host left there
  // has to go first.
  std::ranges::fill(packs.Data, 0);
  Encoder encoder({reinterpret_cast<CdTextPack*>(packs.Data), KO_CDTEXT_MAX_PACKS});
  const ResultCode result = encoder.Run(group);
  packs.nData = static_cast<uint32_t>(encoder.count() * sizeof(CdTextPack));
  stop = encoder.stop();
  return result;
}

}  // namespace ko
