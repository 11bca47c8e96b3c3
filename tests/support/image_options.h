// The options for an image of a KO_MEDIUM_... type. Images of DVD+R are not padded.
#pragma once

#include <kodeon/core.h>

namespace ko::test {

inline koImageOptions ImageOptions(uint32_t medium = KO_MEDIUM_DVD_PLUS_R, uint32_t capacity = KO_IMAGE_DEFAULT) {
  return {
      .StructLength = sizeof(koImageOptions), .MediaType = medium, .BlockSize = KO_IMAGE_DEFAULT, .Capacity = capacity};
}

}  // namespace ko::test
