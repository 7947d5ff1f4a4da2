#include "pcservices/heap.h"

#include <cstring>
#include <memory>

#include "pcservices/machine_internal.h"
#include "pcservices/runtime_failure.h"

namespace {

struct HeapState {
  std::unique_ptr<unsigned char[]> arena;
  size_t capacity = 0;
  size_t used = 0;
};

HeapState Heap;

}  // namespace

void SetHeapSize(size_t bytes) {
  Heap.arena = std::make_unique<unsigned char[]>(bytes + kHeapGranule);
  Heap.capacity = bytes;
  Heap.used = 0;
}

void ResetHeap() {
  if (!Heap.arena) SetHeapSize(kDefaultHeapBytes);
  Heap.used = 0;
}

void* HeapTryTake(size_t size) {
  if (!Heap.arena) SetHeapSize(kDefaultHeapBytes);
  size_t rounded = (size + kHeapGranule - 1) / kHeapGranule * kHeapGranule;
  if (rounded == 0) rounded = kHeapGranule;
  if (rounded > Heap.capacity - Heap.used) return nullptr;
  // The arena is aligned to at least kHeapGranule, and so is every block.
  void* block = Heap.arena.get() + Heap.used;
  Heap.used += rounded;
  std::memset(block, 0, rounded);
  return block;
}

void* HeapTake(size_t size, const char* failureSite) {
  void* block = HeapTryTake(size);
  if (block == nullptr) RuntimeFailure(kErrorHeapOverflow, failureSite);
  return block;
}

size_t HeapBytesFree() { return Heap.capacity - Heap.used; }
