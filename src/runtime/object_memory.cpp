#include "runtime/object_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/lasting.h"
#include "base/numbers.h"
#include "base/scope_exit.h"
#include "platform/os.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr size_t kSizeStep = 8;

#ifdef KO_UNPOOLED_OBJECTS
constexpr size_t kLargestPooledObject = 0;
#else
constexpr size_t kLargestPooledObject = 320;
#endif

// Never destroyed: a host may close its handles from its own static destructors, after the exit handlers have run.
[[gnu::init_priority(101)]] Lasting<std::array<ObjectMemoryPool, kLargestPooledObject / kSizeStep + 1>> pools;

ObjectMemoryPool& PoolFor(size_t size) { return (*pools)[DivideRoundingUp(size, kSizeStep)]; }

}  // namespace

// The head of a block, then a bit for each slot that tells whether it is in use, then the slots. A free slot holds the
// address of the next free one.
struct alignas(std::max_align_t) ObjectMemoryPool::Block : ListLink<> {
  using MarkWord = uint64_t;
  static constexpr size_t kMarksPerWord = 64;

  explicit Block(size_t size) : slotSize(size), capacity(CapacityFor(size)) {
    std::fill_n(marks(), MarkWordsFor(capacity), MarkWord{0});
  }

  MarkWord* marks() { return reinterpret_cast<MarkWord*>(this + 1); }
  char* slots() { return reinterpret_cast<char*>(this) + SlotsStartFor(capacity); }

  void* Take() {
    void* slot = firstFree ? std::exchange(firstFree, *static_cast<void**>(firstFree)) : slots() + usedCount * slotSize;
    SetMark(IndexOf(slot), true);
    ++usedCount;
    return slot;
  }

  bool Give(void* slot) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(slots());
    const uintptr_t address = reinterpret_cast<uintptr_t>(slot);
    if (address < start || (address - start) % slotSize != 0) return false;
    const size_t index = (address - start) / slotSize;
    if (index >= capacity || !HasMark(index)) return false;
    SetMark(index, false);
    *static_cast<void**>(slot) = std::exchange(firstFree, slot);
    --usedCount;
    return true;
  }

  size_t IndexOf(void* slot) { return static_cast<size_t>(static_cast<char*>(slot) - slots()) / slotSize; }
  bool HasMark(size_t index) { return (marks()[index / kMarksPerWord] >> index % kMarksPerWord & 1) != 0; }
  void SetMark(size_t index, bool on) {
    MarkWord& word = marks()[index / kMarksPerWord];
    const MarkWord bit = MarkWord{1} << index % kMarksPerWord;
    word = on ? word | bit : word & ~bit;
  }

  static size_t MarkWordsFor(size_t capacity) { return DivideRoundingUp(capacity, kMarksPerWord); }
  static size_t SlotsStartFor(size_t capacity) {
    return RoundUp(sizeof(Block) + MarkWordsFor(capacity) * sizeof(MarkWord), alignof(std::max_align_t));
  }
  // As many slots as fit beside their marks.
  static size_t CapacityFor(size_t size) {
    size_t capacity = (kMemoryBlockSize - sizeof(Block)) / size;
    while (SlotsStartFor(capacity) + capacity * size > kMemoryBlockSize) --capacity;
    return capacity;
  }

  const size_t slotSize;
  const size_t capacity;
  size_t usedCount = 0;
  void* firstFree = nullptr;
};

ObjectMemoryPool::~ObjectMemoryPool() {
  // Blocks with objects of handles that the host left open stay.
  while (Block* block = available_.First()) {
    block->Unlink();
    if (block->usedCount == 0) RemoveBlock(*block);
  }
}

void* ObjectMemoryPool::AllocSlot(size_t size) {
  const std::lock_guard lock(mutex_);
  Block& block = available_.empty() ? AddBlock(size) : *available_.First();
  void* slot = block.Take();
  if (block.usedCount == block.capacity) block.Unlink();
  return slot;
}

void ObjectMemoryPool::FreeSlot(void* slot) {
  if (!TryFreeSlot(slot)) ReportInternalError("Illegal memory object in ObjectMemory::FreeSlot()");
}

bool ObjectMemoryPool::TryFreeSlot(void* slot) {
  const std::lock_guard lock(mutex_);
  auto* block = reinterpret_cast<Block*>(RoundDown(reinterpret_cast<uintptr_t>(slot), kMemoryBlockSize));
  if (!blocks_.contains(block) || !block->Give(slot)) return false;
  if (!block->IsLinked()) available_.PushFront(*block);
  // The last block with room stays, or one object made and deleted in turn would cost two system calls each time.
  if (block->usedCount == 0 && available_.First() != available_.Last()) RemoveBlock(*block);
  return true;
}

ObjectMemoryPool::Block& ObjectMemoryPool::AddBlock(size_t size) {
  void* memory = AllocateMemoryBlock();
  if (!memory) throw std::bad_alloc();
  ScopeExit giveBack([&] { FreeMemoryBlock(memory); });
  Block* block = *blocks_.insert(new (memory) Block(size)).first;
  giveBack.Dismiss();
  available_.PushFront(*block);
  return *block;
}

void ObjectMemoryPool::RemoveBlock(Block& block) {
  blocks_.erase(&block);
  block.~Block();
  FreeMemoryBlock(&block);
}

void* PooledObject::operator new(size_t size) {
  return size <= kLargestPooledObject ? PoolFor(size).AllocSlot(RoundUp(size, kSizeStep)) : ::operator new(size);
}

void PooledObject::operator delete(void* object, size_t size) {
  if (size > kLargestPooledObject) {
    ::operator delete(object);
  } else if (object) {
    PoolFor(size).FreeSlot(object);
  }
}

// calloc need not write the zeros into memory that the system hands over as zeros, so a large buffer of which a small
// recording uses a little costs only the pages that it uses.
DioBuffer::DioBuffer(size_t size) : size_(size) {
  void* allocation = size <= SIZE_MAX - kPageSize ? std::calloc(size + kPageSize, 1) : nullptr;
  if (allocation == nullptr) throw std::bad_alloc();
  const uintptr_t aligned = RoundUp(reinterpret_cast<uintptr_t>(allocation), uintptr_t{kPageSize});
  memory_ = {reinterpret_cast<uint8_t*>(aligned), Free{allocation}};
}

void DioBuffer::Free::operator()(uint8_t* /*memory*/) const { std::free(allocation); }

}  // namespace ko
