#include "volume/names_ahead.h"

#include <algorithm>
#include <limits>
#include <new>
#include <system_error>

#include "platform/sync.h"
#include "volume/vol_dir_entry.h"

namespace ko {

NamesAhead::NamesAhead(const HostPath& path, std::span<const HostFindData> entries, const VolDirEntry& parent,
                       FileSetMask mask)
    : path_(path), entries_(entries), parent_(parent), mask_(mask) {
  const size_t wanted = std::min(kMostThreads, entries.size() / kEntriesPerThread);
  if (!kHelperThreads || wanted == 0 || entries.size() > std::numeric_limits<Count>::max() - kSlots) return;
  slots_.resize(kSlots);
  ready_.resize(kSlots);
  // Room for all first: a thread still running when the vector is destroyed would end the process.
  threads_.reserve(wanted);
  while (threads_.size() < wanted) {
    try {
      threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

NamesAhead::~NamesAhead() {
  stopping_.store(true);
  Wake(roomMade_);
  for (std::thread& thread : threads_) thread.join();
}

void NamesAhead::Wake(std::condition_variable& woken) {
  { const std::lock_guard lock(waiting_); }
  woken.notify_all();
}

VolFsName* NamesAhead::Take(size_t index) {
  if (threads_.empty()) return nullptr;
  const auto count = static_cast<Count>(index);
  taken_.store(count, std::memory_order_release);
  if (count % kWakeEvery == 0) Wake(roomMade_);
  const Count batch = count / kBatch;
  const std::atomic<Count>& made = made_[batch % kBatches];
  if (made.load(std::memory_order_acquire) != batch + 1) {
    std::unique_lock lock(waiting_);
    batchMade_.wait(lock, [&] { return made.load(std::memory_order_acquire) == batch + 1; });
  }
  const size_t slot = index % kSlots;
  return ready_[slot] ? &slots_[slot] : nullptr;
}

// A batch goes into the slots of the batch that came kBatches before it, once the caller is done with that one. The
// dot entries are left to the caller, which skips them.
void NamesAhead::Run() {
  const auto count = static_cast<Count>(entries_.size());
  for (Count batch; (batch = nextBatch_.fetch_add(1, std::memory_order_relaxed)) * kBatch < count;) {
    const Count first = batch * kBatch;
    const Count end = std::min(first + kBatch, count);
    // A short last batch too waits for the whole of the one before it in its place.
    if (const auto roomy =
            [&] { return stopping_.load() || first + kBatch <= taken_.load(std::memory_order_acquire) + kSlots; };
        !roomy()) {
      std::unique_lock lock(waiting_);
      roomMade_.wait(lock, roomy);
    }
    if (stopping_.load()) return;
    for (Count index = first; index < end; ++index) {
      const HostFindData& entry = entries_[index];
      const size_t slot = index % kSlots;
      const bool named = !entry.name.empty() && entry.name != "." && entry.name != "..";
      const EntryKind kind = entry.IsDirectory() ? EntryKind::Directory : EntryKind::File;
      try {
        ready_[slot] = named && slots_[slot].PrepareFromSource(path_, entry, parent_, mask_, kind);
      } catch (const std::bad_alloc&) {
        ready_[slot] = false;  // the caller tries once more, and answers for it
      }
    }
    made_[batch % kBatches].store(batch + 1, std::memory_order_release);
    Wake(batchMade_);
  }
}

}  // namespace ko
