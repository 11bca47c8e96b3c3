#include "engine/read_ahead.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>

#include "engine/zone.h"
#include "platform/file.h"

namespace ko {

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (CsThread& thread : threads_) thread.Join(nullptr);
}

bool ReadAhead::StartOnce() {
  if (!started_ && !alone_) {
    for (CsThread& thread : threads_) started_ |= kHelperThreads && thread.Start([this] { Run(); }) == CsResult::Ok;
    alone_ = !started_;
  }
  return started_;
}

void ReadAhead::Before(const FsVolumeZone& zone, const FsVolumeZoneData& item) {
  if (!looked_ || (cursor_ && cursor_->offset() < item.offset())) cursor_ = &item;
  looked_ = true;
  if (IsHalfFull()) return;
  const size_t queued = window_.size();
  while (cursor_ && windowBytes_ < kWindowBytes && windowShares_ < kWindowFiles * kSharesPerFile) {
    const FsVolumeZoneData& next = *std::exchange(cursor_, zone.GetNextData(*cursor_));
    // Empty items, of which a zone may hold hundreds, are passed over before their user bytes are counted.
    if (next.size() == 0 || next.Has(ZoneDataFlags::Recorded)) continue;
    const uint64_t size = next.GetDataSize();
    HostPath path;
    if (size == 0 || size > kLargestFile) continue;
    if (!next.GetSourceFile(path) || !StartOnce()) continue;
    try {
      window_.push_back(std::make_shared<Job>(&next, std::move(path), size));
    } catch (const std::bad_alloc&) {
      break;  // the items read their files themselves
    }
    windowBytes_ += size;
    windowShares_ += SharesOf(size);
  }
  if (window_.size() == queued) return;
  const std::lock_guard lock(mutex_);
  toRead_.insert(toRead_.end(), window_.begin() + static_cast<ptrdiff_t>(queued), window_.end());
  if (idle_ != 0) work_.notify_all();
}

bool ReadAhead::Take(const FsVolumeZoneData& item, Contents& contents) {
  while (!window_.empty() && window_.front()->item != &item && window_.front()->item->offset() <= item.offset()) {
    Drop(window_.front());
  }
  if (window_.empty() || window_.front()->item != &item) return false;
  const std::shared_ptr<Job> job = window_.front();
  if (!job->done) {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    done_.wait(lock, [&] { return job->done.load(); });
    waiting_ = false;
  }
  Drop(job);
  if (!job->whole) return false;
  contents = std::move(job->contents);
  return true;
}

void ReadAhead::Drop(const std::shared_ptr<Job>& job) {
  job->dropped = true;
  windowBytes_ -= job->size;
  windowShares_ -= SharesOf(job->size);
  window_.pop_front();
}

// Each thread takes a few jobs at a time, an even share of those waiting, so that the mutex is seldom contended. It
// allocates nothing itself: an exception would end the process.
void ReadAhead::Run() {
  constexpr size_t kMostJobsAtOnce = 8;
  std::array<std::shared_ptr<Job>, kMostJobsAtOnce> taken;
  // Four threads that open and close files one after the other would otherwise wait on each other.
  UseOwnFileTable();
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    work_.wait(lock, [this] { return stopping_ || !toRead_.empty(); });
    --idle_;
    if (stopping_) return;
    const size_t count = std::clamp<size_t>(toRead_.size() / kThreads, 1, kMostJobsAtOnce);
    std::move(toRead_.begin(), toRead_.begin() + static_cast<ptrdiff_t>(count), taken.begin());
    toRead_.erase(toRead_.begin(), toRead_.begin() + static_cast<ptrdiff_t>(count));
    lock.unlock();
    for (std::shared_ptr<Job>& job : std::span(taken).first(count)) {
      if (!job->dropped) Read(*job);
      // The caller marks itself waiting before it looks at the job a last time, under the mutex: either it sees the
      // job done, or this thread sees it waiting and wakes it.
      job->done = true;
      if (waiting_) {
        const std::lock_guard wake(mutex_);
        done_.notify_one();
      }
      job.reset();
    }
    lock.lock();
  }
}

// A file that was written to while it was read is left to its item, which reads it again and reports what it finds.
void ReadAhead::Read(Job& job) {
  File file;
  FileVersion opened;
  if (Failed(file.Open(job.path, opened))) return;
  const MutableBytes buffer(job.contents.memory.get(), job.size + 1);
  size_t count = 0;
  FileVersion read;
  job.whole = !Failed(file.ReadAtLeast(0, buffer, buffer.size(), count)) && count == job.size &&
              !Failed(file.GetVersion(read)) && read == opened;
  job.contents.size = count;
  Ignore(file.Close());
}

}  // namespace ko
