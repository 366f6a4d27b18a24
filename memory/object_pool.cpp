// Slabs for the record pools: taken when a pool runs dry, returned when its
// last object is released or its owner drops it.
#include "memory/object_pool.h"

#include "memory/pages.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Slab sizes were not tuned: doubling from 16 KiB keeps a small circuit
// small, and 4 MiB slabs put a large one on huge pages two at a time.
constexpr std::size_t kFirstSlabBytes = std::size_t{16} << 10;
constexpr std::size_t kLargestSlabBytes = std::size_t{4} << 20;

}  // namespace

void* takeFromNewSlab(ObjectPool& pool) noexcept {
  std::size_t bytes = pool.nextSlabBytes < kFirstSlabBytes ? kFirstSlabBytes : pool.nextSlabBytes;
  char* slab = static_cast<char*>(allocateLargeBlock(bytes));
  if (slab == nullptr) return nullptr;
  std::memcpy(slab, &pool.slabs, sizeof(void*));
  std::memcpy(slab + sizeof(void*), &bytes, sizeof bytes);
  pool.slabs = slab;
  pool.nextSlabBytes = bytes < kLargestSlabBytes ? 2 * bytes : kLargestSlabBytes;
  const std::size_t objects = (bytes - kSlabHeader) / pool.objectSize;
  char* first = slab + kSlabHeader;
  pool.rest = first + pool.objectSize;
  pool.restEnd = first + objects * pool.objectSize;
  ++pool.live;
  return first;
}

void dropSlabs(ObjectPool& pool) noexcept {
  void* slab = pool.slabs;
  while (slab != nullptr) {
    void* previous;
    std::memcpy(&previous, slab, sizeof(void*));
    std::free(slab);
    slab = previous;
  }
  pool.slabs = nullptr;
  pool.released = nullptr;
  pool.rest = nullptr;
  pool.restEnd = nullptr;
  pool.nextSlabBytes = 0;
  pool.live = 0;
}

void forgetSlabsIfLive(ObjectPool& pool) noexcept {
  if (pool.live == 0) return;
  // Nothing points at the slabs any more: a leak checker reports them lost.
  pool.slabs = nullptr;
  pool.released = nullptr;
  pool.rest = nullptr;
  pool.restEnd = nullptr;
}

void objectAllocationFailed() noexcept {
  std::fputs("record allocation failed\n", stderr);
  std::abort();
}
