#include "base/crc16.h"

#include <array>

namespace ko {
namespace {

constexpr uint16_t kPolynomial = 0x1021;
constexpr size_t kStride = 8;

// kTables[n][b] is the sum of the byte b followed by n zeros, so that eight bytes are folded in at once.
constexpr auto kTables = [] {
  std::array<std::array<uint16_t, 256>, kStride> tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte << 8;
    for (auto& table : tables) {
      for (int bit = 0; bit < 8; ++bit) crc = (crc << 1 ^ ((crc & 0x8000) != 0 ? kPolynomial : 0)) & 0xFFFF;
      table[byte] = static_cast<uint16_t>(crc);
    }
  }
  return tables;
}();

}  // namespace

uint16_t Crc16(Bytes bytes, uint16_t crc) {
  for (; bytes.size() >= kStride; bytes = bytes.subspan(kStride)) {
    uint16_t next = kTables[kStride - 1][bytes[0] ^ (crc >> 8)] ^ kTables[kStride - 2][bytes[1] ^ (crc & 0xFF)];
    for (size_t i = 2; i < kStride; ++i) next ^= kTables[kStride - 1 - i][bytes[i]];
    crc = next;
  }
  for (const uint8_t byte : bytes) crc = static_cast<uint16_t>(kTables[0][byte ^ (crc >> 8)] ^ crc << 8);
  return crc;
}

}  // namespace ko
