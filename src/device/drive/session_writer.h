// Records a session that has been laid out, track after track, each as a stream of bytes. A data track is never begun
// at another address than the layout gave it, since its file system has been built for that one.
#pragma once

#include <optional>

#include "device/drive/disc_writer.h"

namespace ko {

class SessionWriter {
 public:
  // `cdText` is in sub-channel symbols, or empty.
  SessionWriter(DiscWriter disc, DevSessionParam session, ByteVector cdText)
      : disc_(disc), session_(std::move(session)), cdText_(std::move(cdText)) {}

  // The session has been closed or given up.
  bool finished() const { return current_ >= session_.tracks.size(); }
  // In bytes of the current track.
  uint64_t position() const { return stream_ ? stream_->bytesTaken() - leadingBytes_ : 0; }

  // Null stands for zeros. Stops at the end of the track.
  DevStatus Write(const uint8_t* data, uint64_t size, uint64_t& written);
  // After the last track it closes the session. A track that lacks sectors is a failure, and ends the session unclosed.
  DevStatus CloseTrack();
  // Leaves the disc in the best state it can, with the session open.
  DevStatus Abort();

 private:
  const DevSessionTrack& track() const { return session_.tracks[current_]; }
  WriteType writeType() const { return session_.atOnce() ? WriteType::SessionAtOnce : WriteType::TrackAtOnce; }
  uint64_t trackBytes() const;

  DevStatus BeginTrack();
  DevStatus FindAddress(uint32_t& address);
  DevStatus BeginSessionAtOnce();
  DevStatus WriteLeadIn();
  DevStatus WriteGapBefore();
  DevStatus EndTrack();
  DevStatus EndSession();

  DiscWriter disc_;
  DevSessionParam session_;
  ByteVector cdText_;
  size_t current_ = 0;
  std::optional<SectorStream> stream_;
  uint64_t leadingBytes_ = 0;  // of a pre-gap that is not the caller's to send
  DevStatus failure_ = DevStatus::Ok;
};

}  // namespace ko
