/*
 * Writes a pack from front to back through one cursor, bits_, which counts bits. PutPackHeader
 * comes first; PutVideoPacket then takes all the room that is left, so nothing can follow it.
 * VideoCapacity tells beforehand how much data fits, from the same PacketOverhead that
 * PutVideoPacket uses. Fields go through PutBits and have to add up to whole bytes before PutBytes
 * or PutStuffing is called.
 */
#include "formats/mpeg/pack_writer.h"

#include <algorithm>

#include "formats/mpeg/bits.h"

namespace ko::mpeg {
namespace {

constexpr size_t kMpeg1StartFieldsSize = 2 + 2 * kTimeStampSize;  // buffer size, PTS, DTS
constexpr size_t kMpeg2StartFieldsSize = 2 * kTimeStampSize + 3;  // PTS, DTS, extension flags, buffer size

// ISO/IEC 13818-1 table 2-17
constexpr uint8_t kOriginalStream = 0x81;
constexpr uint8_t kPtsDtsAndExtension = 0xC1;
constexpr uint8_t kBufferSizeExtension = 0x1E;

size_t PacketOverhead(Version version, bool atStreamStart) {
  // The single byte is kNoTimeStamps, which stands in for the fields of a stream start.
  if (version == Version::Mpeg1) return kPacketHeaderSize + (atStreamStart ? kMpeg1StartFieldsSize : 1);
  return kMpeg2PesHeaderSize + (atStreamStart ? kMpeg2StartFieldsSize : 0);
}

size_t MaxStuffing(Version version) { return version == Version::Mpeg1 ? 5 : 7; }

}  // namespace

size_t PackWriter::VideoCapacity(size_t packSize, Version version, bool atStreamStart) {
  // The empty span asks for the header size without stuffing. A 2,048-byte MPEG-1 pack holds 2048
  // - 12 - 18 = 2,018 bytes at the stream start and 2,029 later.
  return packSize - PackHeaderSize({}, version) - PacketOverhead(version, atStreamStart);
}

void PackWriter::PutPackHeader(uint64_t systemClock, uint32_t muxRate) {
  PutStartCode(kPackCode);
  if (version_ == Version::Mpeg1) {
    PutBits(4, 0b0010);
    PutClock(systemClock / kSystemClockPerTick);
    PutRate(muxRate);
  } else {
    PutBits(2, 0b01);
    PutClock(systemClock / kSystemClockPerTick);
    // The clock splits into ticks and a remainder: 1,000 becomes 3 and 100. The marker bit that
    // has to follow the remainder is the first bit of PutRate.
    PutBits(9, systemClock % kSystemClockPerTick);
    PutRate(muxRate);
    PutBits(6, 0b111111);  // marker, reserved
    PutBits(3, 0);         // pack_stuffing_length
  }
}

void PackWriter::PutVideoPacket(uint8_t id, const std::optional<StreamStart>& start, Bytes data) {
  const size_t size = PacketOverhead(version_, start.has_value()) + data.size();
  // `data` must not exceed VideoCapacity, or this unsigned difference wraps. In MPEG-1 a gap of 5
  // bytes becomes stuffing, while 6 are just enough for the header of a padding packet.
  const size_t shortfall = room() - size;
  const size_t stuffing = shortfall <= MaxStuffing(version_) ? shortfall : 0;
  PutPacketHeader(id, size + stuffing);
  if (version_ == Version::Mpeg1) {
    PutMpeg1Fields(start, stuffing);
  } else {
    PutMpeg2Fields(start, stuffing);
  }
  PutBytes(data);
  if (room() != 0) PutPaddingPacket(room());
}

void PackWriter::PutMpeg1Fields(const std::optional<StreamStart>& start, size_t stuffing) {
  PutStuffing(stuffing);
  if (start) {
    PutBufferSize(0b01, start->bufferKib);
    PutStartStamps(*start);
  } else {
    PutBits(8, kNoTimeStamps);
  }
}

void PackWriter::PutMpeg2Fields(const std::optional<StreamStart>& start, size_t stuffing) {
  PutBits(8, kOriginalStream);
  PutBits(8, start ? kPtsDtsAndExtension : 0);
  // MPEG-2 counts the stuffing in the header length, so a reader skips it along with the fields.
  // In MPEG-1 it has no count and stands in front of the fields instead.
  PutBits(8, (start ? kMpeg2StartFieldsSize : 0) + stuffing);
  if (start) {
    PutStartStamps(*start);
    PutBits(8, kBufferSizeExtension);
    PutBufferSize(0b01, start->bufferKib);
  }
  PutStuffing(stuffing);
}

void PackWriter::PutStartStamps(const StreamStart& start) {
  PutTimeStamp(kPtsWithDtsPrefix, start.pts);
  PutTimeStamp(kDtsPrefix, start.dts);
}

void PackWriter::PutPaddingPacket(size_t size) {
  PutPacketHeader(kPaddingStream, size);
  size_t rest = size - kPacketHeaderSize;
  // A padding packet of bare header size has no body, and so no place for this byte.
  if (version_ == Version::Mpeg1 && rest != 0) {
    PutBits(8, kNoTimeStamps);
    --rest;
  }
  PutStuffing(rest);
}

void PackWriter::PutStartCode(uint8_t code) {
  PutBits(24, 1);
  PutBits(8, code);
}

void PackWriter::PutPacketHeader(uint8_t id, size_t size) {
  PutStartCode(id);
  PutBits(16, size - kPacketHeaderSize);
}

void PackWriter::PutTimeStamp(unsigned prefix, Ticks time) {
  PutBits(4, prefix);
  PutClock(time);
}

void PackWriter::PutClock(uint64_t time) {
  unsigned below = 33;
  for (const unsigned width : kClockGroups) {
    below -= width;
    // The shifts are 30, 15 and 0. PutBits drops what lies above the group's width.
    PutBits(width, time >> below);
    PutBits(1, 1);
  }
}

void PackWriter::PutBufferSize(unsigned prefix, uint16_t kib) {
  PutBits(2, prefix);
  PutBits(1, 1);  // the scale
  PutBits(13, kib);
}

void PackWriter::PutRate(uint32_t rate) {
  PutBits(1, 1);
  PutBits(22, rate);
  PutBits(1, 1);
}

void PackWriter::PutBits(unsigned width, uint64_t value) {
  while (width-- > 0) {
    uint8_t& byte = pack_[bits_++ / 8];
    // Eight shifts push out whatever the byte held before, so the pack need not be cleared first.
    byte = static_cast<uint8_t>((uint64_t{byte} << 1) | ((value >> width) & 1));
  }
}

void PackWriter::PutBytes(Bytes bytes) {
  std::ranges::copy(bytes, pack_.subspan(bits_ / 8).begin());
  bits_ += bytes.size() * 8;
}

void PackWriter::PutStuffing(size_t count) {
  std::ranges::fill(pack_.subspan(bits_ / 8, count), kStuffingByte);
  bits_ += count * 8;
}

}  // namespace ko::mpeg
