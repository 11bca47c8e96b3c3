#include "device/recorder/toc_blocks.h"

#include <algorithm>
#include <memory>

#include "base/lasting.h"
#include "device/recorder/image_format.h"
#include "device/recorder/medium_properties.h"
#include "platform/text.h"

namespace ko {
namespace {

constexpr DevStatus kUnknownFormat = CarryResult(ResultCode::ImageFormat);
// Another program may have made the file for a medium that no drive family records, such as HD DVD-R.
constexpr DevStatus kNoMediumFamily = CarryResult(ResultCode::NoMediumFamily);

Md5Digest DigestOf(Bytes block) { return Md5Buffer(block.subspan(sizeof(BlockSeal))); }

BlockSeal SealWith(std::string_view signature) {
  BlockSeal seal{};
  signature.copy(seal.signature, signature.size());
  return seal;
}

// A block sealed before with the same contents already has the digest.
template <class Block>
ByteVector Sealed(Block& block, std::string_view signature, std::initializer_list<Bytes> sealedBefore = {}) {
  block.seal = SealWith(signature);
  const auto same = [&](Bytes before) {
    if (const auto seal = LoadAt<BlockSeal>(before)) block.seal.digest = seal->digest;
    return EqualBytes(AsBytes(block), before);
  };
  if (std::ranges::none_of(sealedBefore, same)) block.seal.digest = DigestOf(AsBytes(block));
  ByteVector bytes;
  Append(bytes, block);
  return bytes;
}

bool IsSigned(const BlockSeal& seal, std::string_view signature) {
  return EqualBytes(AsBytes(seal.signature), AsBytes(SealWith(signature).signature));
}

// Cut to its length and to what cannot break a line of the text form.
template <size_t kSize>
std::string CodeIn(const char (&field)[kSize], size_t length) {
  const std::string_view text = TextOf(field).substr(0, length);
  return {text.begin(), std::find_if(text.begin(), text.end(), [](char c) { return c < ' ' || c > '~'; })};
}

void DescribeRecorder(const EmulatedMedium& medium, TocBlock& block) {
  constexpr uint8_t kDeviceClass[] = {100, 100, 5};
  const DevDesc desc = ImageRecorderDesc();
  CopyText(block.vendor, desc.vendor);
  CopyText(block.product, desc.product);
  CopyText(block.revision, desc.revision);
  CopyBytes(block.deviceClass, kDeviceClass);
  CopyBytes(block.discId, medium.identity.deviceId);
  block.driver = desc.driver;
  block.transferSize = 64 * kKiB;
  block.bufferSize = block.writeBufferSize = 8 * kMiB;

  const DevMediumInfo& info = medium.info;
  block.features = Raw(info.features);
  block.fileSystems = Raw(info.fileSystems);
  block.sectorsPerSecond = info.sectorsPerSecond;
  block.speedMask = info.speedMask;
  block.driveFlags = Raw(info.driveFlags);
  block.trackAtOnceModes = info.trackAtOnceModes;
  block.sessionAtOnceModes = info.sessionAtOnceModes;
}

void EncodeTrack(const DevTrackEntry& track, const ImageTrackInfo& record, TocTrackRecord& stored) {
  stored.session = track.session;
  stored.number = track.number;
  stored.control = track.control;
  stored.state = track.state;
  stored.mode = track.mode;
  stored.start = track.start;
  stored.flags = Raw(record.flags);
  stored.preGap = record.preGap;
  stored.packetSize = record.packetSize;
  stored.size = record.size;
  stored.firstWritten = record.firstWritten;
  stored.recorded = record.recorded;
  stored.gapBefore = record.gapBefore;
  CopyText(stored.isrc, record.isrc);
}

void DecodeTrack(const TocTrackRecord& stored, DevTrackEntry& track, ImageTrackInfo& record) {
  track = {stored.session, stored.number, stored.control, stored.state, stored.mode, stored.start};
  record.flags = static_cast<ImageTrackFlags>(stored.flags.value());
  record.preGap = stored.preGap;
  record.packetSize = stored.packetSize;
  record.size = stored.size;
  record.firstWritten = stored.firstWritten;
  record.recorded = stored.recorded;
  record.gapBefore = stored.gapBefore;
  record.isrc = CodeIn(stored.isrc, kIsrcLength);
}

bool IsSoundSummary(const DevMediumInfo& info) {
  const SectorMode mode = IsCd(info.type) ? SectorMode::Mode1 : BlockModeOfSize(info.blockSize);
  return Allows(info.trackAtOnceModes, mode) && SectorModeSize(mode) == info.blockSize &&
         info.firstTrack <= info.lastTrack && info.lastTrack <= kMaxTracks &&
         (info.firstTrack != 0) == info.hasTracks() && info.sessions >= 1 && info.sessions <= kMaxTracks + 1;
}

bool IsSoundTrack(const EmulatedMedium& medium, uint32_t number) {
  const DevMediumInfo& info = medium.info;
  const DevTrackEntry& track = medium.tracks[number];
  const ImageTrackInfo& record = medium.records[number];
  const DevTrackEntry& previous = medium.tracks[number - 1];
  const uint64_t previousEnd = uint64_t{previous.start} + medium.records[number - 1].size;

  const bool modeFits =
      Allows(info.trackAtOnceModes, track.mode) && (IsCd(info.type) || SectorModeSize(track.mode) == info.blockSize);
  const bool inOrder = track.number == number && track.session >= std::max<uint8_t>(previous.session, 1) &&
                       track.session <= info.sessions && track.start >= previousEnd;
  const bool onMedium = uint64_t{track.start} + record.size <= medium.recorderCapacity &&
                        uint64_t{record.gapBefore} + record.preGap <= uint64_t{track.start} + kPreGapSectors;
  return modeFits && inOrder && onMedium && record.firstWritten <= record.size &&
         (track.state <= TrackState::Invisible || track.state == TrackState::Writing) &&
         (!record.HasFixedPackets() || record.packetSize <= kLargestPacket);
}

}  // namespace

ByteVector EncodeTocBlock(const EmulatedMedium& medium) {
  const DevMediumInfo& info = medium.info;
  TocBlock block{};
  block.version = Raw(medium.identity.version);
  block.time = medium.identity.time;
  block.deviceId = medium.identity.deviceId;
  block.untouched = medium.identity.untouched ? TocBlock::kUntouched : 0;
  block.firstTrack = info.firstTrack;
  block.lastTrack = info.lastTrack;
  block.firstSession = info.firstSession;
  block.sessions = info.sessions;
  block.appendable = info.appendable;
  block.state = info.state;
  block.capabilities = info.capabilities;
  block.type = info.type;
  block.blockSize = info.blockSize;
  block.capacity = medium.recorderCapacity;
  block.foreignFlag = medium.foreignFlag;
  block.foreignBytes = medium.foreignBytes;
  CopyText(block.catalogNumber, medium.catalogNumber);
  DescribeRecorder(medium, block);
  for (uint32_t number = info.firstTrack; info.HasTrack(number); ++number) {
    EncodeTrack(medium.tracks[number], medium.records[number], block.tracks[number]);
  }
  return Sealed(block, kTocSignature);
}

std::unique_ptr<CdExtBlock> UnsealedCdExtBlock(const EmulatedMedium& medium) {
  auto block = std::make_unique<CdExtBlock>();
  const StoredCdText& text = medium.cdText;
  block->version = 1;
  block->packCount = static_cast<uint32_t>(text.packs.size() / StoredCdText::PackSize(text.sixBitSymbols));
  block->sixBitSymbols = text.sixBitSymbols;
  CopyBytes(block->packs, text.packs);
  for (uint32_t number = medium.info.firstTrack; medium.info.HasTrack(number); ++number) {
    const std::vector<uint32_t>& points = medium.records[number].indexPoints;
    std::copy_n(points.begin(), std::min(points.size(), kMaxIndexPoints), block->indexPoints[number]);
  }
  return block;
}

// That of a disc without CD-Text and index points, which every new image begins with.
const ByteVector& BlankCdExtBlock() {
  static const Lasting<ByteVector> blank(Sealed(*UnsealedCdExtBlock(EmulatedMedium()), kCdExtSignature));
  return *blank;
}

ByteVector EncodeCdExtBlock(const EmulatedMedium& medium, Bytes sealedBefore) {
  return Sealed(*UnsealedCdExtBlock(medium), kCdExtSignature, {sealedBefore, BlankCdExtBlock()});
}

DevStatus CheckTocSeal(Bytes slot) {
  const auto seal = LoadAt<BlockSeal>(slot);
  if (slot.size() < sizeof(TocBlock) || !IsSigned(*seal, kTocSignature)) return kImageDamaged;
  if (seal->encoding != 0) return kUnknownFormat;
  const bool holds = seal->digest == DigestOf(slot.first(sizeof(TocBlock))) || seal->digest == DigestOf(slot);
  return holds ? DevStatus::Ok : kImageDamaged;
}

DevStatus CheckCdExtSeal(Bytes block) {
  if (EqualBytes(block, BlankCdExtBlock())) return DevStatus::Ok;
  const auto seal = LoadAt<BlockSeal>(block);
  const bool holds =
      block.size() == sizeof(CdExtBlock) && IsSigned(*seal, kCdExtSignature) && seal->digest == DigestOf(block);
  return holds ? DevStatus::Ok : kImageDamaged;
}

DevStatus DecodeTocBlock(Bytes slot, EmulatedMedium& medium) {
  const auto block = LoadAt<TocBlock>(slot);
  if (!block) return kImageDamaged;
  const auto version = static_cast<ImageVersion>(block->version.value());
  if (!IsOneOf(version, ImageVersion::Plain, ImageVersion::WithCdExtension)) return kUnknownFormat;
  if (MediumTypeToMask(block->type) == 0) return kNoMediumFamily;

  medium = {};
  medium.identity = {version, block->time, block->deviceId, block->untouched != 0};
  DevMediumInfo& info = medium.info;
  info.firstTrack = block->firstTrack;
  info.lastTrack = block->lastTrack;
  info.firstSession = block->firstSession;
  info.sessions = block->sessions;
  info.appendable = block->appendable != 0;
  info.state = block->state;
  info.capabilities = block->capabilities;
  info.type = block->type;
  info.blockSize = block->blockSize;
  medium.recorderCapacity = block->capacity;
  medium.foreignFlag = block->foreignFlag != 0;
  medium.foreignBytes = block->foreignBytes;
  medium.catalogNumber = CodeIn(block->catalogNumber, kCatalogNumberLength);
  SetMediumProperties(medium);
  if (!IsSoundSummary(info)) return kImageDamaged;

  for (uint32_t number = info.firstTrack; info.HasTrack(number); ++number) {
    DecodeTrack(block->tracks[number], medium.tracks[number], medium.records[number]);
    if (!IsSoundTrack(medium, number)) return kImageDamaged;
  }
  medium.RecomputeLayout();
  return DevStatus::Ok;
}

DevStatus DecodeCdExtBlock(Bytes bytes, EmulatedMedium& medium) {
  const auto block = std::make_unique<CdExtBlock>();
  CopyBytes(AsMutableBytes(*block), bytes);

  const bool sixBitSymbols = block->sixBitSymbols != 0;
  const uint64_t size = uint64_t{block->packCount} * StoredCdText::PackSize(sixBitSymbols);
  if (size > sizeof(block->packs)) return kImageDamaged;
  medium.cdText = {ByteVector(block->packs, block->packs + size), sixBitSymbols};

  for (uint32_t number = medium.info.firstTrack; medium.info.HasTrack(number); ++number) {
    std::vector<uint32_t>& points = medium.records[number].indexPoints;
    points.assign(std::begin(block->indexPoints[number]), std::end(block->indexPoints[number]));
    while (!points.empty() && points.back() == 0) points.pop_back();
  }
  return DevStatus::Ok;
}

}  // namespace ko
