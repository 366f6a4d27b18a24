// Pools that hand out objects of one size one at a time, carved from large
// slabs: a pool is an allocation strategy only, and every object is still
// taken and given back one at a time by its owner.
//
// Design. A pool takes slabs of 16 KiB first and twice the last one's size
// up to 4 MiB (memory/pages.h: slabs of 2 MiB and more in a run's first 64 MiB sit on huge pages,
// mapped in bulk) and links them through a header at their start. An object
// is taken from the list of released objects if there is one (the list runs
// through the released objects' own first bytes), else from the rest of the
// newest slab; only when both are empty is a slab requested, and if it is
// refused the caller gets null. Release pushes the object on the list;
// memory goes back to the system when the pool's count of live objects falls
// to zero, or at once when the pool's owner drops it. Every slab records its
// size, so that an owner of all of a pool's live objects can visit them in
// memory order (forEachSlot) instead of through its own links.
//
// PATHSPAN_WITHOUT_POOLS takes every object from plain operator new instead
// (what the pools gain is in docs/speed_tricks.md). Under AddressSanitizer
// they are off, so that LeakSanitizer and the use-after-free checks see
// every object, and valgrind's checks run a build without them too.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

#if !defined(PATHSPAN_WITHOUT_POOLS)
#if defined(__SANITIZE_ADDRESS__)
#define PATHSPAN_WITHOUT_POOLS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PATHSPAN_WITHOUT_POOLS 1
#endif
#endif
#endif

/// Whether objects come from slabs (and forEachSlot can visit them).
inline constexpr bool kPooledObjects =
#if defined(PATHSPAN_WITHOUT_POOLS)
    false;
#else
    true;
#endif

struct ObjectPool {
  std::size_t objectSize;    // a multiple of the pointer size
  void* released = nullptr;  // released objects, each holding the next
  char* rest = nullptr;      // unused part of the newest slab
  char* restEnd = nullptr;
  void* slabs = nullptr;  // newest first, each starting with a link to the one before
  std::size_t nextSlabBytes = 0;
  std::size_t live = 0;  // objects handed out and not yet released
};

/// Takes an object from a new slab; null when no slab could be had.
void* takeFromNewSlab(ObjectPool& pool) noexcept;
/// Returns every slab to the system, live objects or not, and empties the pool.
void dropSlabs(ObjectPool& pool) noexcept;
/// At the end of the program: forgets the slabs if objects are still live.
void forgetSlabsIfLive(ObjectPool& pool) noexcept;
/// Slab header: the link to the slab before, then the slab's size in bytes;
/// padded so that objects stay aligned.
inline constexpr std::size_t kSlabHeader = alignof(std::max_align_t);
static_assert(kSlabHeader >= 2 * sizeof(void*), "a slab header holds a link and a size");
/// Plain operator new's failure: without exceptions the program ends.
[[noreturn]] void objectAllocationFailed() noexcept;

/// An uninitialised object of the pool's size, or null.
inline void* takeObject(ObjectPool& pool) noexcept {
#ifdef PATHSPAN_WITHOUT_POOLS
  return ::operator new(pool.objectSize, std::nothrow);
#else
  void* object = pool.released;
  if (object != nullptr) {
    std::memcpy(&pool.released, object, sizeof(void*));
  } else if (pool.rest != pool.restEnd) {
    object = pool.rest;
    pool.rest += pool.objectSize;
  } else {
    return takeFromNewSlab(pool);
  }
  ++pool.live;
  return object;
#endif
}

/// Gives back an object that takeObject handed out (null is ignored).
inline void giveObject(ObjectPool& pool, void* object) noexcept {
#ifdef PATHSPAN_WITHOUT_POOLS
  (void)pool;
  ::operator delete(object);
#else
  if (object == nullptr) return;
  std::memcpy(object, &pool.released, sizeof(void*));
  pool.released = object;
  if (--pool.live == 0) dropSlabs(pool);
#endif
}

/// Calls `visit(object)` on every released object of the pool.
template <typename Visit>
void forEachReleased(const ObjectPool& pool, Visit visit) {
  for (void* object = pool.released; object != nullptr;) {
    void* next;
    std::memcpy(&next, object, sizeof(void*));
    visit(object);
    object = next;
  }
}

/// Calls `visit(slot)` on every slot handed out so far, live or released,
/// slab by slab and in memory order within a slab, until `visit` returns
/// false. `visit` must not take or give objects of the pool.
template <typename Visit>
void forEachSlot(const ObjectPool& pool, Visit visit) {
  for (char* slab = static_cast<char*>(pool.slabs); slab != nullptr;) {
    char* previous;
    std::size_t bytes;
    std::memcpy(&previous, slab, sizeof(void*));
    std::memcpy(&bytes, slab + sizeof(void*), sizeof bytes);
    char* slot = slab + kSlabHeader;
    // The newest slab is carved up to `rest`, every other one in full.
    char* end = slab == pool.slabs
                    ? pool.rest
                    : slot + (bytes - kSlabHeader) / pool.objectSize * pool.objectSize;
    for (; slot != end; slot += pool.objectSize) {
      if (!visit(static_cast<void*>(slot))) return;
    }
    slab = previous;
  }
}

/// For plain operator new, which has no null to return.
inline void* takeObjectOrEnd(ObjectPool& pool) noexcept {
  void* object = takeObject(pool);
  if (object == nullptr) objectAllocationFailed();
  return object;
}
