// Memory for the small objects of which a volume holds several per file, and buffers for transfers.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_set>

#include "base/bytes.h"
#include "base/list.h"

namespace ko {

// Slots of one size, cut from blocks that go back to the system when they are empty. A slot has no header, and is
// aligned as any type of its size needs.
class ObjectMemoryPool {
 public:
  ObjectMemoryPool() = default;
  ~ObjectMemoryPool();

  // Always with the same size, a multiple of 8.
  void* AllocSlot(size_t size);
  // Reports, and changes nothing, when the address is not a slot in use.
  void FreeSlot(void* slot);

  size_t blockCount() const { return blocks_.size(); }

 private:
  struct Block;

  Block& AddBlock(size_t size);
  void RemoveBlock(Block& block);
  bool TryFreeSlot(void* slot);

  std::mutex mutex_;
  std::unordered_set<Block*> blocks_;
  List<Block> available_;
};

// Derive from this to live in the pools. It adds nothing to the object; a class hierarchy needs a virtual destructor,
// so that the size given back is the size taken. Under AddressSanitizer the objects come from the heap, where it can
// watch them.
struct PooledObject {
  static void* operator new(size_t size);
  static void operator delete(void* object, size_t size);
};

// The base of pooled objects that live in a list.
class ListObject : public ListLink<>, public PooledObject {
 public:
  virtual ~ListObject() = default;
};

// A page-aligned buffer, zero at first.
class DioBuffer {
 public:
  DioBuffer() = default;
  explicit DioBuffer(size_t size);

  uint8_t* data() const { return memory_.get(); }
  size_t size() const { return memory_ ? size_ : 0; }
  bool empty() const { return size() == 0; }
  MutableBytes bytes() const { return {data(), size()}; }

 private:
  struct Free {
    void operator()(uint8_t* memory) const;
    void* allocation;  // where the aligned memory lies
  };

  std::unique_ptr<uint8_t[], Free> memory_;
  size_t size_ = 0;
};

}  // namespace ko
