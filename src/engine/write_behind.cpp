/*
 * Writes a file behind its caller's back: the caller fills one of two pieces while a thread writes
 * the other, and blocks of zeros beyond the written part are left as holes. For a file in memory,
 * further threads may take its pages ahead of the writing. A small amount is written directly, and
 * so is everything if the thread cannot start. Errors of the thread reach the caller with a later
 * call, so only Drain tells whether all bytes arrived; it must come before the destructor, which
 * does not write a piece still being filled.
 */
#include "engine/write_behind.h"

#include <algorithm>
#include <chrono>

namespace ko {

WriteBehind::WriteBehind(File& file) : file_(file) {
  // Below written_ the file may hold old bytes, so zeros there have to be written; from it on they
  // can stay a hole.
  if (uint64_t size = 0; !Failed(file_.GetSize(size))) written_ = size;
}

WriteBehind::~WriteBehind() {
  Ignore(Wait(true));
  if (!started_) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The writing thread ends before the page takers, since it may still be waiting for them to
  // finish a round.
  thread_.Join(nullptr);
  {
    const std::lock_guard lock(takeMutex_);
    takersStopping_ = true;
  }
  takeChanged_.notify_all();
  for (CsThread& taker : takers_) taker.Join(nullptr);
}

// The start is tried once. If it fails, alone_ keeps later calls from trying again, and the
// caller's thread does all the writing.
bool WriteBehind::StartOnce() {
  if (!started_ && !alone_) {
    started_ = kHelperThreads && thread_.Start([this] { Run(); }) == CsResult::Ok;
    alone_ = !started_;
    if (started_ && file_.LiesInMemory()) StartPageTakers();
  }
  return started_;
}

FileError WriteBehind::Write(uint64_t offset, Bytes bytes) {
  end_ = std::max(end_, offset + bytes.size());
  handed_ += bytes.size();
  // The total is checked first, so that a file that stays small never starts a thread.
  if ((!started_ && handed_ <= kWrittenAtOnce) || !StartOnce()) return WritePiece(offset, bytes, false);
  while (!bytes.empty()) {
    // A piece is one unbroken stretch of the file, so a jump in the offset sends off what has been
    // gathered.
    if (filling_->length != 0 && offset != filling_->offset + filling_->length) KO_TRY(Hand());
    if (filling_->length == 0) {
      filling_->offset = offset;
      // A buffer is replaced only while its piece is empty, as its old contents are not carried
      // over.
      if (filling_->buffer.size() < nextSize_) filling_->buffer = DioBuffer(nextSize_);
    }
    const size_t taken = CopyBytes(filling_->buffer.bytes().subspan(filling_->length), bytes);
    filling_->length += taken;
    offset += taken;
    bytes = bytes.subspan(taken);
    if (filling_->length == filling_->buffer.size()) {
      nextSize_ = std::min(2 * nextSize_, kPieceSize);
      KO_TRY(Hand());
    }
  }
  return FileError::Ok;
}

FileError WriteBehind::Copy(const File& source, uint64_t sourceOffset, uint64_t offset, uint64_t count,
                            uint64_t& copied) {
  copied = 0;
  if (started_) {
    // Earlier bytes must be in the file before the copy, which runs on the caller's thread and
    // changes written_ as the writing thread does. An error found here is kept for Drain.
    KO_TRY(Hand());
    KO_TRY(Wait(false));
  }
  // Whatever fails here is left to the writes that take the copy's place.
  Ignore(file_.CopyFrom(source, sourceOffset, offset, count, copied));
  // A copy of nothing must not raise written_: Drain would then take the file to be long enough
  // already.
  if (copied != 0) written_ = std::max(written_, offset + copied);
  end_ = std::max(end_, offset + copied);
  return FileError::Ok;
}

// Gives the thread the piece that is being filled, once it has written the one before.
FileError WriteBehind::Hand() {
  if (filling_->length == 0) return FileError::Ok;
  std::unique_lock lock(mutex_);
  // A piece still pending here means that the caller is faster than the writing, which is when
  // page takers may pay off.
  behind_ = pending_ != nullptr;
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  pending_ = std::exchange(filling_, filling_ == &pieces_[0] ? &pieces_[1] : &pieces_[0]);
  lock.unlock();
  changed_.notify_all();
  lock.lock();
  // This may be the error of an earlier piece. It comes back with each call until Wait forgets it.
  return failure_;
}

FileError WriteBehind::Wait(bool forget) {
  if (!started_) return FileError::Ok;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  return forget ? std::exchange(failure_, FileError::Ok) : failure_;
}

FileError WriteBehind::Drain() {
  const FileError handed = started_ ? Hand() : FileError::Ok;
  // Done even if Hand failed, so that the thread is at rest and the error is cleared for the next
  // use.
  const FileError failure = Wait(true);
  // Whoever uses the file next may shorten it, or delete it and expect its memory back.
  if (takersStarted_ != 0) {
    StartRoundOfTakers(true);
    WaitForTakers();
  }
  KO_TRY(Failed(handed) ? handed : failure);
  // A hole at the end, too, belongs to the file.
  if (end_ > written_) {
    KO_TRY(file_.SetSize(end_));
    written_ = end_;
  }
  return FileError::Ok;
}

void WriteBehind::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
    // A pending piece is still written when stopping; the thread ends only once there is none.
    if (!pending_) return;
    Piece& piece = *pending_;
    const bool behind = behind_;
    lock.unlock();
    const FileError error = WritePiece(piece.offset, piece.buffer.bytes().first(piece.length), behind);
    lock.lock();
    // The first error is kept; pieces after it are written all the same.
    if (!Failed(failure_)) failure_ = error;
    // Emptied before pending_ is cleared, because the caller may fill this piece again as soon as
    // it is.
    piece.length = 0;
    pending_ = nullptr;
    changed_.notify_all();
  }
}

