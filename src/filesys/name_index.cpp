#include "filesys/name_index.h"

#include <utility>

#include "filesys/dir_entry.h"

namespace ko {

// FNV-1a.
uint64_t NameIndex::WideKeyOf(std::u16string_view foldedName) {
  constexpr uint64_t kOffsetBasis = 0xCBF29CE484222325;
  constexpr uint64_t kPrime = 0x100000001B3;
  uint64_t hash = kOffsetBasis;
  for (const char16_t unit : foldedName) hash = (hash ^ unit) * kPrime;
  return hash;
}

// The upper half folded into the lower, from which the bucket is taken.
uint32_t NameIndex::KeyOf(std::u16string_view foldedName) {
  const uint64_t hash = WideKeyOf(foldedName);
  return static_cast<uint32_t>(hash ^ hash >> 32);
}

void NameIndex::Reserve(size_t count) {
  constexpr size_t kFewestBuckets = 4;
  // Chains of two entries on average cost a step more to search and half the buckets of chains of one.
  constexpr size_t kMostEntriesPerBucket = 2;
  const size_t wanted = size_ + count;
  if (wanted <= kMostEntriesPerBucket * buckets_.size()) return;
  size_t buckets = std::max(2 * buckets_.size(), kFewestBuckets);
  while (wanted > kMostEntriesPerBucket * buckets) buckets *= 2;
  std::vector<uint16_t> marks(buckets);
  const std::vector<DirEntry*> old = std::exchange(buckets_, std::vector<DirEntry*>(buckets));
  marks_ = std::move(marks);
  size_ = 0;
  for (DirEntry* chain : old) {
    while (chain) Insert(*std::exchange(chain, chain->nextInBucket_));
  }
}

void NameIndex::Insert(DirEntry& entry) {
  const size_t bucket = BucketOf(entry.nameKey_);
  entry.nextInBucket_ = std::exchange(buckets_[bucket], &entry);
  marks_[bucket] |= MarkOf(entry.nameKey_);
  ++size_;
}

void NameIndex::Remove(DirEntry& entry) {
  if (buckets_.empty()) return;
  const size_t bucket = BucketOf(entry.nameKey_);
  DirEntry** link = &buckets_[bucket];
  while (*link != &entry) link = &(*link)->nextInBucket_;
  *link = entry.nextInBucket_;
  --size_;
  uint16_t marks = 0;
  for (const DirEntry* kept = buckets_[bucket]; kept; kept = kept->nextInBucket_) marks |= MarkOf(kept->nameKey_);
  marks_[bucket] = marks;
}

DirEntry* NameIndex::First(uint32_t key) const {
  if (buckets_.empty()) return nullptr;
  const size_t bucket = BucketOf(key);
  if ((marks_[bucket] & MarkOf(key)) != 0) return SkipTo(key, buckets_[bucket]);
  // A name that is not there is mostly looked up to be added next.
  __builtin_prefetch(&buckets_[bucket]);
  return nullptr;
}

DirEntry* NameIndex::Next(const DirEntry& entry) { return SkipTo(entry.nameKey_, entry.nextInBucket_); }

DirEntry* NameIndex::SkipTo(uint32_t key, DirEntry* entry) {
  while (entry && entry->nameKey_ != key) entry = entry->nextInBucket_;
  return entry;
}

}  // namespace ko
