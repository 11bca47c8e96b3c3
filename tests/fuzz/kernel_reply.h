// What the sg_io target's kernel fills in of an sg_io_hdr_t, at the head of each of its pieces; a sense of so many
// bytes and the data follow it.
#pragma once

#include "base/endian.h"

namespace ko::test {

struct KernelReply {
  Le16 failure;  // an errno with which the ioctl itself fails; 0 when it succeeds
  uint8_t status;
  uint8_t senseLength;
  Le16 hostStatus;
  Le16 driverStatus;
  Le32 residue;
  Le32 info;
};

}  // namespace ko::test
