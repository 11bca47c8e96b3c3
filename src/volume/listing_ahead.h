// Lists the host folders of a tree ahead on a few threads, in the order in which adding the tree takes them: the
// subfolders of the folder just taken come first, before the folders still waiting from the levels above. Each
// listing is the one that DosDirList gives, its failure included; only the moment at which it was made differs. A
// folder that is asked for before a thread has begun it, or that a thread could not list for want of memory, is
// listed by the caller, and where no thread can start the caller lists them all, as it would without.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/file.h"
#include "platform/host_path.h"
#include "platform/sync.h"

namespace ko {

class ListingAhead {
 public:
  ListingAhead() = default;
  ListingAhead(const ListingAhead&) = delete;
  ListingAhead& operator=(const ListingAhead&) = delete;
  // Waits for the listings under way and forgets the rest.
  ~ListingAhead();

  // The entries of `folder`, as DosDirList gives them. A folder that was queued is taken from there, and the folders
  // queued before it are forgotten: the tree is added in order, so nobody asks for them any more.
  FileError List(const HostPath& folder, std::vector<HostFindData>& entries);
  // Has the subfolders among the entries of `folder` listed next, in their order: those that the adding will enter.
  void Queue(const HostPath& folder, const std::vector<HostFindData>& entries);

 private:
  static constexpr uint32_t kThreads = 3;
  // The listings made and not yet taken, at most: enough for the threads to stay ahead of the adding. Their memory
  // comes from the threads, whose heaps keep it once it is given back.
  static constexpr size_t kWindowFolders = 256;
  static constexpr size_t kWindowEntries = 4 * 1024;

  enum class State { Waiting, Listing, Listed };
  struct Job {
    explicit Job(HostPath path) : path(std::move(path)) {}

    HostPath path;
    State state = State::Waiting;  // guarded by the mutex, as are the others
    bool forgotten = false;        // taken or passed over: a thread that has not begun it leaves it
    bool outOfMemory = false;      // the thread could not list it: the caller does
    FileError error{};
    std::vector<HostFindData> entries;
  };

  bool StartOnce();
  void Run();
  bool HasRoom() const { return listed_ + listing_ < kWindowFolders && listedEntries_ < kWindowEntries; }
  bool IsHalfFull() const { return listed_ + listing_ >= kWindowFolders / 2 || listedEntries_ >= kWindowEntries / 2; }
  // Takes the job out of the window. Under the mutex.
  void Forget(Job& job);

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  // Every job not yet taken or forgotten, in the order of the adding; toList_ has those that no thread has begun.
  std::deque<std::shared_ptr<Job>> order_;
  std::deque<std::shared_ptr<Job>> toList_;
  size_t listed_ = 0;
  size_t listedEntries_ = 0;
  size_t listing_ = 0;
  bool waiting_ = false;  // the caller waits for a listing
  bool stopping_ = false;

  // Only the caller's thread uses these.
  bool started_ = false;
  bool alone_ = false;  // no thread could be started
  CsThread threads_[kThreads];
};

}  // namespace ko
