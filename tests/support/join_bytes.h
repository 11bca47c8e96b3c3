// For files that a test puts together by hand.
#pragma once

#include <initializer_list>

#include "base/bytes.h"

namespace ko::test {

inline ByteVector Join(std::initializer_list<Bytes> pieces) {
  ByteVector joined;
  for (const Bytes piece : pieces) AppendBytes(joined, piece);
  return joined;
}

}  // namespace ko::test
