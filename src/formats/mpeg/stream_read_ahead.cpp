#include "formats/mpeg/stream_read_ahead.h"

#include <new>

#include "platform/memory_poison.h"
#include "runtime/report.h"

namespace ko::mpeg {

StreamReadAhead::StreamReadAhead(SourceFile& file, uint64_t offset) : file_(file), offset_(offset) {
  for (Slot& slot : slots_) slot.buffer.resize(kMaxKept + kPieceSize);
}

StreamReadAhead::~StreamReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  freed_.notify_all();
  for (CsThread& thread : threads_) thread.Join(nullptr);
}

// A file of one piece is worth no thread.
bool StreamReadAhead::StartOnce() {
  if (!started_ && !alone_) {
    alone_ = !kHelperThreads || file_.size() <= offset_ || file_.size() - offset_ <= kPieceSize;
    for (CsThread& thread : threads_) {
      if (!alone_) started_ |= thread.Start([this] { Run(); }) == CsResult::Ok;
    }
    alone_ = !started_;
  }
  return started_;
}

ResultCode StreamReadAhead::Next(Bytes kept, MutableBytes& bytes, bool& atEnd) {
  if (kept.size() > kMaxKept) return ReportInternalError("Illegal request in StreamReadAhead::Next()");
  Slot& slot = slots_[taken_ % kSlots];
  if (StartOnce()) {
    std::unique_lock lock(mutex_);
    // A piece that no thread has begun is read here: on a busy machine the threads may be slow to run.
    if (claimed_ == taken_) {
      ++claimed_;
      lock.unlock();
      Publish(slot, taken_, lock);
    } else {
      read_.wait(lock, [&] { return slot.piece == taken_; });
    }
  } else {
    slot.error = Read(slot, taken_, slot.count);
    slot.piece = taken_;
  }
  // Only the caller's thread may throw.
  if (slot.outOfMemory) throw std::bad_alloc();
  if (Failed(slot.error)) return ReportUnreadableSource(file_.path());

  const MutableBytes whole = MutableBytes(slot.buffer).subspan(kMaxKept - kept.size(), kept.size() + slot.count);
  MarkFilled(whole);
  CopyBytes(whole, kept);
  PoisonUnfilled(Bytes(slot.buffer).first(kMaxKept - kept.size()));
  bytes = whole;
  atEnd = slot.count < kPieceSize;
  {
    // The slot of the piece before is free now that `kept` has been copied.
    const std::lock_guard lock(mutex_);
    ++taken_;
  }
  if (started_) freed_.notify_all();
  return ResultCode::Ok;
}

void StreamReadAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    freed_.wait(lock, [this] { return stopping_ || MayClaim(); });
    if (stopping_) return;
    const uint64_t piece = claimed_++;
    lock.unlock();
    Publish(slots_[piece % kSlots], piece, lock);
    read_.notify_one();
  }
}

// Reads a piece that has been claimed, and returns with the lock held.
void StreamReadAhead::Publish(Slot& slot, uint64_t piece, std::unique_lock<std::mutex>& lock) {
  size_t count = 0;
  const FileError error = Read(slot, piece, count);
  lock.lock();
  slot.count = count;
  slot.error = error;
  slot.piece = piece;
  ended_ = ended_ || Failed(error) || count < kPieceSize;
}

FileError StreamReadAhead::Read(Slot& slot, uint64_t piece, size_t& count) {
  const MutableBytes room = MutableBytes(slot.buffer).subspan(kMaxKept);
  MarkFilled(room);
  const FileError error = file_.ReadQuietly(offset_ + piece * kPieceSize, room, count);
  PoisonUnfilled(Bytes(room).subspan(Failed(error) ? 0 : count));
  slot.outOfMemory = false;
  try {
    if (findStartCodes_ && !Failed(error)) mpeg::FindStartCodes(room.first(count), slot.startCodes);
  } catch (const std::bad_alloc&) {
    slot.outOfMemory = true;
  }
  return error;
}

}  // namespace ko::mpeg
