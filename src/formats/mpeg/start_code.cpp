#include "formats/mpeg/start_code.h"

#include <cstring>

namespace ko::mpeg {
namespace {

using Lanes = uint8_t __attribute__((vector_size(16)));

// Whether a prefix begins at one of the next sizeof(Lanes) bytes; reads two bytes beyond them.
bool HoldsPrefix(const uint8_t* at) {
  Lanes first;
  Lanes second;
  Lanes third;
  std::memcpy(&first, at, sizeof first);
  std::memcpy(&second, at + 1, sizeof second);
  std::memcpy(&third, at + 2, sizeof third);
  const auto hits = (first | second | (third ^ 1)) == 0;
  uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace

size_t FindStartCode(Bytes bytes, size_t from) {
  if (bytes.size() < kStartCodeSize) return bytes.size();
  const uint8_t* const data = bytes.data();
  const size_t end = bytes.size() - kStartCodeSize + 1;
  size_t at = from;
  while (at + sizeof(Lanes) <= end && !HoldsPrefix(data + at)) at += sizeof(Lanes);
  for (; at < end; ++at) {
    if (data[at + 2] == 1 && data[at + 1] == 0 && data[at] == 0) return at;
  }
  return bytes.size();
}

Bytes FromStartCode(Bytes bytes, uint8_t code) {
  size_t at = FindStartCode(bytes);
  while (at < bytes.size() && bytes[at + kStartCodeSize - 1] != code) at = FindStartCode(bytes, at + 1);
  return bytes.subspan(at);
}

}  // namespace ko::mpeg
