#include "platform/device_security.h"

namespace ko {

bool SystemHasSecurityDescriptors() { return false; }

bool IsSecurityDescriptor(Bytes /*descriptor*/) { return false; }

ScsiError GetDriveSecurity(const ScsiPort& /*port*/, MutableBytes /*descriptor*/, uint32_t& /*size*/) {
  return ScsiError::Unsupported;
}

ScsiError SetDriveSecurity(const ScsiPort& /*port*/, Bytes /*descriptor*/) { return ScsiError::Unsupported; }

ResultCode SetDevClassSecurityInfo(uint32_t /*classes*/, Bytes /*descriptor*/) { return ResultCode::BadRequest; }

}  // namespace ko
