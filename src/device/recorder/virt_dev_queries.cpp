// What the image recorder tells about its medium: disc structures, and the little that it offers of track copying.
#include <algorithm>

#include "device/format_capacities.h"
#include "device/recorder/medium_properties.h"
#include "device/recorder/virt_dev.h"
#include "device/session_layout.h"
#include "device/status_text.h"

namespace ko {
namespace {

using enum MediumType;

// The first layer of a DVD+R DL cannot be made shorter.
constexpr uint32_t kShortestLayer = 0x40000;

// The buffer needs one byte more than the code. On a CD without tracks the call succeeds and
// leaves the buffer untouched, so callers must not take Ok as a sign that it was filled.
DevStatus GetCode(const EmulatedMedium& disc, const std::string& code, size_t length, MutableBytes buffer) {
  if (buffer.size() <= length) return DevStatus::BadParameter;
  if (!IsCd(disc.info.type)) return DevStatus::NotPossible;
  if (disc.info.hasTracks()) {
    FillBytes(buffer.first(length + 1));
    CopyBytes(buffer.first(length), TextBytes(code));
  }
  return DevStatus::Ok;
}

CapacityDescriptor Present(uint32_t blocks, CapacityKind kind) { return {blocks, Raw(kind), {}}; }

// The format type shares its byte with other bits and is shifted up, whereas Present stores its
// kind unshifted in the same place.
CapacityDescriptor Possible(uint32_t blocks, FormatType type) {
  return {blocks, static_cast<uint8_t>(Raw(type) << CapacityDescriptor::kFormatTypeShift), {}};
}

// The present state comes first, followed by the formats that could be chosen. A BD-R counts as
// unformatted while it has neither tracks nor spare areas, and otherwise falls through to the
// plain list at the end. An empty result means that the medium has no such capacities, which the
// caller turns into NotPossible.
std::vector<CapacityDescriptor> FormatCapacities(const DevMediumInfo& info) {
  const uint32_t capacity = info.capacity;
  if (info.type == BdR && !info.hasTracks() && !Has(info.capabilities, MediumCapabilities::SpareAreas)) {
    return {Present(capacity, CapacityKind::Unformatted),
            Possible(CapacityWithSpareAreas(capacity), FormatType::BdRWithSpareAreas)};
  }
  if (info.type == BdRe) {
    return {Present(capacity, CapacityKind::Formatted),
            Possible(CapacityWithSpareAreas(capacity), FormatType::BdReWithSpareAreas),
            Possible(CapacityWithoutSpareAreas(capacity), FormatType::BdReWithoutSpareAreas)};
  }
  if (!IsOneOf(info.type, DvdPlusRw, DvdRam, DvdRamWriteOnce, BdR, BdRRandom)) return {};
  return {Present(capacity, CapacityKind::Formatted)};
}

// The size must be that of the header plus a whole number of descriptors. The buffer is filled
// before the medium is looked at, so a refusal for the medium leaves no old contents in it.
DevStatus GetFormatCapacities(const DevMediumInfo& info, MutableBytes buffer) {
  if (buffer.size() % sizeof(CapacityDescriptor) != sizeof(CapacityListHeader)) return DevStatus::BadParameter;
  FillBytes(buffer);
  const std::vector<CapacityDescriptor> descriptors = FormatCapacities(info);
  if (descriptors.empty()) return DevStatus::NotPossible;

  CapacityListHeader header{};
  for (const CapacityDescriptor& descriptor : descriptors) {
    // A descriptor that does not fit is left out without an error, and listLength counts the
    // stored ones alone. It also serves as the offset of the next descriptor, which is why the
    // header is written last.
    if (StoreAt(buffer, sizeof(header) + header.listLength, descriptor)) header.listLength += sizeof(descriptor);
  }
  StoreAt(buffer, 0, header);
  return DevStatus::Ok;
}

DevStatus GetLayers(const EmulatedMedium& disc, MutableBytes buffer) {
  if (buffer.size() != sizeof(DevLayerInfo)) return DevStatus::BadParameter;
  FillBytes(buffer);
  const MediumType type = disc.info.type;
  // This range test relies on the order of the DVD types in MediumType. A type added between the
  // two ends is accepted here too.
  if (type < DvdRom || type > DvdRamWriteOnce) return DevStatus::NotPossible;

  DevLayerInfo layers = {.layers = 1, .layerEnd = disc.recorderCapacity};
  if (IsOneOf(type, DvdPlusRDl, DvdRDl)) {
    // Each layer gets half the capacity, rounded up to a whole ECC block. With blocks of 16
    // sectors and a capacity of 1000, 1000 / 32 rounds up to 32, so the layer ends at 512.
    const uint32_t half = DivideRoundingUp(disc.recorderCapacity, 2 * kDvdEccBlock) * kDvdEccBlock;
    layers = {.layers = 2, .oppositeTrackPath = 1, .layerEnd = half};
  }
  const bool movable = type == DvdPlusRDl && !disc.info.hasTracks();
  // Equal values for layerEnd and lowestLayerEnd tell the caller that the boundary cannot be
  // moved. The minimum keeps the lower limit from rising above the present end on a small medium.
  layers.lowestLayerEnd = movable ? std::min(layers.layerEnd, kShortestLayer) : layers.layerEnd;
  StoreAt(buffer, 0, layers);
  return DevStatus::Ok;
}

DevStatus Unsupported() { return DevStatus::NotPossible; }

}  // namespace

// The recorder has a single volume, numbered 0.
DevStatus VirtDev::SelectVolume(Window /*window*/, uint8_t volume) {
  return Run([&] { return volume == 0 ? DevStatus::Ok : DevStatus::NotPossible; });
}

// The parameters are left at their defaults, and the result is that of opening the device.
DevStatus VirtDev::GetDevIoParms(Window window, DevIoParms& parms) {
  parms = {};
  return Open(window);
}

DevStatus VirtDev::IncReadDefects(Window /*window*/, DevDefectsInfo& defects) {
  defects = {};
  return Run(MsgId::DevReadDefects, [&] {
    if (IsInMidWrite()) return DevStatus::Busy;
    // Media with a user area are refused, with BD-R as the exception. Those that pass get two
    // counts of zero.
    if (HasUserArea(disc_.info.type) && disc_.info.type != BdR) return DevStatus::BadParameter;
    defects = {.primary = 0, .secondary = 0};
    return DevStatus::Ok;
  });
}

DevStatus VirtDev::GetCapacity(Window /*window*/, uint32_t& capacity) {
  // Set before Run, so that the caller finds this value if the work is not carried out.
  capacity = kUnknownCapacity;
  return Run([&] {
    capacity = disc_.recorderCapacity;
    return DevStatus::Ok;
  });
}

// The first parameter is a track number for the ISRC and is ignored for the other items. It is
// checked before it indexes the records.
DevStatus VirtDev::GetDmdi(Window /*window*/, DiscItem item, MutableBytes buffer, uint32_t parameter1,
                           uint32_t /*parameter2*/) {
  return Run([&] {
    switch (item) {
      case DiscItem::CatalogNumber: return GetCode(disc_, disc_.catalogNumber, kCatalogNumberLength, buffer);
      case DiscItem::Isrc:
        if (!disc_.info.HasTrack(parameter1)) return DevStatus::BadParameter;
        return GetCode(disc_, disc_.records[parameter1].isrc, kIsrcLength, buffer);
      case DiscItem::FormatCapacities: return GetFormatCapacities(disc_.info, buffer);
      case DiscItem::Layers: return GetLayers(disc_, buffer);
      default: return DevStatus::NotPossible;
    }
  });
}

// The size is checked before the buffer is loaded, since the result of LoadAt is dereferenced
// without a test. The layer can be changed on a blank medium alone, because tracks would already
// have been laid out for the old boundary.
DevStatus VirtDev::SetDmdi(Window /*window*/, DiscItem item, Bytes buffer, uint32_t /*parameter1*/,
                           uint32_t /*parameter2*/) {
  return Run([&] {
    if (item != DiscItem::Layers) return DevStatus::NotPossible;
    if (buffer.size() != sizeof(DevLayerInfo)) return DevStatus::BadParameter;
    if (disc_.info.type != DvdPlusRDl) return DevStatus::NotPossible;
    if (disc_.info.hasTracks()) return DevStatus::BadParameter;
    KO_TRY(CheckWritableAndIdle());

    // The second layer runs back above the first and is as long.
    const uint32_t layer = std::max(LoadAt<DevLayerInfo>(buffer)->layerEnd, kShortestLayer);
    // A requested end of 0x30000 is raised to 0x40000 and gives a medium of 0x80000 sectors. The
    // saturating sum keeps a very large request from wrapping to a small medium, and the
    // recorder's capacity then limits it.
    KO_TRY(image_.SetUpMedium(DvdPlusRDl, std::min(SaturatingSum(layer, layer), disc_.recorderCapacity), false));
    // The pending layout was worked out for the old capacity and has to be made again.
    PrepareSession();
    return image_.Save();
  });
}

// ---- Track copying

ResultCode VirtDev::InCopySession(Work work) {
  // Work runs when CopyOpenDev has been called before, and otherwise the answer is kNotReady. The
  // device status is mapped to a result code here, so the work itself can return plain statuses.
  return FsMapError(Run([&] { return copy_.open ? work() : kNotReady; }));
}

// Reading CD-Text is switched off if the recorder lacks the feature, so CopyGetCdText needs to
// look at the option alone.
void VirtDev::AdoptCopyOptions(const DevCopyOptions& options) {
  copy_.options = options;
  if (!Has(disc_.info.features, RecorderFeatures::CdText)) copy_.options.readCdText = false;
}

// Chooses the reason for refusing: a blank medium, a track that does not exist, or an existing
// track whose query is not offered.
DevStatus VirtDev::RefuseTrackQuery(uint32_t track) const {
  if (!disc_.info.hasTracks()) return CarryResult(ResultCode::Blank);
  return disc_.info.HasTrack(track) ? DevStatus::NotPossible : DevStatus::BadParameter;
}

ResultCode VirtDev::CopyOpenDev(Window /*window*/, const DevCopyOptions* options) {
  return FsMapError(Run([&] {
    // The first call opens the session and adopts the options, or keeps the earlier ones if the
    // pointer is null. Repeated calls succeed but ignore their options, which CopyChangeOptions
    // must then change.
    if (!std::exchange(copy_.open, true)) AdoptCopyOptions(options ? *options : copy_.options);
    return DevStatus::Ok;
  }));
}

ResultCode VirtDev::CopyChangeOptions(Window /*window*/, const DevCopyOptions& options) {
  return InCopySession([&] {
    AdoptCopyOptions(options);
    return DevStatus::Ok;
  });
}

ResultCode VirtDev::CopyGetDiscInfo(Window /*window*/, DevCopyDiscInfo& disc) {
  return InCopySession([&] {
    disc = CopyDiscInfoOf(disc_.info);
    disc.catalogNumber = disc_.catalogNumber;
    return DevStatus::Ok;
  });
}

// The information is cleared first because no path fills it in.
ResultCode VirtDev::CopyGetTrackInfo(Window /*window*/, uint32_t track, DevCopyTrackInfo& info) {
  info = {};
  return InCopySession([&] { return RefuseTrackQuery(track); });
}

ResultCode VirtDev::CopyGetUpcIsrcInfo(Window /*window*/, uint32_t track, DevUpcIsrcInfo& info) {
  info = {};
  return InCopySession([&] { return RefuseTrackQuery(track); });
}

// Switched-off reading and a medium without text both give Ok with an empty vector. NoCdText is
// kept for text that is present but cannot be handed out.
ResultCode VirtDev::CopyGetCdText(Window /*window*/, ByteVector& packs) {
  packs.clear();
  return InCopySession([&] {
    constexpr size_t kTooManyPacks = 3640;
    const StoredCdText& text = disc_.cdText;
    if (!copy_.options.readCdText || text.packs.empty()) return DevStatus::Ok;
    // The limit itself is already too many, so 3639 whole packs are the most that pass. The byte
    // count is compared using the size of a pack without six-bit symbols, since the other kind has
    // been sorted out by the first test.
    if (text.sixBitSymbols || text.packs.size() >= kTooManyPacks * StoredCdText::PackSize(false)) {
      return CarryResult(ResultCode::NoCdText);
    }
    packs = text.packs;
    return DevStatus::Ok;
  });
}

ResultCode VirtDev::CopyGetPacketInfo(Window /*window*/, uint32_t /*track*/, DevCopyPacketInfo& /*info*/) {
  return InCopySession(&Unsupported);
}

// Here and in the two methods below, the parameters are not looked at and no callback is called. A
// closed copy session is still reported as kNotReady before NotPossible.
ResultCode VirtDev::CopyTracks(Window /*window*/, const DevReadTracksParam& /*param*/, const HostPath& /*basePath*/) {
  return InCopySession(&Unsupported);
}

ResultCode VirtDev::VerifyTracks(Window /*window*/, const DevReadTracksParam& /*param*/,
                                 const DevReadCallback& /*callback*/) {
  return InCopySession(&Unsupported);
}

ResultCode VirtDev::CopyPlayTracks(Window /*window*/, const DevPlayTracksParam& /*param*/,
                                   const DevPlayCallback& /*callback*/) {
  return InCopySession(&Unsupported);
}

}  // namespace ko
