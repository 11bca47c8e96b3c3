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
// Stale volume descriptors and anchors at the start of a medium must not survive, so gaps there are written.
inline constexpr uint64_t kSectorsAlwaysWritten = 1024;

// The whole packets of a gap that are worth passing over; empty for a short gap.
ByteRange PassablePart(const FsVolumeZone& zone, ByteRange gap);

// They serve a whole recording. The buffers for making and for reading sectors are made when first asked for: many a
// recording needs only one of them, or none. A recording hands its buffers on to the next, since memory of this size
// comes fresh from the system and goes back to it, and a small recording costs less than that.
class SendBuffers {
 public:
  SendBuffers();
  SendBuffers(const SendBuffers&) = delete;
  SendBuffers& operator=(const SendBuffers&) = delete;
  ~SendBuffers();

  // Zero at first, as DioBuffer is.
  MutableBytes record() { return Made(record_); }
  MutableBytes read() { return Made(read_); }

  // Sent when half full, so that there is always a send space. Zero at first, as the others: nothing that an
  // earlier recording left there can reach a disc.
  DioBuffer queue;

 private:
  static MutableBytes Made(DioBuffer& buffer);

  DioBuffer record_;
  DioBuffer read_;
};

class ZoneWriter {
 public:
  ZoneWriter(const FsVolumeZone& zone, FsVolumeMedia& medium, SendBuffers& buffers, RecordingProgress& progress,
             uint32_t skipLimit, FsVolumeVerify* verifier);

  // The bytes of the zone taken so far, whether they have gone out or not.
  uint64_t position() const { return queueOffset_ + queued_; }

  MutableBytes recBuffer() const { return buffers_.record(); }
  MutableBytes readBuffer() const { return buffers_.read(); }
  MutableBytes sendSpace() const { return buffers_.queue.bytes().subspan(queued_, kRecBufferSize); }

  // Null data stand for zeros.
  ResultCode Send(Window window, const uint8_t* data, uint64_t length);
  // Bytes of a host file, which the medium may have the system copy: `sent` tells whether it did. Not while verifying,
  // which needs the bytes themselves.
  ResultCode SendFromFile(Window window, const File& source, uint64_t sourceOffset, size_t length, bool& sent);
  ResultCode SendGap(Window window, uint64_t length);
  ResultCode BeginPreGap(Window window, uint32_t sectors);
  ResultCode SendPreGap(Window window, Bytes data);
  bool CanSkip(uint64_t recorded) const;
  ResultCode Skip(Window window, uint64_t recorded, uint64_t gap);
  // Sends what is still waiting.
  ResultCode Finish(Window window) { return Flush(window, queued_); }

  // On a medium rewritten in place the structures that publish a session are written last, and until then what an
  // earlier session keeps is passed over. A verification reads in one pass.
  bool publishesLast() const { return inPlace_ && !verifier_; }
  // Completes the packet with what the medium holds, so that the next flush pads nothing over it.
  ResultCode KeepRestOfPacket(Window window) {
    return RestOfPacket() == 0 ? ResultCode::Ok : Skip(window, RestOfPacket(), 0);
  }
  // Leaves the bytes up to the offset for the publishing pass: nothing is written there now, and they count once they
  // are.
  ResultCode DeferUpTo(Window window, uint64_t offset) {
    return position() < offset ? JumpTo(window, offset) : ResultCode::Ok;
  }
  // Brings all that was sent onto the medium; from then on gaps are written again.
  ResultCode BeginPublishing(Window window);
  // The bytes of the zone that the publishing pass is to write get their room first, so that a full disk is met
  // before the session is made current rather than while.
  ResultCode HoldRoom(Window window, ByteRange range);
  // To the start of a packet.
  ResultCode GoBackTo(Window window, uint64_t offset) { return JumpTo(window, offset); }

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
  ResultCode JumpTo(Window window, uint64_t offset);
  // The bytes from the position on that the earlier session keeps for now.
  uint64_t KeptBytesAhead() const { return inPlace_ && !publishing_ ? ByteRange{position(), keptLength_}.size() : 0; }
  uint64_t RestOfPacket() const { return RoundUp(position(), packetSize_) - position(); }

  const FsVolumeZone& zone_;
  FsVolumeMedia& medium_;
  SendBuffers& buffers_;
  RecordingProgress& progress_;
  FsVolumeVerify* verifier_;
  bool inPlace_;         // the medium is written by address, anywhere
  uint64_t skipLimit_;   // as an offset in the zone
  uint64_t keptLength_;  // of the earlier session, from the zone's start
  bool publishing_ = false;
  uint32_t packetSize_;         // the medium gets only whole packets; 1 when it takes a stream
  uint64_t preGapSurplus_ = 0;  // bytes still to be left out
  uint64_t queueOffset_ = 0;
  size_t queued_ = 0;
  bool moved_ = false;  // the next write does not continue the last
};

}  // namespace ko
