// The MD5 message digest (RFC 1321). It guards against damage, not against forgery.
#pragma once

#include <array>

#include "base/bytes.h"

namespace ko {

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest Md5Buffer(Bytes bytes);

}  // namespace ko
