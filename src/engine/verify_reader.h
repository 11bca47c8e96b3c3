// The thread that reads a zone back, and hands its buffers over to the caller's thread uncopied.
//
// The two threads take turns: the reader offers a buffer and sleeps until it is released, and the
// caller's thread looks at the shared members only in between.
#pragma once

#include <kodeon/volume.h>

#include <atomic>
#include <cstdint>
#include <string_view>

#include "device/dev_copy.h"
#include "platform/sync.h"

namespace ko {

class FsVolumeMedia;
class FsVolumeZone;

class VerifyReader {
 public:
  VerifyReader(const FsVolumeZone& zone, FsVolumeMedia& medium, const koRecOptions& options);
  ~VerifyReader();  // stops the thread and waits for it

  // By address the reader goes wherever it is asked to; otherwise it reads the track from its start.
  ResultCode Start(Window window, bool byAddress);

  // Waits for the buffer that holds the sector. It is valid until the next call or Release.
  ResultCode Fetch(Window window, uint32_t sector, const DevReadReport*& buffer);
  // Lets the reader go on to the sector while the caller does something else.
  void Release(uint32_t nextSector);

 private:
  // Verify, with the message that names the sector and the medium's cause when it gave one.
  ResultCode ReportUnreadable(uint32_t sector, std::string_view cause = {}) const;
  // What the reader ended with; the message where the medium refused to be read back at all.
  ResultCode ReportReaderFailure() const;

  // On the reader's thread.
  void ReaderThread();
  ResultCode ReadTrack();
  ResultCode ReadRandom();
  // False once reading is to end.
  bool Offer(const DevReadReport& buffer);

  FsVolumeMedia& medium_;
  DevReadTracksParam param_;
  uint32_t track_;
  uint32_t end_;
  uint32_t sectorSize_;
  bool byAddress_ = false;
  Window window_ = nullptr;
  bool callersTurn_ = false;  // the caller's own
  bool readerHeld_ = false;   // waiting for the next Fetch to go on; the caller's own

  const DevReadReport* offered_ = nullptr;  // null once the reader has ended
  ResultCode readerResult_ = ResultCode::Ok;
  uint32_t wanted_;
  std::atomic<bool> stop_ = false;
  CsEvent bufferReady_;
  CsEvent bufferConsumed_;
  CsThread thread_;
};

}  // namespace ko
