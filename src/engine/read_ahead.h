// Reads the small source files of the items ahead on several threads, in the order of the zone, while the items
// before them are sent. An item takes its file's contents from here when they were read whole at the size that the
// item expects; anything else, a failure included, leaves the item to read the file itself, as it would without.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "base/bytes.h"
#include "base/numbers.h"
#include "platform/host_path.h"
#include "platform/sync.h"

namespace ko {

class FsVolumeZone;
class FsVolumeZoneData;

class ReadAhead {
 public:
  ReadAhead() = default;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead();

  // `item` is about to be sent: has the files of the items from it on read, as far as the window reaches.
  void Before(const FsVolumeZone& zone, const FsVolumeZoneData& item);
  // The whole contents of a file, read ahead.
  struct Contents {
    std::unique_ptr<uint8_t[]> memory;
    size_t size = 0;

    Bytes bytes() const { return {memory.get(), size}; }
  };

  // True, with the whole contents of the item's source, when they have been read ahead. Forgets the items before it.
  bool Take(const FsVolumeZoneData& item, Contents& contents);

 private:
  static constexpr uint32_t kThreads = 4;
  static constexpr uint64_t kLargestFile = kMiB;  // larger ones are worth no thread
  static constexpr uint64_t kWindowBytes = 16 * kMiB;
  static constexpr size_t kWindowFiles = 512;
  // A file of at most this size counts for a share of one: thousands of them take less memory than a few larger files,
  // and read from the moment the zone begins, they cover the directories and file entries in front of them.
  static constexpr uint64_t kTinyFile = 2 * kKiB;
  static constexpr size_t kSharesPerFile = 32;

  // Its memory comes from the caller's thread, which frees it again: memory that one thread takes and another gives
  // back costs a lock each way. A file is read into it with one byte more, which shows whether it has grown.
  struct Job {
    Job(const FsVolumeZoneData* item, HostPath path, uint64_t size)
        : item(item),
          path(std::move(path)),
          size(size),
          contents{std::make_unique_for_overwrite<uint8_t[]>(size + 1)} {}

    const FsVolumeZoneData* item;
    HostPath path;
    uint64_t size;
    Contents contents;
    std::atomic<bool> done = false;  // contents and whole are set
    bool whole = false;
    std::atomic<bool> dropped = false;
  };

  bool StartOnce();
  void Run();
  static void Read(Job& job);
  static size_t SharesOf(uint64_t size) { return size <= kTinyFile ? 1 : kSharesPerFile; }
  bool IsHalfFull() const {
    return windowBytes_ >= kWindowBytes / 2 || windowShares_ >= kWindowFiles * kSharesPerFile / 2;
  }
  void Drop(const std::shared_ptr<Job>& job);

  // Every wake-up is a switch of threads, which costs about as much as reading a small file: the window is filled up
  // when it is half empty, and only a waiting caller hears of a finished job. The caller takes the mutex only to
  // hand over jobs and to wait for one.
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<std::shared_ptr<Job>> toRead_;
  uint32_t idle_ = 0;
  std::atomic<bool> waiting_ = false;
  bool stopping_ = false;

  // Only the caller's thread uses these.
  std::deque<std::shared_ptr<Job>> window_;  // in the order of the zone
  uint64_t windowBytes_ = 0;
  size_t windowShares_ = 0;                   // kSharesPerFile for each file, one for each tiny one
  const FsVolumeZoneData* cursor_ = nullptr;  // the next item to look at
  bool looked_ = false;                       // cursor_ has been set: null is the end
  bool started_ = false;
  bool alone_ = false;  // no thread could be started
  CsThread threads_[kThreads];
};

}  // namespace ko
