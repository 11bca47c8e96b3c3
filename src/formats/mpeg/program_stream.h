// Reading the packs and packets of an MPEG program stream (ISO/IEC 11172-1 2.4.3, 13818-1 2.5.3). Every span begins at
// the start code of what it holds, and nothing is read outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/mpeg/start_code.h"

namespace ko::mpeg {

enum class Version : uint8_t { Unknown, Mpeg1, Mpeg2 };

// The low 32 bits of a 90 kHz clock value, which last for 13 hours.
using Ticks = uint32_t;
inline constexpr Ticks kTicksPerSecond = 90000;

inline constexpr size_t kMpeg1PackHeaderSize = 12;
inline constexpr size_t kMpeg2PackHeaderSize = 14;  // without stuffing
inline constexpr size_t kPacketHeaderSize = 6;      // start code and length
inline constexpr size_t kMpeg2PesHeaderSize = 9;    // up to and including the header data length
inline constexpr size_t kTimeStampSize = 5;
inline constexpr size_t kSystemHeaderFieldsSize = 6;  // between its length and its first stream bound
inline constexpr size_t kStreamBoundSize = 3;

inline constexpr uint8_t kStuffingByte = 0xFF;
inline constexpr uint8_t kNoTimeStamps = 0x0F;  // ends the header of an MPEG-1 packet that has none

// By the form and the marker bits of the pack header.
Version VersionOfPack(Bytes pack);

// With stuffing. More than pack.size() when the header is cut off.
size_t PackHeaderSize(Bytes pack, Version version);

// The system clock reference (for MPEG-2 its base) of a pack whose header is whole.
Ticks ClockReferenceOfPack(Bytes pack, Version version);

// A packet or a system header.
struct Packet {
  uint8_t id() const { return bytes[kStartCodeSize - 1]; }
  // What the length field counts.
  Bytes body() const { return bytes.subspan(kPacketHeaderSize); }

  Bytes bytes;
};

// The packet at the front of `bytes`; none when it is cut off.
std::optional<Packet> TakePacket(Bytes bytes);

struct PacketPayload {
  Bytes bytes;
  std::optional<Ticks> pts;
};

// What follows the header of an audio, video or private stream 1 packet; none when the header overruns the packet.
std::optional<PacketPayload> PayloadOf(const Packet& packet, Version version);

}  // namespace ko::mpeg
