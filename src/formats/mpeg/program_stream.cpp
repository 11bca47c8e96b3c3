/*
 * Takes packs and packets apart without copying: the results are spans into the caller's bytes.
 * VersionOfPack comes first, because the header size, the clock and the payload are read
 * differently for each version. PackHeaderSize then leads to the first packet, TakePacket cuts one
 * off by its length field, and PayloadOf strips its header.
 */
#include "formats/mpeg/program_stream.h"

#include <algorithm>
#include <array>

#include "formats/mpeg/bits.h"

namespace ko::mpeg {
namespace {

constexpr size_t kBufferFieldSize = 2;

// The bits after the start code that every pack header of a version has in common.
struct PackPattern {
  Version version;
  size_t size;
  std::array<uint8_t, 9> mask;
  std::array<uint8_t, 9> value;
};

// The MPEG-1 patterns fill eight bytes; the ninth stays zero and matches any byte. A first byte of
// 0x21 fits MPEG-1, but masked with 0xC4 it gives 0 instead of 0x44.
constexpr PackPattern kPackPatterns[] = {
    {Version::Mpeg1, kMpeg1PackHeaderSize, {0xE1, 0, 1, 0, 1, 0x80, 0, 1}, {0x21, 0, 1, 0, 1, 0x80, 0, 1}},
    {Version::Mpeg2, kMpeg2PackHeaderSize, {0xC4, 0, 4, 0, 4, 1, 0, 0, 3}, {0x44, 0, 4, 0, 4, 1, 0, 0, 3}},
};

bool Matches(Bytes pack, const PackPattern& pattern) {
  // One byte more than the header is required, since the loop reads up to index 12, just behind an
  // MPEG-1 header of 12 bytes.
  if (pack.size() <= pattern.size) return false;
  for (size_t i = 0; i < pattern.mask.size(); ++i) {
    if ((pack[kStartCodeSize + i] & pattern.mask[i]) != pattern.value[i]) return false;
  }
  return true;
}

// A clock value follows a prefix, as 3 + 15 + 15 bits with a marker bit behind each group.
Ticks ReadClock(Bytes field, unsigned prefixBits) {
  BitReader bits(field);
  bits.Skip(prefixBits);
  Ticks clock = 0;
  for (const unsigned width : kClockGroups) {
    // Ticks has 32 bits, so the topmost of the 33 is shifted out.
    clock = (clock << width) | bits.Read(width);
    bits.Skip(1);
  }
  return clock;
}

Ticks ReadTimeStamp(Bytes field) { return ReadClock(field, 4); }

std::optional<PacketPayload> Mpeg1PayloadOf(Bytes rest) {
  while (!rest.empty() && rest[0] == kStuffingByte) rest = rest.subspan(1);
  if (rest.size() >= kBufferFieldSize && rest[0] >> 6 == 0b01) rest = rest.subspan(kBufferFieldSize);
  // A packet of nothing but stuffing is valid and has an empty payload, unlike one whose time
  // stamps are cut off.
  if (rest.empty()) return PacketPayload{};

  const unsigned prefix = rest[0] >> 4;
  if (prefix != kPtsOnlyPrefix && prefix != kPtsWithDtsPrefix) {
    return PacketPayload{rest.subspan(rest[0] == kNoTimeStamps ? 1 : 0), std::nullopt};
  }
  const size_t stampsSize = prefix == kPtsWithDtsPrefix ? 2 * kTimeStampSize : kTimeStampSize;
  if (rest.size() < stampsSize) return std::nullopt;
  // The PTS is in front, so a DTS is skipped but not read.
  return PacketPayload{rest.subspan(stampsSize), ReadTimeStamp(rest)};
}

std::optional<PacketPayload> Mpeg2PayloadOf(Bytes packet) {
  if (packet.size() < kMpeg2PesHeaderSize) return std::nullopt;
  const bool hasPts = packet[kMpeg2PesHeaderSize - 2] >> 7;
  const size_t fieldsSize = packet[kMpeg2PesHeaderSize - 1];
  const auto fields = packet.subspan(kMpeg2PesHeaderSize);
  if (fieldsSize > fields.size()) return std::nullopt;

  // The payload begins where the length byte says, whichever optional fields and stuffing lie
  // before it.
  PacketPayload payload{fields.subspan(fieldsSize), std::nullopt};
  if (hasPts && fieldsSize >= kTimeStampSize) payload.pts = ReadTimeStamp(fields);
  return payload;
}

}  // namespace

Version VersionOfPack(Bytes pack) {
  for (const PackPattern& pattern : kPackPatterns) {
    if (Matches(pack, pattern)) return pattern.version;
  }
  return Version::Unknown;
}

size_t PackHeaderSize(Bytes pack, Version version) {
  if (version == Version::Mpeg1) return kMpeg1PackHeaderSize;
  if (pack.size() < kMpeg2PackHeaderSize) return kMpeg2PackHeaderSize;
  // The low three bits count up to 7 stuffing bytes, so the header takes 14 to 21.
  const size_t stuffing = pack[kMpeg2PackHeaderSize - 1] & 0b111;
  return kMpeg2PackHeaderSize + stuffing;
}

Ticks ClockReferenceOfPack(Bytes pack, Version version) {
  return ReadClock(pack.subspan(kStartCodeSize), version == Version::Mpeg1 ? 4 : 2);
}

std::optional<Packet> TakePacket(Bytes bytes) {
  if (bytes.size() < kPacketHeaderSize) return std::nullopt;
  // The length leaves out the first six bytes: a field of 0x07EC, or 2,028, means a packet of
  // 2,034 bytes.
  const size_t size = kPacketHeaderSize + ((size_t{bytes[kStartCodeSize]} << 8) | bytes[kStartCodeSize + 1]);
  if (size > bytes.size()) return std::nullopt;
  return Packet{bytes.first(size)};
}

std::optional<PacketPayload> PayloadOf(const Packet& packet, Version version) {
  // MPEG-2 gets the whole packet because its header size counts from the start code.
  // Version::Unknown is read as MPEG-2 too.
  return version == Version::Mpeg1 ? Mpeg1PayloadOf(packet.body()) : Mpeg2PayloadOf(packet.bytes);
}

}  // namespace ko::mpeg
