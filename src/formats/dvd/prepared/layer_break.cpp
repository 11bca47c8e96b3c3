#include "formats/dvd/prepared/layer_break.h"

#include <algorithm>

#include "engine/fs_volume.h"

namespace ko {
namespace {

struct Neighbours {
  uint64_t before;
  uint64_t behind;
};

// The eligible boundaries around `sector`. The ends of the set are made eligible by rounding.
Neighbours FindNeighbours(std::span<const uint64_t> boundaries, uint32_t alignment, uint64_t sector) {
  Neighbours found{RoundDown(boundaries.front(), alignment), RoundUp(boundaries.back(), alignment)};
  for (const uint64_t boundary : boundaries.subspan(1)) {
    if (boundary % alignment != 0) continue;
    if (boundary >= sector) return {found.before, boundary};
    found.before = boundary;
  }
  return found;
}

}  // namespace

ResultCode AlignToLayerBoundary(FsVolume& volume, std::span<const uint64_t> boundaries, uint32_t alignment,
                                uint64_t& shift) {
  shift = 0;
  const LayerInfo& layers = volume.GetLayerInfo();
  const bool chosen = layers.chosenEnd != LayerInfo::kNotChosen;
  const uint64_t lastSector = boundaries.back() - 1;
  if (lastSector <= layers.defaultEnd || (chosen && lastSector <= layers.chosenEnd)) return ResultCode::Ok;

  const uint32_t lowest = chosen ? layers.chosenEnd : layers.lowerLimit;
  if (boundaries.back() < lowest) return ResultCode::Ok;
  const auto [before, behind] = FindNeighbours(boundaries, alignment, lowest);
  if (before >= lowest) return chosen ? ResultCode::Ok : volume.SetLayerEndAddress(lowest);

  // Either the first layer grows up to the later boundary, or the set moves until the earlier one ends the layer. The
  // gap that this leaves adds to the disc, and half of it to the first layer.
  const uint64_t endAfterMoving = std::min<uint64_t>(lowest + (lowest - before), layers.upperLimit);
  const bool move = behind > endAfterMoving;
  KO_TRY(volume.SetLayerEndAddress(static_cast<uint32_t>(move ? endAfterMoving : behind)));
  shift = layers.chosenEnd - (move ? before : behind);
  return ResultCode::Ok;
}

}  // namespace ko
