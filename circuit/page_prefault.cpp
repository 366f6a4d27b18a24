// Mapping fresh pages in bulk: one madvise call where the kernel has
// MADV_POPULATE_WRITE, else a write to each page.
#include "circuit/page_prefault.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstdint>

void prefaultPages(void* begin, std::size_t bytes) noexcept {
#if defined(__linux__)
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
