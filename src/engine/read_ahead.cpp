#include "engine/read_ahead.h"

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
    for (CsThread& thread : threads_) started_ |= thread.Start([this] { Run(); }) == CsResult::Ok;
    alone_ = !started_;
  }
  return started_;
}

void ReadAhead::Before(const FsVolumeZone& zone, const FsVolumeZoneData& item) {
  if (!looked_ || (cursor_ && cursor_->offset() < item.offset())) cursor_ = &item;
  looked_ = true;
  if (windowBytes_ >= kWindowBytes / 2 || window_.size() >= kWindowFiles / 2) return;
  const size_t queued = window_.size();
  while (cursor_ && windowBytes_ < kWindowBytes && window_.size() < kWindowFiles) {
    const FsVolumeZoneData& next = *std::exchange(cursor_, zone.GetNextData(*cursor_));
    const uint64_t size = next.GetDataSize();
    HostPath path;
    if (next.Has(ZoneDataFlags::Recorded) || size == 0 || size > kLargestFile) continue;
    if (!next.GetSourceFile(path) || !StartOnce()) continue;
    window_.push_back(std::make_shared<Job>(&next, std::move(path), size));
    windowBytes_ += size;
  }
  if (window_.size() == queued) return;
  const std::lock_guard lock(mutex_);
  toRead_.insert(toRead_.end(), window_.begin() + static_cast<ptrdiff_t>(queued), window_.end());
  if (idle_ != 0) work_.notify_all();
}

bool ReadAhead::Take(const FsVolumeZoneData& item, ByteVector& contents) {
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
  window_.pop_front();
}

void ReadAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    work_.wait(lock, [this] { return stopping_ || !toRead_.empty(); });
    --idle_;
    if (stopping_) return;
    const std::shared_ptr<Job> job = std::move(toRead_.front());
    toRead_.pop_front();
    if (job->dropped) continue;
    lock.unlock();
    Read(*job);
    // The caller looks at the job a last time under the mutex before it waits: it sees the job done, or this thread
    // sees it waiting.
    job->done = true;
    lock.lock();
    if (waiting_) done_.notify_one();
  }
}

// One byte more than expected shows whether the file has grown.
void ReadAhead::Read(Job& job) {
  File file;
  if (Failed(file.Open(job.path))) return;
  job.contents.resize(job.size + 1);
  size_t count = 0;
  job.whole = !Failed(file.ReadAtLeast(0, job.contents, job.contents.size(), count)) && count == job.size;
  job.contents.resize(count);
  Ignore(file.Close());
}

}  // namespace ko
