// The single items of a disc that a drive can be asked for.
#pragma once

#include "device/dev_medium.h"
#include "device/dev_requests.h"
#include "device/drive/mmc.h"

namespace ko {

// The parameters are those of DevObject::GetDmdi.
DevStatus ReadDiscItem(Mmc& mmc, const DevMediumInfo& info, DiscItem item, MutableBytes buffer, uint32_t parameter1,
                       uint32_t parameter2);

// Packs of 18 bytes; none when the disc has no CD-Text, or the drive cannot read it.
DevStatus ReadCdTextPacks(Mmc& mmc, ByteVector& packs);

DevStatus ReadDefects(Mmc& mmc, const DevMediumInfo& info, DevDefectsInfo& defects);

}  // namespace ko
