#include "formats/mpeg/start_code.h"

#include <bit>
#include <cstring>

namespace ko::mpeg {
namespace {

using Lanes = uint8_t __attribute__((vector_size(16)));
constexpr size_t kLanes = sizeof(Lanes);
// Searched at once: a block without a pair of zeros holds the start of no prefix.
constexpr size_t kBlockSize = 4 * kLanes;
constexpr unsigned kBitsPerLane = 8;

static_assert(std::endian::native == std::endian::little, "lane 0 is the lowest byte of a vector");

Lanes Load(const uint8_t* at) {
  Lanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

// Whether a pair of zeros begins at one of the next kBlockSize bytes; reads one byte beyond them.
bool HoldsZeroPair(const uint8_t* at) {
  const auto pairs = [at](size_t offset) { return (Load(at + offset) | Load(at + offset + 1)) == 0; };
  const auto hits = pairs(0) | pairs(kLanes) | pairs(2 * kLanes) | pairs(3 * kLanes);
  uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The first of the next kLanes bytes at which a prefix begins, or kLanes; reads two bytes beyond them.
size_t FirstPrefixIn(const uint8_t* at) {
  const auto hits = (Load(at) | Load(at + 1) | (Load(at + 2) ^ 1)) == 0;
  uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  if (halves[0] != 0) return std::countr_zero(halves[0]) / kBitsPerLane;
  if (halves[1] != 0) return kLanes / 2 + std::countr_zero(halves[1]) / kBitsPerLane;
  return kLanes;
}

}  // namespace

size_t FindStartCode(Bytes bytes, size_t from) {
  if (bytes.size() < kStartCodeSize) return bytes.size();
  const uint8_t* const data = bytes.data();
  const size_t end = bytes.size() - kStartCodeSize + 1;
  size_t at = from;
  for (; at + kBlockSize <= end; at += kBlockSize) {
    if (!HoldsZeroPair(data + at)) continue;
    for (size_t lane = 0; lane < kBlockSize; lane += kLanes) {
      if (const size_t found = FirstPrefixIn(data + at + lane); found < kLanes) return at + lane + found;
    }
  }
  for (; at + kLanes <= end; at += kLanes) {
    if (const size_t found = FirstPrefixIn(data + at); found < kLanes) return at + found;
  }
  for (; at < end; ++at) {
    if (data[at + 2] == 1 && data[at + 1] == 0 && data[at] == 0) return at;
  }
  return bytes.size();
}

void FindStartCodes(Bytes bytes, std::vector<StartCodeAt>& codes) {
  codes.clear();
  for (size_t at = FindStartCode(bytes); at < bytes.size(); at = FindStartCode(bytes, at + kPrefixSize)) {
    codes.push_back({static_cast<uint32_t>(at), bytes[at + kPrefixSize]});
  }
}

Bytes FromStartCode(Bytes bytes, uint8_t code) {
  size_t at = FindStartCode(bytes);
  while (at < bytes.size() && bytes[at + kStartCodeSize - 1] != code) at = FindStartCode(bytes, at + 1);
  return bytes.subspan(at);
}

}  // namespace ko::mpeg
