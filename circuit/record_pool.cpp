// Slabs for the record pools: taken when a pool runs dry, returned when its
// last object is released.
#include "circuit/record_pool.h"

#include "circuit/page_prefault.h"

#include <cstdio>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t kFirstSlabBytes = std::size_t{16} << 10;
constexpr std::size_t kLargestSlabBytes = std::size_t{4} << 20;
// Slabs this large are aligned to it and offered to the kernel for huge
// pages: records are reached in no order the cache can follow, and with
// small pages nearly every such access also waits for an address translation.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

}  // namespace

void* takeFromNewSlab(RecordPool& pool) noexcept {
  std::size_t bytes = pool.nextSlabBytes < kFirstSlabBytes ? kFirstSlabBytes : pool.nextSlabBytes;
  char* slab = static_cast<char*>(
      bytes >= kHugePageBytes ? std::aligned_alloc(kHugePageBytes, bytes) : std::malloc(bytes));
  if (slab == nullptr) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kHugePageBytes) madvise(slab, bytes, MADV_HUGEPAGE);
#endif
  if (bytes >= kHugePageBytes) prefaultPages(slab, bytes);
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

void releaseSlabs(RecordPool& pool) noexcept {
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
}

void forgetSlabsIfLive(RecordPool& pool) noexcept {
  if (pool.live == 0) return;
  // Nothing points at the slabs any more: a leak checker reports them lost.
  pool.slabs = nullptr;
  pool.released = nullptr;
  pool.rest = nullptr;
  pool.restEnd = nullptr;
}

void recordAllocationFailed() noexcept {
  std::fputs("record allocation failed\n", stderr);
  std::abort();
}
