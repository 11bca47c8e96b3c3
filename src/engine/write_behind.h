// Writes a file on a thread of its own, in large pieces, while the caller makes the next bytes. What the caller hands
// over is copied, so that its buffer is free again at once; a failure comes back from a later call, at the latest from
// Drain, which a writer must call before it calls the file complete. Zeros where the file holds nothing yet are not
// written but left as holes, which read as zeros and, where the file system allows, take no room. Where the file lies
// in memory, a few more threads take the memory for each piece while the thread writes it.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/bytes.h"
#include "base/numbers.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "runtime/object_memory.h"

namespace ko {

class WriteBehind {
 public:
  explicit WriteBehind(File& file);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Waits for the thread, and forgets a failure.
  ~WriteBehind();

  // The bytes that belong at `offset`. Writes at once the first few MiB, for which a thread and the copies into its
  // pieces would cost more than they save, and all where no thread can be had.
  FileError Write(uint64_t offset, Bytes bytes);
  // Has the system copy `count` bytes of `source` from `sourceOffset` to `offset`, once everything handed over before
  // is in the file. `copied` is less than `count` where it could not: those bytes are still to be written. A failure
  // is one of an earlier write.
  FileError Copy(const File& source, uint64_t sourceOffset, uint64_t offset, uint64_t count, uint64_t& copied);
  // Waits until every byte handed over is in the file, which then reaches to the end of the last, and answers the
  // first failure since the last drain.
  FileError Drain();

 private:
  // The first pieces are small, so that a small file takes little memory, and each is twice the one before up to the
  // largest, which a large file then fills. Larger pieces would save the thread little waking, where a volume of a
  // million files needs the memory more.
  static constexpr size_t kFirstPieceSize = 64 * kKiB;
  static constexpr size_t kPieceSize = 1 * kMiB;
  // Zeros are left out in whole blocks of this size, aligned in the file, so that a few stray ones cost no write.
  static constexpr size_t kHoleSize = 64 * kKiB;
  // So many bytes are written at once before the thread takes over.
  static constexpr uint64_t kWrittenAtOnce = 4 * kMiB;
  // A file in memory takes a page of memory for every page written first; a write takes them one by one while it holds
  // the file's lock. These threads take the pages of the later shares of each piece while the thread that writes it
  // begins with the first. That is faster where pages come slowly, as where memory must be cleared first or a virtual
  // machine's host must first give it back; where they come quickly, the takers and the thread only get in each
  // other's way. So while the caller waits for the thread, the thread writes its pieces in the way that has been the
  // faster of late, and every so often in the other. Pieces with fewer bytes to write are left to the thread.
  static constexpr size_t kPageTakers = 3;
  static constexpr size_t kTakenFrom = 256 * kKiB;
  static constexpr uint32_t kOtherWayEvery = 16;
  static constexpr double kNewWeight = 1.0 / 8;  // of a piece's time in the average of its way

  struct Extent {
    uint64_t offset = 0;
    size_t length = 0;
  };

  struct Piece {
    DioBuffer buffer;
    uint64_t offset = 0;
    size_t length = 0;
  };

  bool StartOnce();
  void Run();
  FileError Hand();
  // Until the thread has written what it was handed.
  FileError Wait(bool forget);
  // With the page takers, where it is worth it, when `callerWaits` for the thread.
  FileError WritePiece(uint64_t offset, Bytes bytes, bool callerWaits);
  FileError WriteRun(uint64_t offset, Bytes bytes);
  void StartPageTakers();
  void RunPageTaker(size_t taker);
  // Has the takers take the pages of the runs while the caller writes them, and waits for them.
  FileError WriteRunsTaken(uint64_t offset, Bytes bytes);
  // Each taker takes the pages of its share of the runs, or lets go of the file.
  void StartRoundOfTakers(bool lettingGo);
  void WaitForTakers();

  File& file_;
  // Beyond this the file holds nothing yet; the most when its size is not known. Whoever writes the file uses it: the
  // thread while it has a piece, else the caller.
  uint64_t written_ = UINT64_MAX;
  uint64_t end_ = 0;     // of the bytes handed over
  uint64_t handed_ = 0;  // in all
  Piece pieces_[2];
  Piece* filling_ = &pieces_[0];
  size_t nextSize_ = kFirstPieceSize;  // of the piece that is filled next
  std::mutex mutex_;
  std::condition_variable changed_;
  Piece* pending_ = nullptr;  // with the thread; guarded by the mutex, as are the three below
  bool behind_ = false;       // the caller found the thread busy with the piece before
  bool stopping_ = false;
  FileError failure_ = FileError::Ok;
  bool started_ = false;
  bool alone_ = false;  // no thread could be started
  CsThread thread_;

  // The thread's runs of bytes to write in the piece, but for the holes.
  std::vector<Extent> runs_;
  std::atomic<bool> takingPages_ = false;  // until the system could not take some
  // Nanoseconds for a MiB, of the thread alone and with the takers; zero until measured.
  double alonePerMiB_ = 0;
  double takenPerMiB_ = 0;
  uint32_t piecesWaitedFor_ = 0;
  std::mutex takeMutex_;
  std::condition_variable takeChanged_;
  uint32_t takeRound_ = 0;  // guarded by takeMutex_, as are the three below
  size_t takersBusy_ = 0;
  bool lettingGo_ = false;  // of the file: the round takes no pages
  bool takersStopping_ = false;
  size_t takersStarted_ = 0;
  std::array<CsThread, kPageTakers> takers_;
};

}  // namespace ko
