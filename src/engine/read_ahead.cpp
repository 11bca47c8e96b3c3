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
  std::unique_lock lock(mutex_);
  if (windowBytes_ >= kWindowBytes / 2 || window_.size() >= kWindowFiles / 2) return;
  const size_t queued = toRead_.size();
  while (cursor_ && windowBytes_ < kWindowBytes && window_.size() < kWindowFiles) {
    const FsVolumeZoneData& next = *std::exchange(cursor_, zone.GetNextData(*cursor_));
    const uint64_t size = next.GetDataSize();
    HostPath path;
    if (next.Has(ZoneDataFlags::Recorded) || size == 0 || size > kLargestFile) continue;
    lock.unlock();
    const bool hasSource = next.GetSourceFile(path) && StartOnce();
    lock.lock();
    if (!hasSource) continue;
    auto job = std::make_shared<Job>(Job{.item = &next, .path = std::move(path), .size = size, .contents = {}});
    window_.push_back(job);
    toRead_.push_back(std::move(job));
    windowBytes_ += size;
  }
  if (toRead_.size() != queued && idle_ != 0) work_.notify_all();
}

bool ReadAhead::Take(const FsVolumeZoneData& item, ByteVector& contents) {
  std::unique_lock lock(mutex_);
  while (!window_.empty() && window_.front()->item != &item && window_.front()->item->offset() <= item.offset()) {
    Drop(window_.front());
  }
  if (window_.empty() || window_.front()->item != &item) return false;
  const std::shared_ptr<Job> job = window_.front();
  waiting_ = true;
  done_.wait(lock, [&] { return job->done; });
  waiting_ = false;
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
    lock.lock();
    job->done = true;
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
