// Finds, in O(log n), the first of a row of sizes that fits a hole. The layout fills the holes
// between fixed items with it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ko {

class FirstFitTree {
 public:
  // A row of empty places.
  explicit FirstFitTree(size_t count) : leaves_(std::bit_ceil(count)), smallest_(2 * leaves_, kEmpty) {}

  bool Contains(size_t index) const { return smallest_[leaves_ + index] != kEmpty; }
  void Put(size_t index, uint64_t size) { Store(index, std::min(size, kEmpty - 1)); }
  void Remove(size_t index) { Store(index, kEmpty); }

  // Removes the first size that is at most the hole, and gives its index.
  std::optional<size_t> TakeFirstFit(uint64_t hole) {
    hole = std::min(hole, kEmpty - 1);
    if (smallest_[1] > hole) return std::nullopt;
    size_t node = 1;
    while (node < leaves_) node = smallest_[2 * node] <= hole ? 2 * node : 2 * node + 1;
    Remove(node - leaves_);
    return node - leaves_;
  }

 private:
  static constexpr uint64_t kEmpty = UINT64_MAX;

  void Store(size_t index, uint64_t value) {
    size_t node = leaves_ + index;
    smallest_[node] = value;
    for (node /= 2; node != 0; node /= 2) {
      const uint64_t smallest = std::min(smallest_[2 * node], smallest_[2 * node + 1]);
      if (smallest_[node] == smallest) break;
      smallest_[node] = smallest;
    }
  }

  size_t leaves_;
  std::vector<uint64_t> smallest_;  // a heap-ordered tree: node n covers nodes 2n and 2n + 1
};

}  // namespace ko
