#include "volume/listing_ahead.h"

#include <algorithm>
#include <new>

namespace ko {

ListingAhead::~ListingAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (CsThread& thread : threads_) thread.Join(nullptr);
}

bool ListingAhead::StartOnce() {
  if (!started_ && !alone_) {
    for (CsThread& thread : threads_) started_ |= kHelperThreads && thread.Start([this] { Run(); }) == CsResult::Ok;
    alone_ = !started_;
  }
  return started_;
}

// A thread that finds the window full sleeps until it is half empty again, so that the caller seldom wakes one.
FileError ListingAhead::List(const HostPath& folder, std::vector<HostFindData>& entries) {
  std::unique_lock lock(mutex_);
  const bool wasHalfFull = IsHalfFull();
  std::shared_ptr<Job> job;
  if (const auto found = std::ranges::find(order_, folder, &Job::path); found != order_.end()) {
    job = *found;
    std::for_each(order_.begin(), found, [this](const std::shared_ptr<Job>& passed) { Forget(*passed); });
    order_.erase(order_.begin(), found + 1);
    if (job->state == State::Listing) {
      waiting_ = true;
      done_.wait(lock, [&] { return job->state != State::Listing; });
      waiting_ = false;
    }
    Forget(*job);
  }
  const bool wake = wasHalfFull && !IsHalfFull();
  lock.unlock();
  if (wake) work_.notify_all();
  if (job && job->state == State::Listed && !job->outOfMemory) {
    entries = std::move(job->entries);
    return job->error;
  }
  return DosDirList(folder, entries);
}

void ListingAhead::Forget(Job& job) {
  job.forgotten = true;
  if (job.state != State::Listed || job.outOfMemory) return;
  --listed_;
  listedEntries_ -= job.entries.size();
}

// Listing ahead only saves time: without memory for it, the caller lists each folder itself when it comes to it.
void ListingAhead::Queue(const HostPath& folder, const std::vector<HostFindData>& entries) {
  try {
    std::vector<std::shared_ptr<Job>> subfolders;
    for (const HostFindData& entry : entries) {
      if (!entry.IsDirectory() || Failed(entry.error) || entry.name.empty() || entry.name == "." ||
          entry.name == "..") {
        continue;
      }
      if (HostPath path = folder.Join(entry.name); path.Fits()) {
        subfolders.push_back(std::make_shared<Job>(std::move(path)));
      }
    }
    if (subfolders.empty() || !StartOnce()) return;
    const std::lock_guard lock(mutex_);
    order_.insert(order_.begin(), subfolders.begin(), subfolders.end());
    toList_.insert(toList_.begin(), subfolders.begin(), subfolders.end());
  } catch (const std::bad_alloc&) {
    return;
  }
  work_.notify_all();
}

// A thread takes the first folder that nobody has begun, while the window has room. It allocates nothing outside the
// listing, whose want of memory it leaves to the caller: an exception would end the process.
void ListingAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || (!toList_.empty() && HasRoom()); });
    if (stopping_) return;
    const std::shared_ptr<Job> job = std::move(toList_.front());
    toList_.pop_front();
    if (job->forgotten) continue;
    job->state = State::Listing;
    ++listing_;
    lock.unlock();
    std::vector<HostFindData> entries;
    FileError error{};
    bool outOfMemory = false;
    try {
      error = DosDirList(job->path, entries);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
    lock.lock();
    --listing_;
    job->state = State::Listed;
    job->outOfMemory = outOfMemory;
    if (!job->forgotten && !outOfMemory) {
      ++listed_;
      listedEntries_ += entries.size();
      job->error = error;
      job->entries = std::move(entries);
    }
    if (waiting_) done_.notify_one();
    if (job->forgotten && !entries.empty()) {
      // A listing that nobody wants goes without the mutex held.
      lock.unlock();
      entries = {};
      lock.lock();
    }
  }
}

}  // namespace ko
