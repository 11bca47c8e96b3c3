/*
 * Hashes a whole buffer in one call: full 64-byte blocks go through Transform first, then a padded
 * tail of one or two more. The four state words carry the result from block to block, so the order
 * of blocks matters. Words are read and written as little-endian whatever the host's order.
 */
#include "base/md5.h"

#include <bit>

#include "base/endian.h"

namespace ko {
namespace {

constexpr size_t kBlockSize = 64;

using State = std::array<uint32_t, 4>;

constexpr State kInitialState = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr uint32_t kSines[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391};

void Transform(State& state, Bytes block) {
  Le32 stored[16];
  CopyBytes(AsMutableBytes(stored), block);
  // Each word is read four times; converting it once keeps instrumented builds fast.
  uint32_t words[16];
  std::ranges::copy(stored, words);
  auto [a, b, c, d] = state;
#pragma GCC unroll 64
  for (size_t i = 0; i < 64; ++i) {
    const size_t round = i / 16;
    uint32_t sum = a + kSines[i];
    // The index uses i itself, not the step within the round: a round starts at a multiple of 16,
    // which vanishes modulo 16. Round 1 begins at word (5 * 16 + 1) % 16 = 1.
    switch (round) {
      case 0: sum += ((b & c) | (~b & d)) + words[i]; break;
      case 1: sum += ((d & b) | (~d & c)) + words[(5 * i + 1) % 16]; break;
      case 2: sum += (b ^ c ^ d) + words[(3 * i + 5) % 16]; break;
      default: sum += (c ^ (b | ~d)) + words[7 * i % 16]; break;
    }
    // The sum already holds the old a, so the words can move along; b changes last because c takes
    // its old value.
    a = d;
    d = c;
    c = b;
    b += std::rotl(sum, kShifts[round][i % 4]);
  }
  state = {state[0] + a, state[1] + b, state[2] + c, state[3] + d};
}

}  // namespace

Md5Digest Md5Buffer(Bytes bytes) {
  // Taken before the loop shortens `bytes`.
  const Le64 bitCount = uint64_t{bytes.size()} * 8;
  State state = kInitialState;
  for (; bytes.size() >= kBlockSize; bytes = bytes.subspan(kBlockSize)) Transform(state, bytes);

  // The rest, a one bit, zeros and the length fill one more block or two.
  uint8_t tail[2 * kBlockSize]{};
  tail[CopyBytes(tail, bytes)] = 0x80;
  // The 0x80 byte needs room too, hence the strict comparison: 55 bytes left give 63 and fit one
  // block, 56 give 64 and take two.
  const size_t tailSize = bytes.size() + sizeof bitCount < kBlockSize ? kBlockSize : 2 * kBlockSize;
  StoreAt(tail, tailSize - sizeof bitCount, bitCount);
  for (size_t offset = 0; offset < tailSize; offset += kBlockSize) Transform(state, Bytes(tail).subspan(offset));

  return std::bit_cast<Md5Digest>(std::array<Le32, 4>{state[0], state[1], state[2], state[3]});
}

}  // namespace ko
