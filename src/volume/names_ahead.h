// The names of a large folder's entries and the identifiers that the file sets give them, made on threads of their
// own while the entries before them are added. What they make depends on the rules alone, not on the tree.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "volume/vol_fs_name.h"

namespace ko {

class NamesAhead {
 public:
  // Starts nothing for a folder of few entries, or where no thread can start.
  NamesAhead(const HostPath& path, std::span<const HostFindData> entries, const VolDirEntry& parent, FileSetMask mask);
  NamesAhead(const NamesAhead&) = delete;
  NamesAhead& operator=(const NamesAhead&) = delete;
  ~NamesAhead();

  // The name of entry `index`, as VolFsName::SetFromSource and MakeIds make it, or null where the caller has to make
  // it. Indexes come one after the other, from 0; a name is valid until the next call.
  VolFsName* Take(size_t index);

 private:
  using Count = uint32_t;

  void Run();
  // After a change that `woken` waits for. Whoever waits checks under the lock.
  void Wake(std::condition_variable& woken);

  static constexpr size_t kEntriesPerThread = 2048;
  static constexpr size_t kMostThreads = 3;
  // The entries are made in batches, each by one thread, which tells a waiting caller of each.
  static constexpr Count kBatch = 64;
  static constexpr Count kBatches = 16;  // made ahead at most
  static constexpr Count kSlots = kBatch * kBatches;
  // The caller wakes the threads whenever it has taken half the slots: each wake-up is a switch of threads, and a
  // thread that waits for room for a batch has it long before the caller needs that batch.
  static constexpr Count kWakeEvery = kSlots / 2;

  const HostPath& path_;
  std::span<const HostFindData> entries_;
  const VolDirEntry& parent_;
  FileSetMask mask_;
  std::vector<VolFsName> slots_;
  std::vector<uint8_t> ready_;  // for each slot, whether its name is ready for MakeIds
  // For each place of a batch in the slots, one more than the number of the batch last made there.
  std::array<std::atomic<Count>, kBatches> made_{};
  std::atomic<Count> nextBatch_{0};  // the first that no thread has taken on
  std::atomic<Count> taken_{0};      // the entries that the caller is done with
  std::atomic<bool> stopping_{false};
  std::mutex waiting_;
  std::condition_variable batchMade_;
  std::condition_variable roomMade_;
  std::vector<std::thread> threads_;
};

}  // namespace ko
