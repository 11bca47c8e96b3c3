#include "engine/write_behind.h"

#include <algorithm>

namespace ko {

WriteBehind::~WriteBehind() {
  Ignore(Drain());
  if (!started_) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.Join(nullptr);
}

bool WriteBehind::StartOnce() {
  if (!started_ && !alone_) {
    started_ = thread_.Start([this] { Run(); }) == CsResult::Ok;
    alone_ = !started_;
  }
  return started_;
}

FileError WriteBehind::Write(uint64_t offset, Bytes bytes) {
  if (!StartOnce()) return file_.WriteAt(offset, bytes);
  while (!bytes.empty()) {
    if (filling_->length != 0 && offset != filling_->offset + filling_->length) KO_TRY(Hand());
    if (filling_->length == 0) {
      filling_->offset = offset;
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

// Gives the thread the piece that is being filled, once it has written the one before.
FileError WriteBehind::Hand() {
  if (filling_->length == 0) return FileError::Ok;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  pending_ = std::exchange(filling_, filling_ == &pieces_[0] ? &pieces_[1] : &pieces_[0]);
  lock.unlock();
  changed_.notify_all();
  lock.lock();
  return failure_;
}

FileError WriteBehind::Drain() {
  if (!started_) return FileError::Ok;
  const FileError handed = Hand();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  const FileError failure = std::exchange(failure_, FileError::Ok);
  return Failed(handed) ? handed : failure;
}

void WriteBehind::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
    if (!pending_) return;
    Piece& piece = *pending_;
    lock.unlock();
    const FileError error = file_.WriteAt(piece.offset, piece.buffer.bytes().first(piece.length));
    lock.lock();
    if (!Failed(failure_)) failure_ = error;
    piece.length = 0;
    pending_ = nullptr;
    changed_.notify_all();
  }
}

}  // namespace ko
