// Large blocks on huge pages, mapped in one call.
//
// Huge pages (PATHSPAN_WITHOUT_HUGE_PAGES turns them off): records and tree
// nodes are reached in an order the cache cannot follow, and on small pages
// nearly every such access also waits for its address to be translated.
// Measured: without it hyp takes 1.24, the 10^7 DAG 0.93 and the renumbered 10^7 DAG 0.88 times as
// long (whole run, median of paired runs): a gain on hyp alone; on this machine the large DAGs run
// faster without.
//
// Bulk mapping (PATHSPAN_WITHOUT_PAGE_POPULATE turns it off): the first write
// to each page of fresh memory faults, and the kernel zeroes the page there
// and then; one MADV_POPULATE_WRITE call maps a whole block instead, leaving
// its contents alone. Where the kernel lacks the call the pages are touched
// one by one. Measured gain, in two runs of paired medians on a noisy
// machine: without it hyp took 0.98 and 0.94, the 10^7 DAG 1.09 and 0.78,
// the renumbered 10^7 DAG 1.03 and 1.12 times as long: a gain on one row of
// each run, and as much a loss on another.
#include "memory/pages.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstdint>
#include <cstdlib>

void* allocateLargeBlock(std::size_t bytes) noexcept {
#if defined(PATHSPAN_WITHOUT_HUGE_PAGES)
  void* block = std::malloc(bytes);
#else
  void* block =
      bytes >= kHugePageBytes ? std::aligned_alloc(kHugePageBytes, bytes) : std::malloc(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (block != nullptr && bytes >= kHugePageBytes) madvise(block, bytes, MADV_HUGEPAGE);
#endif
#endif
  if (block != nullptr && bytes >= kHugePageBytes) prefaultPages(block, bytes);
  return block;
}

void prefaultPages(void* begin, std::size_t bytes) noexcept {
#if defined(__linux__) && !defined(PATHSPAN_WITHOUT_PAGE_POPULATE)
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const auto to = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page * page;
  if (to <= from) return;
#if defined(MADV_POPULATE_WRITE)
  static bool kernelLacksIt = false;
  if (!kernelLacksIt) {
    // Running out of memory here is no error: the pages then fault later,
    // where they are written.
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0 ||
        errno != EINVAL)
      return;
    kernelLacksIt = true;
  }
#endif
  // The memory is fresh, so a zero written to each page changes nothing
  // that anyone has set.
  for (std::uintptr_t at = from; at < to; at += page) *reinterpret_cast<volatile char*>(at) = 0;
#else
  (void)begin;
  (void)bytes;
#endif
}
