// The chunks of the RIFF and IFF formats, whose sizes are Le32 or Be32.
#pragma once

#include <string_view>

#include "base/endian.h"

namespace ko {

struct FourCc {
  bool operator==(std::string_view text) const { return std::string_view(characters, sizeof characters) == text; }

  char characters[4];
};

template <class Size>
struct ChunkHeader {
  FourCc id;
  Size size;  // without the header and the pad byte
};

// The outermost chunk of a file.
template <class Size>
struct FormHeader {
  ChunkHeader<Size> chunk;
  FourCc form;
};

}  // namespace ko
