// The way from a zone to the medium, for one pass over the zone. It gathers small transfers into
// large writes, passes over gaps and recorded data where the medium allows it, and completes partly
// recorded packets from the medium. With a verifier the same bytes are compared instead.
#pragma once

#include <cstdint>

#include "engine/zone.h"
#include "runtime/object_memory.h"

namespace ko {

class FsVolumeVerify;
class RecordingProgress;

// The medium may be passed over below the skip limit (a sector); from there on zeros are written.
inline constexpr uint32_t kNoSkipLimit = UINT32_MAX;

struct ByteRange {
  uint64_t begin;
  uint64_t end;

  uint64_t size() const { return end > begin ? end - begin : 0; }
};

// The whole packets of a gap that are worth passing over; empty for a short gap.
ByteRange PassablePart(const FsVolumeZone& zone, ByteRange gap);

// They serve a whole recording.
struct SendBuffers {
  DioBuffer record{kRecBufferSize};
  DioBuffer read{kRecBufferSize};
  DioBuffer queue{2 * kRecBufferSize};  // sent when half full, so that there is always a send space
};

class ZoneWriter {
 public:
  ZoneWriter(const FsVolumeZone& zone, FsVolumeMedia& medium, SendBuffers& buffers, RecordingProgress& progress,
             uint32_t skipLimit, FsVolumeVerify* verifier);

  // The bytes of the zone taken so far, whether they have gone out or not.
  uint64_t position() const { return queueOffset_ + queued_; }

  MutableBytes recBuffer() const { return buffers_.record.bytes(); }
  MutableBytes readBuffer() const { return buffers_.read.bytes(); }
  MutableBytes sendSpace() const { return buffers_.queue.bytes().subspan(queued_, kRecBufferSize); }

  // Null data stand for zeros.
  ResultCode Send(Window window, const uint8_t* data, uint64_t length);
  ResultCode SendGap(Window window, uint64_t length);
  ResultCode BeginPreGap(Window window, uint32_t sectors);
  ResultCode SendPreGap(Window window, Bytes data);
  bool CanSkip(uint64_t recorded) const;
  ResultCode Skip(Window window, uint64_t recorded, uint64_t gap);
  // Sends what is still waiting.
  ResultCode Finish(Window window) { return Flush(window, queued_); }

 private:
  ResultCode Enqueue(Window window, const uint8_t* data, size_t length);
  ResultCode SendDirectly(Window window, const uint8_t* data, uint64_t length);
  ResultCode Flush(Window window, size_t length);
  ResultCode FlushWholePackets(Window window);
  ResultCode Transmit(Window window, const uint8_t* data, uint32_t length);
  ResultCode TransmitPreGap(Window window, const uint8_t* data, uint64_t length);
  ResultCode WriteByAddress(Window window, const uint8_t* data, uint32_t length);

  ResultCode ReadBack(Window window, size_t length);
  ResultCode PassOver(Window window, uint64_t length);
  ResultCode MoveOn(Window window, uint64_t length);
  uint64_t RestOfPacket() const { return RoundUp(position(), packetSize_) - position(); }

  const FsVolumeZone& zone_;
  FsVolumeMedia& medium_;
  SendBuffers& buffers_;
  RecordingProgress& progress_;
  FsVolumeVerify* verifier_;
  bool inPlace_;                // the medium is written by address, anywhere
  uint64_t skipLimit_;          // as an offset in the zone
  uint32_t packetSize_;         // the medium gets only whole packets; 1 when it takes a stream
  uint64_t preGapSurplus_ = 0;  // bytes still to be left out
  uint64_t queueOffset_ = 0;
  size_t queued_ = 0;
  bool moved_ = false;  // the next write does not continue the last
};

}  // namespace ko