// Writes the bytes up to each block of zeros that can stay a hole, and passes over it.
FileError WriteBehind::WritePiece(uint64_t offset, Bytes bytes, bool callerWaits) {
  runs_.clear();
  size_t begin = 0;  // of the bytes still to be written
  size_t toWrite = 0;
  const auto addRun = [&](size_t end) {
    if (end > begin) runs_.push_back({offset + begin, end - begin});
    toWrite += end - begin;
  };
  for (size_t at = 0; at < bytes.size();) {
    // Blocks are aligned in the file, not in the piece: with holes of 4096 bytes, a piece at
    // offset 1000 begins with a block of 3096, which is always written.
    const size_t block = std::min<uint64_t>(bytes.size() - at, kHoleSize - (offset + at) % kHoleSize);
    if (block == kHoleSize && offset + at >= written_ && IsAllZero(bytes.subspan(at, block))) {
      addRun(at);
      begin = at + block;
    }
    at += block;
  }
  addRun(bytes.size());
  // Some bytes to write are needed for both the average below and the last run in WriteRunsTaken,
  // so kTakenFrom has to be above zero.
  const bool worthTaking = toWrite >= kTakenFrom && takingPages_.load(std::memory_order_relaxed);
  bool taking = false;
  if (worthTaking && callerWaits) {
    // Mostly the way that has been faster, and now and then the other, which may have become the faster.
    const bool takenFaster = takenPerMiB_ < alonePerMiB_;
    // An average of 0 means not measured yet. With both at 0 the piece is written alone; that
    // gives alonePerMiB_ a value, and the next piece tries the takers.
    taking = ++piecesWaitedFor_ % kOtherWayEvery == 0 ? !takenFaster : takenFaster;
  }
  const auto start = std::chrono::steady_clock::now();
  if (taking) {
    KO_TRY(WriteRunsTaken(offset, bytes));
  } else {
    for (const Extent& run : runs_) KO_TRY(WriteRun(run.offset, bytes.subspan(run.offset - offset, run.length)));
  }
  if (worthTaking) {
    const double perMiB =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() * kMiB / toWrite;
    double& average = taking ? takenPerMiB_ : alonePerMiB_;
    // Moves part of the way to the new time: with a weight of 0.25, 300,000 followed by 500,000
    // gives 350,000 nanoseconds.
    average = average == 0 ? perMiB : average + (perMiB - average) * kNewWeight;
  }
  return FileError::Ok;
}

