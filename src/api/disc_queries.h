// What a device knows about itself and its disc, in the terms of the public structures.
#pragma once

#include <kodeon/device.h>

#include "device/copy_descriptor.h"
#include "device/dev_object.h"

namespace ko {

// Without the KO_CAN_... bits.
koDevInfo DescribeDevice(const DevDesc& desc);
koDevInfoW Widen(const koDevInfo& info);

// Leaves ProtectionFlag 0, as finding it takes a further command.
ResultCode QueryDiscInfo(Window window, DevObject& device, koDiscInfo& disc);

// Of a track that is on the medium.
koTrackInfo DescribeTrack(const DevMedium& medium, uint32_t number);

// For a device whose copy session is open. Blank for a disc without tracks.
ResultCode DescribeCopySource(Window window, DevObject& device, CopyDescriptorRecord& record);

}  // namespace ko
