#include "base/crc16.h"

#include <array>

namespace ko {
namespace {

constexpr uint16_t kPolynomial = 0x1021;
constexpr size_t kStride = 8;
constexpr size_t kTableSize = 256;

// Table n, at n * kTableSize + b, holds the sum of the byte b followed by n zeros, so that eight bytes are folded in
// at once.
constexpr auto kTables = [] {
  std::array<uint16_t, kStride * kTableSize> tables{};
  for (uint32_t byte = 0; byte < kTableSize; ++byte) {
    uint32_t crc = byte << 8;
    for (size_t table = 0; table < kStride; ++table) {
      for (int bit = 0; bit < 8; ++bit) crc = (crc << 1 ^ ((crc & 0x8000) != 0 ? kPolynomial : 0)) & 0xFFFF;
      tables[table * kTableSize + byte] = static_cast<uint16_t>(crc);
    }
  }
  return tables;
}();

// A byte is an index into a table whatever its value, so the tables are read without bounds checks.
uint16_t Entry(size_t table, uint8_t byte) { return kTables.data()[table * kTableSize + byte]; }

}  // namespace

uint16_t Crc16(Bytes bytes, uint16_t crc) {
  for (; bytes.size() >= kStride; bytes = bytes.subspan(kStride)) {
    const uint8_t* const data = bytes.data();
    uint16_t next = Entry(kStride - 1, data[0] ^ (crc >> 8)) ^ Entry(kStride - 2, data[1] ^ (crc & 0xFF));
    for (size_t i = 2; i < kStride; ++i) next ^= Entry(kStride - 1 - i, data[i]);
    crc = next;
  }
  for (const uint8_t byte : bytes) crc = static_cast<uint16_t>(Entry(0, byte ^ (crc >> 8)) ^ crc << 8);
  return crc;
}

}  // namespace ko
