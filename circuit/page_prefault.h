// Pages of fresh memory mapped by a helper thread ahead of their first use.
//
// The first write to each page of a new allocation faults, and the kernel
// zeroes the page there and then: on a large circuit that is a fifth of the
// run. The records' slabs and the pass's cell segments are therefore handed
// to a helper thread as soon as they are allocated; it asks the kernel to
// map their pages writable (MADV_POPULATE_WRITE, which leaves the contents
// alone) while this thread goes on filling them from the front, and so the
// faults are taken beside the work instead of inside it. Only a hint: where
// the thread or the kernel call is unavailable nothing happens, and no byte
// of memory or any result differs either way.
#pragma once

#include <cstddef>

/// Asks for the whole pages within [begin, begin + bytes) to be mapped soon.
void prefaultPages(void* begin, std::size_t bytes) noexcept;

/// Forgets the ranges still waiting and waits for the one being mapped:
/// called before memory that was handed over is released.
void finishPrefaults() noexcept;
