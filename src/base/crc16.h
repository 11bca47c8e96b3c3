// CRC-16 with the polynomial 0x1021, most significant bit first, starting from 0 (ECMA-167 3/7.2.6).
#pragma once

#include "base/bytes.h"

namespace ko {

// `crc` continues the sum of earlier bytes.
uint16_t Crc16(Bytes bytes, uint16_t crc = 0);

inline bool Crc16Check(Bytes bytes, uint16_t expected) { return Crc16(bytes) == expected; }

}  // namespace ko
