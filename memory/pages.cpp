// Large blocks on huge pages, mapped in one call, for the first
// kTrickedBytes of large blocks that a run asks for; later blocks come plain
// from std::malloc and fault page by page as they are written.
//
// Huge pages (PATHSPAN_WITHOUT_HUGE_PAGES turns them off): records and tree
// nodes are reached in an order the cache cannot follow, and on small pages
// nearly every such access also waits for its address to be translated.
//
// Bulk mapping (PATHSPAN_WITHOUT_PAGE_POPULATE turns it off): the first write
// to each page of fresh memory faults, and the kernel zeroes the page there
// and then; one MADV_POPULATE_WRITE call maps a whole block instead, leaving
// its contents alone. Where the kernel lacks the call the pages are touched
// one by one.
//
// Why only the first blocks: on a large circuit the kernel spends more
// system time finding and zeroing huge pages than the translations save.
// Measured, whole run, paired medians of 5 runs (ranges in brackets): with
// both tricks on every large block against both off, the 10^7 DAG took 1.10
// (0.90 to 1.43) and the renumbered 10^7 DAG 1.23 (1.18 to 1.31) times as
// long, hyp 0.84 (0.80 to 1.45) times the CPU time. With the cap against
// both off: 1.06 (1.00 to 1.08) and 1.09 (0.97 to 1.17) on the large DAGs,
// and on hyp, which needs 26 MB in all, 0.93 (0.70 to 1.98) in 20 runs.

#include "memory/pages.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstdint>
#include <cstdlib>

namespace {
// Large blocks handed out so far with the tricks (one thread: a plain count).
std::size_t trickedBytes = 0;
}  // namespace

void* allocateLargeBlock(std::size_t bytes) noexcept {
  const bool tricked = bytes >= kHugePageBytes && trickedBytes < kTrickedBytes;
  if (tricked) trickedBytes += bytes;
#if defined(PATHSPAN_WITHOUT_HUGE_PAGES)
  void* block = std::malloc(bytes);
#else
  void* block = tricked ? std::aligned_alloc(kHugePageBytes, bytes) : std::malloc(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (block != nullptr && tricked) madvise(block, bytes, MADV_HUGEPAGE);
#endif
#endif
  if (block != nullptr && tricked) prefaultPages(block, bytes);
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