void WriteBehind::StartPageTakers() {
  for (size_t taker = 0; taker < kPageTakers; ++taker) {
    // Stopping at the first failure leaves the takers numbered without a gap, as the division into
    // shares needs.
    if (takers_[taker].Start([this, taker] { RunPageTaker(taker); }) != CsResult::Ok) break;
    takersStarted_ = taker + 1;
  }
  takingPages_ = takersStarted_ != 0;
}

FileError WriteBehind::WriteRunsTaken(uint64_t offset, Bytes bytes) {
  // The pages can be taken only within the file.
  const uint64_t end = runs_.back().offset + runs_.back().length;
  uint64_t size = 0;
  const bool within = !Failed(file_.GetSize(size)) && (size >= end || !Failed(file_.SetSize(end)));
  if (within) StartRoundOfTakers(false);
  FileError error = FileError::Ok;
  for (const Extent& run : runs_) {
    error = WriteRun(run.offset, bytes.subspan(run.offset - offset, run.length));
    if (Failed(error)) break;
  }
  // Needed after a failed write too: the takers read runs_ without a lock, and the next piece
  // clears it.
  if (within) WaitForTakers();
  return error;
}

// Each round must be waited for before the next begins, or the count of busy takers would be
// wrong.
void WriteBehind::StartRoundOfTakers(bool lettingGo) {
  {
    const std::lock_guard lock(takeMutex_);
    ++takeRound_;
    takersBusy_ = takersStarted_;
    lettingGo_ = lettingGo;
  }
  takeChanged_.notify_all();
}

void WriteBehind::WaitForTakers() {
  std::unique_lock lock(takeMutex_);
  takeChanged_.wait(lock, [this] { return takersBusy_ == 0; });
}

// Taker `taker` takes the pages of share `taker + 1` of the bytes to write, counted over the runs, where the share of
// the thread that writes them comes first.
void WriteBehind::RunPageTaker(size_t taker) {
  uint32_t seen = 0;
  FilePageTaker pages(file_);
  std::unique_lock lock(takeMutex_);
  for (;;) {
    takeChanged_.wait(lock, [&] { return takeRound_ != seen || takersStopping_; });
    if (takersStopping_) return;
    seen = takeRound_;
    const size_t shares = takersStarted_ + 1;
    if (lettingGo_) {
      // Every taker has its own FilePageTaker, so each must let go of its pages itself.
      pages.LetGo();
      if (--takersBusy_ == 0) takeChanged_.notify_all();
      continue;
    }
    lock.unlock();
    uint64_t total = 0;
    for (const Extent& run : runs_) total += run.length;
    // With 3 takers and 8 bytes in runs of 3 at offset 0 and 5 at offset 10, taker 0 has bytes 2
    // to 4 of the count: one at offset 2 and one at offset 10.
    const uint64_t shareBegin = total * (taker + 1) / shares;
    const uint64_t shareEnd = total * (taker + 2) / shares;
    uint64_t counted = 0;  // bytes of the runs before this one
    bool taken = true;
    for (const Extent& run : runs_) {
      const uint64_t from = std::max(shareBegin, counted);
      const uint64_t to = std::min(shareEnd, counted + run.length);
      if (from < to) taken &= pages.Take(run.offset + (from - counted), to - from);
      counted += run.length;
    }
    // One failure ends the taking for later pieces; the current one is written in any case.
    if (!taken) takingPages_.store(false, std::memory_order_relaxed);
    lock.lock();
    if (--takersBusy_ == 0) takeChanged_.notify_all();
  }
}

FileError WriteBehind::WriteRun(uint64_t offset, Bytes bytes) {
  if (bytes.empty()) return FileError::Ok;
  KO_TRY(file_.WriteAt(offset, bytes));
  // Raised only after the write has succeeded, so that a failed one does not count as part of the
  // file.
  written_ = std::max(written_, offset + bytes.size());
  return FileError::Ok;
}

}  // namespace ko
