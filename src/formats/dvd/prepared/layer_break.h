// Puts the break between the two layers of a disc where one source file of an object set ends and the next begins: the
// only places known not to lie inside a cell.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

namespace ko {

class FsVolume;

// For a repeated pass of the layout. `boundaries` are the sectors at which the sources begin, and the one behind the
// last; only multiples of `alignment` are eligible. `shift` is by how many sectors the whole set must move on.
ResultCode AlignToLayerBoundary(FsVolume& volume, std::span<const uint64_t> boundaries, uint32_t alignment,
                                uint64_t& shift);

}  // namespace ko
