// Builds one pack of a program stream, for the formats that packetise a still picture themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/mpeg/program_stream.h"

namespace ko::mpeg {

// The 27 MHz system clock of MPEG-2 runs this much faster than the time stamps.
inline constexpr uint32_t kSystemClockPerTick = 300;

// What the first packet of a video stream says beyond its data.
struct StreamStart {
  Ticks pts = 0;
  Ticks dts = 0;
  uint16_t bufferKib = 0;  // the size of the decoder's buffer
};

// Each call appends to the pack, which must have room for it. Rates count 50 bytes per second.
class PackWriter {
 public:
  PackWriter(MutableBytes pack, Version version) : pack_(pack), version_(version) {}

  // The stream bytes that a video packet carries when it is alone in a pack of that size.
  static size_t VideoCapacity(size_t packSize, Version version, bool atStreamStart);

  size_t room() const { return pack_.size() - bits_ / 8; }

  void PutPackHeader(uint64_t systemClock, uint32_t muxRate);
  // Fills the pack: what `data` leave of the capacity becomes stuffing or, when there is room for one, a padding
  // packet.
  void PutVideoPacket(uint8_t id, const std::optional<StreamStart>& start, Bytes data);
  // `size` counts the whole packet, at least kPacketHeaderSize.
  void PutPaddingPacket(size_t size);

  void PutStartCode(uint8_t code);
  // `size` counts the whole packet.
  void PutPacketHeader(uint8_t id, size_t size);
  // `prefix` is kPtsOnlyPrefix or one of its like.
  void PutTimeStamp(unsigned prefix, Ticks time);
  // A buffer size in units of 1024 bytes behind the two bits `prefix`: 01 in a packet, 11 in a system header.
  void PutBufferSize(unsigned prefix, uint16_t kib);
  // Between its two marker bits.
  void PutRate(uint32_t rate);
  void PutBits(unsigned width, uint64_t value);
  // These two need the pack to be at a byte boundary.
  void PutBytes(Bytes bytes);
  void PutStuffing(size_t count);

 private:
  void PutClock(uint64_t time);
  void PutStartStamps(const StreamStart& start);
  void PutMpeg1Fields(const std::optional<StreamStart>& start, size_t stuffing);
  void PutMpeg2Fields(const std::optional<StreamStart>& start, size_t stuffing);

  MutableBytes pack_;
  Version version_;
  size_t bits_ = 0;
};

}  // namespace ko::mpeg
