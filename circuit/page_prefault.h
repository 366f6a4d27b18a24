// Pages of fresh memory mapped in bulk before their first use.
//
// The first write to each page of a new allocation faults, and the kernel
// zeroes the page there and then. A new slab of records, or a segment of the
// delay pass's cells, is therefore mapped writable in one call as soon as it
// is allocated (MADV_POPULATE_WRITE, which leaves the contents alone), so
// that the kernel fills it in one pass instead of one fault at a time. Only a
// hint: where the kernel lacks the call the pages are touched one by one,
// and no byte of memory or any result differs either way.
#pragma once

#include <cstddef>

/// Maps the whole pages within [begin, begin + bytes) writable now; the
/// memory must be fresh (its contents are not yet set).
void prefaultPages(void* begin, std::size_t bytes) noexcept;

/// Nothing to wait for: the pages are mapped by the time prefaultPages
/// returns. Callers that release such memory may still say so here.
inline void finishPrefaults() noexcept {}
