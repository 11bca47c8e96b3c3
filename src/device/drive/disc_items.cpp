/*
 * Reads single facts about the disc in a drive and turns the drive's raw answers into the forms
 * callers expect. ReadDiscItem is a dispatcher: codes and layer data go to helpers, some items go
 * straight to one Mmc read, and the rest are taken for disc structure formats. The medium type in
 * `info` decides which requests make sense, so it has to describe the disc now in the drive.
 * CD-Text packs and defect counts have entry points of their own, since they need unpacking or
 * arithmetic.
 */
#include "device/drive/disc_items.h"

#include <kodeon/cdtext.h>

#include "base/byte_reader.h"
#include "device/cd_text_pack.h"
#include "device/dev_session.h"
#include "device/physical_format.h"
#include "device/session_layout.h"
#include "platform/text.h"

namespace ko {
namespace {

constexpr uint32_t kFirstStructureItem = Raw(DiscItem::PhysicalFormat);

// The buffer must hold the code and one byte more, so a buffer of exactly `length` bytes is
// refused. A catalogue number is looked for only on a disc with tracks; without them the call
// succeeds with an empty text.
DevStatus ReadCode(Mmc& mmc, const DevMediumInfo& info, DiscItem item, uint32_t track, MutableBytes buffer) {
  const bool isrc = item == DiscItem::Isrc;
  const size_t length = isrc ? kIsrcLength : kCatalogNumberLength;
  if (buffer.size() <= length || (isrc && !info.HasTrack(track))) return DevStatus::BadParameter;
  if (!IsCd(info.type)) return DevStatus::NotPossible;

  std::string text;
  if (!isrc && info.hasTracks()) KO_TRY(mmc.ReadCatalogNumber(text));
  if (isrc) KO_TRY(mmc.ReadIsrc(static_cast<uint8_t>(track), text));
  // Filling all `length + 1` bytes first keeps old buffer contents from showing behind a short or
  // empty text.
  FillBytes(buffer.first(length + 1));
  CopyBytes(buffer, TextBytes(text));
  return DevStatus::Ok;
}

DevStatus ReadLayers(Mmc& mmc, const DevMediumInfo& info, DevLayerInfo& layers) {
  constexpr uint32_t kSmallestLayer0 = 0x40000;
  if (IsCd(info.type) || IsBluRay(info.type)) return DevStatus::NotPossible;
  PhysicalFormat format;
  KO_TRY(mmc.ReadDiscStructure(info.type, DiscStructure::Physical, AsMutableBytes(format)));
  layers = {.layers = format.layers(), .oppositeTrackPath = format.HasOppositeTrackPath(), .layerEnd = info.capacity};
  if (layers.layers > 1) {
    // With opposite track paths `lastSector` lies on the second layer, so the end of layer 0 has a
    // field of its own. First sector 196608 and last 2196607 give a layer of 2000000 blocks.
    const uint32_t last = format.HasOppositeTrackPath() ? format.lastSectorOfLayer0 : format.lastSector;
    layers.layerEnd = Remainder(last + 1, format.firstSector);
  }
  layers.lowestLayerEnd = layers.layerEnd;
  // Only an appendable DVD+R DL goes on to ask for the boundary; for the others the lowest layer
  // end equals the actual one.
  if (info.type != MediumType::DvdPlusRDl || !info.appendable) return DevStatus::Ok;

  LayerBoundary boundary;
  KO_TRY(mmc.ReadDiscStructure(info.type, DiscStructure::LayerBoundary, AsMutableBytes(boundary)));
  const bool open = !info.hasTracks() && !(boundary.flags & LayerBoundary::kFixed);
  layers.layerEnd = boundary.layer0Blocks;
  // The boundary can still move while the disc has no tracks and it is not fixed. A layer 0 of
  // 2000000 blocks may then shrink to 262144, while one of 200000 stays at 200000.
  layers.lowestLayerEnd = open ? std::min(layers.layerEnd, kSmallestLayer0) : layers.layerEnd;
  return DevStatus::Ok;
}

}  // namespace

DevStatus ReadDiscItem(Mmc& mmc, const DevMediumInfo& info, DiscItem item, MutableBytes buffer, uint32_t parameter1,
                       uint32_t parameter2) {
  switch (item) {
    case DiscItem::CatalogNumber:
    case DiscItem::Isrc: return ReadCode(mmc, info, item, parameter1, buffer);
    case DiscItem::CdText: return mmc.ReadToc(TocFormat::CdText, buffer);
    case DiscItem::Atip: return mmc.ReadToc(TocFormat::Atip, buffer);
    case DiscItem::FormatCapacities: return mmc.ReadFormatCapacities(buffer);
    case DiscItem::BookType:
    case DiscItem::ErrorRate: return kNoStandardCommand;
    case DiscItem::BdDiscInformation:
      return IsBluRay(info.type) ? mmc.ReadDiscStructure(info.type, DiscStructure::Physical, buffer)
                                 : kIncompatibleMedium;
    case DiscItem::Layers: {
      DevLayerInfo layers;
      if (buffer.size() != sizeof(layers)) return DevStatus::BadParameter;
      KO_TRY(ReadLayers(mmc, info, layers));
      StoreAt(buffer, 0, layers);
      return DevStatus::Ok;
    }
    default: break;
  }
  // The subtraction is unsigned: an item below the first structure item wraps to a huge number, so
  // the one comparison below rejects values on both sides of the range.
  const uint32_t format = Raw(item) - kFirstStructureItem;
  if (format > UINT8_MAX) return DevStatus::NotPossible;
  if (IsCd(info.type) || IsBluRay(info.type)) return kIncompatibleMedium;
  return mmc.ReadDiscStructure(info.type, static_cast<DiscStructure>(format), buffer, parameter1,
                               static_cast<uint8_t>(parameter2));
}

// An illegal request counts as a disc without CD-Text and yields Ok with no packs. Other failures
// are returned, also with `packs` empty.
DevStatus ReadCdTextPacks(Mmc& mmc, ByteVector& packs) {
  constexpr size_t kHeaderSize = 4;
  packs.clear();
  ByteVector answer(kHeaderSize + KO_CDTEXT_MAX_PACKS * KO_CDTEXT_PACK_SIZE);
  const DevStatus status = mmc.ReadToc(TocFormat::CdText, answer);
  if (Failed(status)) return IsIllegalRequest(status) ? DevStatus::Ok : status;
  // The length field does not count its own two bytes. A value of 38 means 40 bytes in all; less
  // the header of 4, that leaves 36, or two packs.
  ByteReader reader(Slice(Slice(Bytes(answer), 0, sizeof(Be16) + *LoadAt<Be16>(answer)), kHeaderSize));
  while (reader.Peek<CdTextPack>()) {
    auto pack = reader.Read<CdTextPack>();
    // A drive need not pass the check sums on, and a player ignores packs that are recorded without them.
    if (pack.crc == 0) pack.Seal();
    Append(packs, pack);
  }
  return DevStatus::Ok;
}

DevStatus ReadDefects(Mmc& mmc, const DevMediumInfo& info, DevDefectsInfo& defects) {
  if (info.type == MediumType::DvdRam) {
    KO_TRY(mmc.CountDefects(true, defects.primary));
    return mmc.CountDefects(false, defects.secondary);
  }
  if (!IsBluRay(info.type) || info.type == MediumType::BdRom) return DevStatus::BadParameter;

  // A BD keeps one list, and spends one spare cluster on each defect.
  BdSpareAreas spares{};
  // Without spare areas nothing is read, the zeros stay, and the count below comes out as 0.
  if (Has(info.capabilities, MediumCapabilities::SpareAreas)) {
    KO_TRY(mmc.ReadDiscStructure(info.type, DiscStructure::SpareAreas, AsMutableBytes(spares)));
  }
  // The spare areas are counted in blocks, the defects in clusters: with clusters of 32 blocks,
  // 4096 allocated and 4032 free make two defects.
  defects = {.primary = 0, .secondary = Remainder(spares.allocatedBlocks, spares.freeBlocks) / kBdEccBlock};
  return DevStatus::Ok;
}

}  // namespace ko
