// Writes a file on a thread of its own, in large pieces, while the caller makes the next bytes. What the caller hands
// over is copied, so that its buffer is free again at once; a failure comes back from a later call, at the latest from
// Drain, which a writer must call before it calls the file complete.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/bytes.h"
#include "base/numbers.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "runtime/object_memory.h"

namespace ko {

class WriteBehind {
 public:
  explicit WriteBehind(File& file) : file_(file) {}
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Drains, and forgets a failure.
  ~WriteBehind();

  // The bytes that belong at `offset`. Writes at once where no thread can be had.
  FileError Write(uint64_t offset, Bytes bytes);
  // Waits until every byte handed over is in the file, and answers the first failure since the last drain.
  FileError Drain();

 private:
  // The first pieces are small, so that a small file takes little memory, and each is twice the one before up to the
  // largest, which a large file then fills.
  static constexpr size_t kFirstPieceSize = 64 * kKiB;
  static constexpr size_t kPieceSize = 4 * kMiB;

  struct Piece {
    DioBuffer buffer;
    uint64_t offset = 0;
    size_t length = 0;
  };

  bool StartOnce();
  void Run();
  FileError Hand();

  File& file_;
  Piece pieces_[2];
  Piece* filling_ = &pieces_[0];
  size_t nextSize_ = kFirstPieceSize;  // of the piece that is filled next
  std::mutex mutex_;
  std::condition_variable changed_;
  Piece* pending_ = nullptr;  // with the thread; guarded by the mutex, as are the two below
  bool stopping_ = false;
  FileError failure_ = FileError::Ok;
  bool started_ = false;
  bool alone_ = false;  // no thread could be started
  CsThread thread_;
};

}  // namespace ko
