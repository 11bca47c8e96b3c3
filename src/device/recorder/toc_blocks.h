// Between the emulated medium and the blocks that describe it in the image file.
#pragma once

#include <string>

#include "base/bytes.h"
#include "device/recorder/emulated_medium.h"
#include "runtime/dev_status.h"

namespace ko {

inline constexpr DevStatus kImageDamaged = CarryResult(ResultCode::ImageDamaged);

ByteVector EncodeTocBlock(const EmulatedMedium& medium);
// `sealedBefore` is a block whose seal holds; when the new one has the same contents, its digest is not taken again.
ByteVector EncodeCdExtBlock(const EmulatedMedium& medium, Bytes sealedBefore = {});
// Lines that end in CR LF.
std::string EncodeTocText(const EmulatedMedium& medium);

// Signature and digest: whether the block is as someone wrote it. `slot` is all the room that a copy has.
DevStatus CheckTocSeal(Bytes slot);
DevStatus CheckCdExtSeal(Bytes block);

// For blocks whose seal holds. Anyone can compute a digest, so every value is checked before it is used.
DevStatus DecodeTocBlock(Bytes slot, EmulatedMedium& medium);
DevStatus DecodeCdExtBlock(Bytes bytes, EmulatedMedium& medium);

}  // namespace ko
