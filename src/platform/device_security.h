// The security descriptors of drives and of whole classes of devices. Only Windows has them.
#pragma once

#include "base/result.h"
#include "platform/scsi.h"

namespace ko {

bool SystemHasSecurityDescriptors();

// Whether the bytes hold the whole of a self-relative descriptor.
bool IsSecurityDescriptor(Bytes descriptor);

// The owner, the group and the access list. `size` receives the bytes used.
ScsiError GetDriveSecurity(const ScsiPort& port, MutableBytes descriptor, uint32_t& size);
// Takes the access list from the descriptor.
ScsiError SetDriveSecurity(const ScsiPort& port, Bytes descriptor);

// `classes` is a set of KO_CLASS_...; an empty descriptor removes the devices' own. Reports its failures.
ResultCode SetDevClassSecurityInfo(uint32_t classes, Bytes descriptor);

}  // namespace ko
