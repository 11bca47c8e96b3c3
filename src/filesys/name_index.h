// The children of one directory by the key of their folded name: a hash table chained through the entries themselves,
// which costs a pointer or two for each. Each bucket also has a mark of the keys in its chain, so that most look-ups of
// a name that is not there touch no entry.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ko {

class DirEntry;

class NameIndex {
 public:
  static uint32_t KeyOf(std::u16string_view foldedName);
  // The whole hash of which KeyOf keeps half: wide enough to tell names apart without comparing them.
  static uint64_t WideKeyOf(std::u16string_view foldedName);

  // Makes room for `count` more entries, so that Insert cannot run out of memory.
  void Reserve(size_t count = 1);
  void Insert(DirEntry& entry);
  // Does nothing after Clear.
  void Remove(DirEntry& entry);
  void Clear() { *this = {}; }

  // Asks the processor to fetch what a look-up or an insert of `key` will touch first, so that the look-ups of one
  // name in several indexes wait for memory once.
  void Prefetch(uint32_t key) const {
    if (buckets_.empty()) return;
    __builtin_prefetch(&marks_[BucketOf(key)]);
    __builtin_prefetch(&buckets_[BucketOf(key)]);
  }
  // The entries with `key`, one after the other; null at the end.
  DirEntry* First(uint32_t key) const;
  static DirEntry* Next(const DirEntry& entry);

 private:
  static DirEntry* SkipTo(uint32_t key, DirEntry* entry);
  size_t BucketOf(uint32_t key) const { return key & (buckets_.size() - 1); }
  // One bit of 16, chosen by the bits of the key that the bucket does not use.
  static uint16_t MarkOf(uint32_t key) { return static_cast<uint16_t>(1U << (key >> kMarkShift)); }

  static constexpr uint32_t kMarkShift = 28;

  std::vector<DirEntry*> buckets_;  // a power of two
  std::vector<uint16_t> marks_;     // for each bucket, the marks of the keys in its chain
  size_t size_ = 0;
};

}  // namespace ko
