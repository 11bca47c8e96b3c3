/*
 * Turns a list of cells, their grouping into programs and an optional command into the bytes of a
 * program chain. AppendCells notes the cells that an object has at that moment, so its cells must
 * be defined before. StoreObject asks the objects for times, ids and sectors, so they must still
 * exist and have their final places in their set by then.
 */
#include "formats/dvd/authored/video_dvd_pgci.h"

#include "formats/dvd/authored/video_dvd_vob.h"

namespace ko {
namespace {

using Cell = VideoDvdPgci::Cell;

constexpr uint32_t kGrey = 0x00808080;

// The first cell, and one after a still, start the clock anew. A cell that continues the same
// object is only seamless (0x08); one that begins another object is both (0x0A), as its time
// stamps need not follow on.
uint8_t CategoryOf(const Cell& cell, const Cell* previous) {
  constexpr uint8_t kClockStartsAnew = 0x02;
  constexpr uint8_t kSeamless = 0x08;
  if (!previous || previous->stillSeconds != 0) return kClockStartsAnew;
  return previous->object == cell.object ? kSeamless : kSeamless | kClockStartsAnew;
}

dvd::CellPlayback PlaybackOf(const Cell& cell, const Cell* previous) {
  const VideoDvdVob& object = *cell.object;
  const dvd::CellAddress address = object.AddressOfCell(cell.index);
  return {.category = CategoryOf(cell, previous),
          .stillTime = cell.stillSeconds,
          .playbackTime = object.analysis().clock().ToBcdTime(object.FramesOfCell(cell.index)),
          .firstSector = address.firstSector,
          .lastUnitSector = object.startSector() + object.UnitsOfCell(cell.index).back().firstPack,
          .lastSector = address.lastSector};
}

// Ties the streams that the attributes declare, in their order, to their numbers in the packets.
void DescribeStreams(const VideoDvdVob& object, dvd::ProgramChainHeader& header) {
  constexpr uint16_t kAudioAvailable = 0x8000;
  constexpr uint32_t kSubPictureAvailable = 0x80000000;
  size_t declared = 0;
  // Declared streams close up while their numbers stay: with streams 0 and 2 present, the entries
  // are 0x8000 and 0x8200.
  for (uint16_t number = 0; number < dvd::kMaxAudioStreams; ++number) {
    if (object.analysis().audio[number]) header.audioControl[declared++] = kAudioAvailable | number << 8;
  }
  if (object.IsElementary()) header.subPictureControl[0] = kSubPictureAvailable;
}

dvd::BcdTime PlaybackTimeOf(std::span<const Cell> cells) {
  uint32_t frames = 0;
  for (const Cell& cell : cells) frames += cell.object->FramesOfCell(cell.index);
  return (cells.empty() ? dvd::FrameClock() : cells.front().object->analysis().clock()).ToBcdTime(frames);
}

}  // namespace

void VideoDvdPgci::AppendCells(const VideoDvdVob& object, uint8_t stillSeconds) {
  for (size_t index = 0; index < object.cellCount(); ++index) cells.push_back({&object, index, stillSeconds});
}

// The header's space is reserved first and filled last, when the offsets are known. An offset
// stays zero when its part is absent, as in a chain that has only a command. Both counts go into
// one byte, so there may be at most 255 cells.
ByteVector VideoDvdPgci::StoreObject() const {
  dvd::ProgramChainHeader header{.programs = static_cast<uint8_t>(programs.size()),
                                 .cells = static_cast<uint8_t>(cells.size()),
                                 .playbackTime = PlaybackTimeOf(cells),
                                 .prohibitedOperations = prohibitedOperations};
  ByteVector chain(sizeof header);
  const auto here = [&] { return static_cast<uint16_t>(chain.size()); };

  if (postCommand) {
    header.commandsOffset = here();
    Append(chain, dvd::CommandTableHeader{.postCommands = 1,
                                          .endAddress = sizeof(dvd::CommandTableHeader) + sizeof(dvd::VmCommand) - 1});
    Append(chain, *postCommand);
  }
  if (!cells.empty()) {
    DescribeStreams(*cells.front().object, header);
    std::ranges::fill(header.palette, kGrey);

    header.programMapOffset = here();
    AppendBytes(chain, programs);
    // The tables after the map begin at even offsets: three programs take four bytes.
    chain.resize(RoundUp(chain.size(), sizeof(Be16)));

    header.cellPlaybackOffset = here();
    for (size_t i = 0; i < cells.size(); ++i) Append(chain, PlaybackOf(cells[i], i > 0 ? &cells[i - 1] : nullptr));

    header.cellPositionOffset = here();
    for (const Cell& cell : cells) {
      Append(chain, dvd::CellPosition{.objectId = cell.object->id(), .cellId = static_cast<uint8_t>(cell.index + 1)});
    }
  }
  StoreAt(chain, 0, header);
  return chain;
}

}  // namespace ko
