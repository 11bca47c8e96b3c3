// Turns the stream of bytes for one track into writes of the image file, and keeps the track's record up to date.
// Small pieces are gathered, large ones go to the file as they are, and long runs of zeros become holes.
// Once a write of the file has failed, the run takes no more data and every later step answers that failure: the track
// counts only the sectors written before it, and is neither padded nor closed. Begin starts a new run.
#pragma once

#include "device/dev_incremental.h"
#include "device/recorder/disc_image.h"

namespace ko {

class TrackWriter {
 public:
  explicit TrackWriter(DiscImage& image) : image_(image) {}

  bool IsWriting() const { return track_ != 0; }
  bool HasUnflushedRun() const { return needsLink_; }
  // In bytes from the track's first stored sector.
  uint64_t position() const { return position_; }

  // Goes to a sector of an existing track: the beginning of a fixed packet, or else the end of what is recorded.
  DevStatus Begin(uint8_t track, uint32_t sector);
  // Null data stand for zeros.
  DevStatus Write(const uint8_t* data, uint64_t size);
  // Puts what has been gathered into the file, without ending the run.
  DevStatus FlushBuffer();
  // Ends a run of writing as a recorder does: completes the sector, passes over the rest of the packet and the link,
  // and closes a track that is written at once.
  DevStatus FlushTrack();
  // FlushTrack, and saves the table of contents. Does nothing when no track is being written.
  DevStatus EndTrack();
  // Drops what has not been written.
  void Abandon();

  void SetCallback(DevIncCallback callback) { callback_ = std::move(callback); }
  void SetReadBack(bool on) { readBack_ = on; }

 private:
  DevTrackEntry& entry() { return image_.medium().tracks[track_]; }
  ImageTrackInfo& record() { return image_.medium().records[track_]; }

  DevStatus WritePiece(const uint8_t* data, uint64_t size, uint64_t& taken);
  DevStatus WriteSectors(uint64_t position, Bytes sectors);
  DevStatus CompareWithFile(uint64_t offset, Bytes sectors);
  void NoteWritten(uint64_t from, uint64_t to);
  void RaiseRecorded(uint64_t sectors);
  uint32_t PacketUnit();
  void Notify(DevIncEvent event, uint64_t position, const uint8_t* data, uint64_t size);

  DiscImage& image_;
  uint8_t track_ = 0;
  uint32_t sectorSize_ = 0;
  uint64_t position_ = 0;
  ByteVector buffer_;                  // what precedes the position and is not in the file yet; it begins with a sector
  bool needsLink_ = false;             // something has been written since the last flush
  DevStatus failure_ = DevStatus::Ok;  // of the run's first failed write
  bool readBack_ = false;
  DevIncCallback callback_;
};

}  // namespace ko
