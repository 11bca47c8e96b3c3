// Reads a file's consecutive pieces ahead on three threads of its own, so that the caller works on one piece while the
// next are read, and where asked finds the start codes in each while its bytes are at hand. A piece that no thread has
// begun when it is asked for is read on the caller's thread, as is each where no thread can be started or the file is
// a single piece.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/numbers.h"
#include "formats/mpeg/start_code.h"
#include "formats/source_file.h"
#include "platform/sync.h"

namespace ko::mpeg {

class StreamReadAhead {
 public:
  static constexpr size_t kPieceSize = size_t{512} * kKiB;
  // What the caller may carry over from one piece into the next.
  static constexpr size_t kMaxKept = size_t{64} * kKiB;

  // Reads `file` from `offset` on.
  StreamReadAhead(SourceFile& file, uint64_t offset);
  StreamReadAhead(const StreamReadAhead&) = delete;
  StreamReadAhead& operator=(const StreamReadAhead&) = delete;
  ~StreamReadAhead();

  // The next piece, behind a copy of `kept` (at most kMaxKept bytes, which may lie in the last piece). `bytes` last
  // until the next call; `atEnd` tells that the file has no more. FileRead, with a message, when it cannot be read.
  ResultCode Next(Bytes kept, MutableBytes& bytes, bool& atEnd);

  // Before the first piece: each is searched for start codes.
  void FindStartCodes() { findStartCodes_ = true; }
  // The whole start codes in the last piece that Next gave, by their offsets behind `kept`.
  std::span<const StartCodeAt> startCodes() const { return slots_[(taken_ - 1) % kSlots].startCodes; }

 private:
  static constexpr size_t kSlots = 5;
  static constexpr size_t kThreads = 3;
  static constexpr uint64_t kNoPiece = UINT64_MAX;

  struct Slot {
    ByteVector buffer;  // kMaxKept bytes of room, then the piece
    uint64_t piece = kNoPiece;
    size_t count = 0;
    FileError error{};
    std::vector<StartCodeAt> startCodes;
    bool outOfMemory = false;  // for the start codes
  };

  bool StartOnce();
  void Run();
  FileError Read(Slot& slot, uint64_t piece, size_t& count);
  void Publish(Slot& slot, uint64_t piece, std::unique_lock<std::mutex>& lock);
  bool MayClaim() const { return !ended_ && claimed_ + 1 < taken_ + kSlots; }

  SourceFile& file_;
  const uint64_t offset_;
  bool findStartCodes_ = false;
  std::array<Slot, kSlots> slots_;  // piece n lies in slot n % kSlots

  std::mutex mutex_;
  std::condition_variable read_;   // a piece is ready
  std::condition_variable freed_;  // a slot is free, or the threads are to stop
  uint64_t taken_ = 0;             // by the caller, who still uses the last
  uint64_t claimed_ = 0;           // pieces that a thread has begun to read
  bool ended_ = false;             // a piece came back short or failed
  bool stopping_ = false;

  bool started_ = false;
  bool alone_ = false;
  std::array<CsThread, kThreads> threads_;
};

}  // namespace ko::mpeg
