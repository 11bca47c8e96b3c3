#include "volume/names_ahead.h"

#include <limits>
#include <new>
#include <system_error>

#include "volume/vol_dir_entry.h"

namespace ko {

NamesAhead::NamesAhead(const HostPath& path, std::span<const HostFindData> entries, const VolDirEntry& parent,
                       FileSetMask mask)
    : path_(path), entries_(entries), parent_(parent), mask_(mask) {
  if (entries.size() < kFewestEntries || entries.size() > std::numeric_limits<Count>::max()) return;
  slots_.resize(kSlots);
  made_.resize(kSlots);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    slots_.clear();
  }
}

NamesAhead::~NamesAhead() {
  if (!thread_.joinable()) return;
  stopping_.store(true, std::memory_order_relaxed);
  taken_.store(static_cast<Count>(entries_.size()), std::memory_order_release);
  taken_.notify_one();
  thread_.join();
}

// Each side wakes the other once a batch, not once an entry.
VolFsName* NamesAhead::Take(size_t index) {
  if (!thread_.joinable()) return nullptr;
  const auto count = static_cast<Count>(index);
  taken_.store(count, std::memory_order_release);
  if (count % kBatch == 0) taken_.notify_one();
  for (Count finished; (finished = finished_.load(std::memory_order_acquire)) <= count;) finished_.wait(finished);
  const size_t slot = index % kSlots;
  return made_[slot] ? &slots_[slot] : nullptr;
}

// The dot entries are left to the caller, which skips them.
void NamesAhead::Run() {
  const auto count = static_cast<Count>(entries_.size());
  for (Count index = 0; index < count; ++index) {
    for (Count taken; index >= (taken = taken_.load(std::memory_order_acquire)) + kSlots;) {
      if (stopping_.load(std::memory_order_relaxed)) return;
      taken_.wait(taken);
    }
    if (stopping_.load(std::memory_order_relaxed)) return;
    const HostFindData& entry = entries_[index];
    const size_t slot = index % kSlots;
    const bool named = !entry.name.empty() && entry.name != "." && entry.name != "..";
    const EntryKind kind = entry.IsDirectory() ? EntryKind::Directory : EntryKind::File;
    try {
      made_[slot] = named && slots_[slot].PrepareFromSource(path_, entry, parent_, mask_, kind);
    } catch (const std::bad_alloc&) {
      made_[slot] = false;  // the caller tries once more, and answers for it
    }
    finished_.store(index + 1, std::memory_order_release);
    if ((index + 1) % kBatch == 0 || index + 1 == count) finished_.notify_one();
  }
}

}  // namespace ko
