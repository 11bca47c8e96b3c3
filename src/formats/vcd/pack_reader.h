// Cuts a Video CD's program stream into its packs, each of which becomes a sector. A pack has no length field: it ends
// where its chain of packets does.
#pragma once

#include "base/function_ref.h"
#include "formats/mpeg/program_stream.h"
#include "formats/mpeg/stream_reader.h"

namespace ko {

ResultCode RefuseIncompletePacket();

class PackReader {
 public:
  using PacketVisitor = FunctionRef<ResultCode(const mpeg::Packet&)>;

  explicit PackReader(mpeg::StreamReader& stream) : stream_(stream) {}

  // Shows `visit` the packets of the next pack. `pack` lasts until the next call, and is empty when the stream has
  // ended. BadFile, with a message, for what cannot be cut into sectors.
  ResultCode Next(PacketVisitor visit, Bytes& pack);

  // These two are those of the first pack.
  mpeg::Version version() const { return version_; }
  mpeg::Ticks firstClockReference() const { return firstClockReference_; }
  // Whether the last pack ended with a program end code.
  bool sawEndCode() const { return sawEndCode_; }
  // The end codes that more packs followed.
  uint32_t endCodesPassed() const { return endCodesPassed_; }

 private:
  ResultCode SeekPack(Bytes& window);
  ResultCode ReadFirstHeader(Bytes window);
  ResultCode WalkPackets(Bytes window, PacketVisitor visit, size_t& size);

  mpeg::StreamReader& stream_;
  mpeg::Version version_ = mpeg::Version::Unknown;
  mpeg::Ticks firstClockReference_ = 0;
  bool sawEndCode_ = false;
  uint32_t endCodesPassed_ = 0;
};

}  // namespace ko
