// Page helpers for large blocks of fresh memory: huge pages where the kernel
// offers them, and the pages mapped in bulk before their first use.
#pragma once

#include <cstddef>

/// Blocks at least this large are aligned to it and offered for huge pages.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

/// Large blocks past this many bytes in a run get neither huge pages nor
/// bulk mapping: on large circuits the kernel's work for them costs more
/// than they save.
inline constexpr std::size_t kTrickedBytes = std::size_t{64} << 20;

/// A block of `bytes` bytes from std::malloc, or, when `bytes` is at least
/// kHugePageBytes and the run's earlier such blocks hold under kTrickedBytes,
/// aligned to kHugePageBytes, offered to the kernel for huge pages and mapped
/// in bulk (prefaultPages). Null when the memory cannot be had. Released with
/// std::free.
[[nodiscard]] void* allocateLargeBlock(std::size_t bytes) noexcept;

/// Maps the whole pages within [begin, begin + bytes) writable now; the
/// memory must be fresh (its contents not yet set). Only a hint: no byte of
/// memory and no result differs.
void prefaultPages(void* begin, std::size_t bytes) noexcept;
