// MPEG-1 streams put together by hand, with just enough in them for the analysis.
#pragma once

#include "base/endian.h"
#include "support/join_bytes.h"

namespace ko::test {

inline ByteVector Code(uint8_t code, ByteVector rest = {}) { return Join({ByteVector{0, 0, 1, code}, rest}); }

inline ByteVector Clock(uint8_t prefix, uint32_t ticks) {
  return Join({ByteVector{static_cast<uint8_t>(prefix << 4 | ticks >> 30 << 1 | 1)},
               AsBytes(Be16(static_cast<uint16_t>(ticks >> 14 | 1))),
               AsBytes(Be16(static_cast<uint16_t>(ticks << 1 | 1)))});
}

inline ByteVector Packet(uint8_t id, Bytes body) {
  return Join({Code(id), AsBytes(Be16(static_cast<uint16_t>(body.size()))), body});
}
inline ByteVector Pack(Bytes packets, uint32_t clock = 0) {
  return Join({Code(0xBA), Clock(2, clock), ByteVector{0x80, 0x1B, 0x91}, packets});
}

struct Picture {
  uint32_t size = 352 << 12 | 288;
  uint8_t rateCode = 3;

  // A whole sequence.
  ByteVector Bytes(size_t sliceSize = 8) const {
    return Join({Code(0xB3), AsBytes(Be32(size << 8 | 0x10 | rateCode)), ByteVector(4, 0xFF), Code(0xB8, {8, 8, 8, 8}),
                 Code(0x00, {0, 0x0F, 0xFF, 0xF8}), Code(0xB2, {0x11, 0}), Code(0x01, ByteVector(sliceSize, 0x55)),
                 Code(0xB7)});
  }
};

// With stuffing and a buffer size in front of the time stamp.
inline ByteVector VideoPack(uint32_t time, const Picture& picture = {}, uint8_t id = 0xE0, uint32_t clock = 0) {
  return Pack(Packet(id, Join({ByteVector{0xFF, 0xFF, 0x60, 0x2E}, Clock(2, time), picture.Bytes()})), clock);
}

// By default Layer II in stereo at 44.1 kHz and 224 kbit/s. A false sync word follows the header.
inline ByteVector AudioPack(uint32_t header = 0xFFFDB000, uint8_t id = 0xC0) {
  return Pack(Packet(id, Join({Clock(2, 0), AsBytes(Be32(header)), ByteVector(8, 0xFF)})));
}

// Each pack is an access point, a second after the one before.
inline ByteVector Film(uint32_t packs) {
  ByteVector film;
  for (uint32_t i = 0; i < packs; ++i) AppendBytes(film, VideoPack(5000 + i * 90000));
  return film;
}

}  // namespace ko::test
