#include "runtime/object_memory.h"

#include <array>
#include <bitset>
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

// The head of a block; the slots follow it. A free slot holds the address of the next free one.
struct alignas(std::max_align_t) ObjectMemoryPool::Block : ListLink<> {
  explicit Block(size_t size) : slotSize(size), capacity((kMemoryBlockSize - sizeof(Block)) / size) {}

  char* slots() { return reinterpret_cast<char*>(this + 1); }

  void* Take() {
    void* slot = firstFree ? std::exchange(firstFree, *static_cast<void**>(firstFree)) : slots() + usedCount * slotSize;
    inUse[MarkOf(slot)] = true;
    ++usedCount;
    return slot;
  }

  bool Give(void* slot) {
    if (reinterpret_cast<uintptr_t>(slot) % kSizeStep != 0 || !inUse[MarkOf(slot)]) return false;
    inUse[MarkOf(slot)] = false;
    *static_cast<void**>(slot) = std::exchange(firstFree, slot);
    --usedCount;
    return true;
  }

  static size_t MarkOf(void* slot) { return reinterpret_cast<uintptr_t>(slot) % kMemoryBlockSize / kSizeStep; }

  const size_t slotSize;
  const size_t capacity;
  size_t usedCount = 0;
  void* firstFree = nullptr;
  std::bitset<kMemoryBlockSize / kSizeStep> inUse;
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
