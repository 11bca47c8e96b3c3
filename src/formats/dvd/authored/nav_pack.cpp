/*
 * Checks, creates and fills navigation packs. ReadNavPack takes over a pack of an existing stream
 * and MakeNavPack starts a new one; both end with PCI and DSI headers in their fixed places.
 * FillNavPack then replaces the two bodies with values worked out from the object's units. It
 * looks at the other units of the cell as well, so the analysis of the object must be complete by
 * then.
 */
#include "formats/dvd/authored/nav_pack.h"

#include "formats/dvd/authored/video_dvd_vob.h"

namespace ko::dvd {
namespace {

using mpeg::RefuseStream;

constexpr uint32_t StartCode(uint8_t code) { return 0x100U | code; }

// The length counts the sub-stream byte as well as the structure: 1 + 979 = 980 for PCI and 1 +
// 1017 = 1018 for DSI.
constexpr NavPacketHeader kPciHeader{StartCode(mpeg::kPrivateStream2), 1 + sizeof(Pci), kPciSubStream};
constexpr NavPacketHeader kDsiHeader{StartCode(mpeg::kPrivateStream2), 1 + sizeof(Dsi), kDsiSubStream};
constexpr uint16_t kSystemHeaderLength = sizeof(SystemHeader) - mpeg::kPacketHeaderSize;

// In ascending order, which lets Search carry on from the unit where the previous interval ended.
// The first entry is half a second and the last is two minutes.
constexpr uint32_t kSearchHalfSeconds[kSearchIntervals] = {1,  2,  3,  4,  5,  6,  7,  8,   9,  10,
                                                           11, 12, 13, 14, 15, 20, 60, 120, 240};
// All the distance bits set and both flags below clear.
constexpr uint32_t kNoUnit = 0x3FFFFFFF;
constexpr uint32_t kHasVideo = 0x80000000;
constexpr uint32_t kUnitsBetween = 0x40000000;
constexpr uint32_t kNoSubPictureChange = 0x7FFFFFFF;

ResultCode RefuseUnexpectedPacket() { return RefuseStream("Unexpected packet found in NV_PCK of video object"); }

void ClearPackets(NavPack& pack) {
  pack.pciHeader = kPciHeader;
  pack.pci = {};
  pack.dsiHeader = kDsiHeader;
  pack.dsi = {};
}

// The buttons are invisible points in a row. A viewer chooses them by number.
HighlightInfo BuildHighlight(const VideoDvdVob& object) {
  constexpr uint16_t kNewInformation = 1;
  constexpr uint16_t kOneGroup = 0x1000;
  constexpr uint16_t kForEveryWideDisplay = 0x0700;
  constexpr uint8_t kNoForcedAction = 63;
  constexpr uint32_t kTransparent = 0x32100000;
  // The first row of the area that the empty sub-picture of elementary_packs.cpp covers.
  constexpr uint32_t kRow = 2;
  // First and last coordinate are the same: position 5 gives 0x5005.
  const auto point = [](uint32_t position) { return position << 12 | position; };

  const ButtonPage& page = object.buttons();
  // The page may hold at most kMaxButtons commands, as the loop below writes one entry of
  // highlight.buttons for each.
  const auto count = static_cast<uint8_t>(page.commands.size());
  HighlightInfo highlight{.status = kNewInformation,
                          .start = object.units().front().start,
                          .end = UINT32_MAX,
                          .selectionEnd = UINT32_MAX,
                          .buttonMode = object.IsWide() ? uint16_t{kOneGroup | kForEveryWideDisplay} : kOneGroup,
                          .numberOffset = page.numberOffset,
                          .buttonCount = count,
                          .numberedCount = count,
                          .forcedSelection = 1,
                          .forcedAction = kNoForcedAction};
  std::ranges::fill(highlight.colours, kTransparent);
  for (uint8_t i = 0; i < count; ++i) {
    highlight.buttons[i] = {.columns = point(i), .rows = point(kRow), .command = page.commands[i]};
    // Buttons count from 1, so each one is its own neighbour and the arrow keys leave the
    // selection where it is.
    highlight.buttons[i].neighbours.fill(i + 1);
  }
  return highlight;
}

enum class Direction { Backward = -1, Forward = 1 };

struct SearchPointers {
  uint32_t neighbour = kNoUnit;
  std::array<uint32_t, kSearchIntervals> byInterval;
};

// For each interval the unit of the cell that is being shown so long before or after the start of this one.
SearchPointers Search(std::span<const VideoUnit> cell, ptrdiff_t index, Direction direction) {
  const bool forward = direction == Direction::Forward;
  const ptrdiff_t step = Raw(direction);
  const VideoUnit& origin = cell[index];
  const auto inCell = [&](ptrdiff_t other) { return other >= 0 && other < std::ssize(cell); };
  const auto pointerTo = [&](ptrdiff_t other) {
    return kHasVideo | (forward ? cell[other].firstPack - origin.firstPack : origin.firstPack - cell[other].firstPack);
  };

  SearchPointers pointers;
  pointers.byInterval.fill(kNoUnit);
  if (!inCell(index + step)) return pointers;
  pointers.neighbour = pointerTo(index + step);

  // Forward, this unit itself may still be on show at the target time, which gives a distance of
  // 0. Backward, a time before its start can only belong to an earlier unit.
  ptrdiff_t candidate = forward ? index : index - 1;
  for (size_t i = 0; i < kSearchIntervals && inCell(candidate); ++i) {
    // For the first interval, 45,000 ticks after the start of this unit, or before it when going
    // backward.
    const int64_t target = origin.start + step * (int64_t{kSearchHalfSeconds[i]} * mpeg::kTicksPerSecond / 2);
    // Later targets lie farther still in the same direction, so the remaining intervals keep
    // kNoUnit.
    if (target < 0 || target > UINT32_MAX) break;
    const ptrdiff_t before = candidate;
    // Forward, a unit that ends exactly at the target is passed over. With units of 45,000 ticks
    // from time 0, the first target of unit 0 is 45,000 and leads to unit 1.
    while (inCell(candidate) && (forward ? cell[candidate].end <= target : cell[candidate].start > target))
      candidate += step;
    pointers.byInterval[i] = inCell(candidate) ? pointerTo(candidate) : kNoUnit;
    // Set when this interval skipped units that no pointer names: a move from unit 3 to unit 6
    // passes over 4 and 5. This also applies when the search has just run out of the cell.
    if ((candidate - before) * step > 1) pointers.byInterval[i] |= kUnitsBetween;
  }
  return pointers;
}

SearchInfo BuildSearchInfo(std::span<const VideoUnit> cell, size_t index) {
  const SearchPointers forward = Search(cell, static_cast<ptrdiff_t>(index), Direction::Forward);
  const SearchPointers backward = Search(cell, static_cast<ptrdiff_t>(index), Direction::Backward);
  // A real neighbour already has the video flag. Adding it only matters at the edge of the cell,
  // where kNoUnit becomes 0xBFFFFFFF.
  SearchInfo search{.nextWithVideo = forward.neighbour | kHasVideo,
                    .next = forward.neighbour,
                    .previous = backward.neighbour,
                    .previousWithVideo = backward.neighbour | kHasVideo};
  // The forward table begins with the farthest interval, unlike the order Search produces.
  std::ranges::reverse_copy(forward.byInterval, search.forward);
  std::ranges::copy(backward.byInterval, search.backward);
  return search;
}

Pci BuildPci(const VideoDvdVob& object, size_t index) {
  const VideoUnit& unit = object.units()[index];
  Pci pci{.sector = object.startSector() + unit.firstPack,
          .start = unit.start,
          .end = unit.end,
          .sequenceEnd = unit.sequenceEnd,
          .elapsedInCell = object.ElapsedInCell(index)};
  // Only the packs that we make ourselves have the sub-picture that buttons need.
  if (object.IsElementary() && !object.buttons().commands.empty()) pci.highlight = BuildHighlight(object);
  return pci;
}

// Sectors count from the start of the object's set of files, pack numbers from the start of the
// object, and lastPack from the start of the unit.
Dsi BuildDsi(const VideoDvdVob& object, size_t index) {
  const VideoUnit& unit = object.units()[index];
  const size_t cell = object.CellOfUnit(index);
  const std::span<const VideoUnit> cellUnits = object.UnitsOfCell(cell);
  Dsi dsi{.clockReference = unit.clockReference,
          .sector = object.startSector() + unit.firstPack,
          .lastPack = unit.packs - 1,
          .objectId = object.id(),
          .cellId = static_cast<uint8_t>(cell + 1),
          .elapsedInCell = object.ElapsedInCell(index),
          .objectStart = object.units().front().start,
          .objectEnd = object.units().back().end,
          .search = BuildSearchInfo(cellUnits, &unit - cellUnits.data())};
  std::ranges::copy(unit.referencePictureEnds, dsi.referencePictureEnds);
  for (size_t stream = 0; stream < kMaxAudioStreams; ++stream) {
    if (object.analysis().audio[stream]) dsi.audioPacks[stream] = unit.audioPacks[stream];
  }
  if (object.IsElementary()) dsi.subPicturePacks[0] = kNoSubPictureChange;
  return dsi;
}

}  // namespace

bool IsNavPack(Bytes pack) {
  // The pack header may carry stuffing, so its length is read from the pack itself.
  return mpeg::BeginsWithStartCode(pack.subspan(mpeg::PackHeaderSize(pack, mpeg::Version::Mpeg2)),
                                   mpeg::kSystemHeaderCode);
}

ResultCode ReadNavPack(Bytes bytes, NavPack& pack) {
  const std::optional<NavPack> whole = LoadAt<NavPack>(bytes);
  if (!whole) return RefuseStream("Incomplete navigation pack found in video object");
  pack = *whole;
  // Players look for PCI and DSI at fixed places, which stuffing or another length of the system header would shift.
  const bool stuffed = mpeg::PackHeaderSize(bytes, mpeg::Version::Mpeg2) != sizeof pack.packHeader;
  if (stuffed || pack.systemHeader.length != kSystemHeaderLength) return RefuseUnexpectedPacket();
  if (pack.systemHeader.videoBound() != 1) return RefuseStream("Illegal number of video streams in video object");
  if (pack.systemHeader.audioBound() > kMaxAudioStreams)
    return RefuseStream("Illegal number of audio streams in video object");

  const bool hasPci = EqualBytes(AsBytes(pack.pciHeader), AsBytes(kPciHeader));
  // Without PCI, a DSI packet is looked for in its place. This tells a missing packet from a pack
  // that has neither.
  const bool hasDsi = EqualBytes(AsBytes(hasPci ? pack.dsiHeader : pack.pciHeader), AsBytes(kDsiHeader));
  if (hasPci) return hasDsi ? ResultCode::Ok : RefuseStream("DSI packet not found in NV_PCK of video object");
  if (hasDsi) return RefuseStream("PCI packet not found in NV_PCK of video object");
  // A start code of zero or a padding packet marks room left for PCI and DSI. Anything else there
  // would be overwritten, so it is refused.
  if (!IsOneOf(pack.pciHeader.startCode.value(), 0U, StartCode(mpeg::kPaddingStream))) return RefuseUnexpectedPacket();
  ClearPackets(pack);
  return ResultCode::Ok;
}

NavPack MakeNavPack(uint32_t muxRate) {
  constexpr uint32_t kRateMarkers = 0x800001;
  constexpr uint8_t kLockedWithOneVideoStream = 0xE1;
  constexpr uint8_t kNoRateRestriction = 0x7F;
  // Each is a stream id, a scale and a size.
  constexpr uint32_t kAllVideo232Kib = 0xB9E0E8;
  // Counted in units of 128 bytes, 32 * 128 = 4 KiB, whereas the other three count in KiB, such as
  // 0x3A = 58.
  constexpr uint32_t kAllAudio4Kib = 0xB8C020;
  constexpr uint32_t kSubPictures58Kib = 0xBDE03A;
  constexpr uint32_t kNavigation2Kib = 0xBFE002;

  NavPack pack{.systemHeader = {.startCode = StartCode(mpeg::kSystemHeaderCode),
                                .length = kSystemHeaderLength,
                                .rateBound = kRateMarkers | muxRate << 1,
                                .flagsAndVideoBound = kLockedWithOneVideoStream,
                                .packetRateRestriction = kNoRateRestriction,
                                .bufferBounds = {kAllVideo232Kib, kAllAudio4Kib, kSubPictures58Kib, kNavigation2Kib}}};
  ClearPackets(pack);
  return pack;
}

// Both bodies are replaced whole, so nothing of the PCI or DSI of a pack that was read remains,
// its highlight included. The headers are left alone.
void FillNavPack(const VideoDvdVob& object, size_t unit, NavPack& pack) {
  pack.pci = BuildPci(object, unit);
  pack.dsi = BuildDsi(object, unit);
}

}  // namespace ko::dvd
