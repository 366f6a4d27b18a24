// The table of stored numbers and the thread that links nodes behind the
// reading. The two threads share a ring of node addresses and two counters:
// nodes handed over, written by the reader, and nodes linked, written by the
// builder. Each side publishes its counter every few nodes and, when it must
// wait for the other, spins briefly and then sleeps until the other's
// counter reaches a mark some way on, so that neither wakes for every node.
#include "reader/index_builder.h"

#include <pthread.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// ---------------------------------------------------------------------------
// The table.

constexpr std::size_t kMinBits = 10;
constexpr std::size_t kMaxBits = 40;

unsigned char* slotAt(const StoredNumbers& table, std::size_t at) {
  return table.slots + at * StoredNumbers::kSlotBytes;
}

std::uint32_t keyIn(const unsigned char* slot) {
  std::uint32_t key;
  std::memcpy(&key, slot, sizeof key);
  return key;
}

Gate* gateIn(const unsigned char* slot) {
  Gate* gate;
  std::memcpy(&gate, slot + sizeof(std::uint32_t), sizeof gate);
  return gate;
}

void fillSlot(unsigned char* slot, std::uint32_t key, Gate* gate) {
  std::memcpy(slot, &key, sizeof key);
  std::memcpy(slot + sizeof key, &gate, sizeof gate);
}

// The slot holding `key`, or the first free one within reach of its home.
struct Probe {
  unsigned char* slot;  // null: neither lies within reach
  bool found;
};

Probe probe(const StoredNumbers& table, std::uint32_t key) {
  const std::size_t mask = (std::size_t{1} << table.bits) - 1;
  std::size_t at = storedNumberHome(key, table.bits);
  for (std::size_t step = 0; step <= StoredNumbers::kMaxProbe; ++step, at = (at + 1) & mask) {
    unsigned char* slot = slotAt(table, at);
    if (gateIn(slot) == nullptr) return {slot, false};
    if (keyIn(slot) == key) return {slot, true};
  }
  return {nullptr, false};
}

bool roomFor(std::size_t bits, std::size_t numbers) {
  return numbers <= (std::size_t{3} << bits) / 4;
}

// Slots are reached in no order: on huge pages, where the kernel has them,
// a look-up does not also wait for its address to be translated. Fresh
// pages from calloc are not touched before the advice.
unsigned char* allocateSlots(std::size_t bits) {
  const std::size_t bytes = (std::size_t{1} << bits) * StoredNumbers::kSlotBytes;
  auto* slots = static_cast<unsigned char*>(std::calloc(1, bytes));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(slots) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(slots) + bytes) & ~(kHugePage - 1);
  if (slots != nullptr && end > begin)
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
  return slots;
}

// Twice the slots, each number moved over; false, with the table as it was,
// when the memory could not be had or a number would lie out of reach.
bool grow(StoredNumbers& table) {
  if (table.bits >= kMaxBits) return false;
  StoredNumbers larger{allocateSlots(table.bits + 1), table.bits + 1, 0};
  if (larger.slots == nullptr) return false;
  const std::size_t slots = std::size_t{1} << table.bits;
  for (std::size_t at = 0; at < slots; ++at) {
    const unsigned char* slot = slotAt(table, at);
    Gate* gate = gateIn(slot);
    if (gate == nullptr) continue;
    const Probe place = probe(larger, keyIn(slot));
    if (place.slot == nullptr) {
      std::free(larger.slots);
      return false;
    }
    fillSlot(place.slot, keyIn(slot), gate);
    ++larger.count;
  }
  std::free(table.slots);
  table = larger;
  return true;
}

// ---------------------------------------------------------------------------
// Waiting on the other thread's counter.

struct Counter {
  alignas(64) std::atomic<std::uint32_t> count{0};
  std::atomic<std::uint32_t> wakeAt{0};
  std::atomic<bool> waiting{false};
  std::atomic<bool> final{false};  // the count grows no more
};

// Counts wrap around; the two threads are never 2^31 nodes apart.
bool reached(std::uint32_t count, std::uint32_t mark) {
  return static_cast<std::int32_t>(count - mark) >= 0;
}

void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Publishes `count`, waking the other thread if it sleeps until this mark.
// The waiter announces itself before it reads the count, and the count is
// stored before the announcement is read (both sequentially consistent), so
// either the waiter sees the count or this sees the waiter.
void publish(Counter& counter, std::uint32_t count) {
  counter.count.store(count);
  if (counter.waiting.load() && reached(count, counter.wakeAt.load(std::memory_order_relaxed)))
    counter.count.notify_one();
}

// The last count: wakes the other thread whatever mark it waits for. The
// count has grown since the previous publish, so a sleeper sees it change.
void publishFinal(Counter& counter, std::uint32_t count) {
  counter.final.store(true);
  counter.count.store(count);
  counter.count.notify_one();
}

// Waits until the count reaches `mark`, or is final; returns it.
std::uint32_t awaitCount(Counter& counter, std::uint32_t mark) {
  constexpr int kSpins = 2000;
  for (int spin = 0; spin < kSpins; ++spin) {
    const std::uint32_t count = counter.count.load(std::memory_order_acquire);
    if (reached(count, mark) || counter.final.load(std::memory_order_acquire)) return count;
    spinPause();
  }
  counter.wakeAt.store(mark, std::memory_order_relaxed);
  counter.waiting.store(true);
  std::uint32_t count = counter.count.load();
  while (!reached(count, mark) && !counter.final.load()) {
    counter.count.wait(count);
    count = counter.count.load();
  }
  counter.waiting.store(false, std::memory_order_relaxed);
  return count;
}

}  // namespace

// ---------------------------------------------------------------------------
// The builder.

struct TreeBuilder {
  static constexpr std::uint32_t kRing = 4096;
  static constexpr std::uint32_t kBatch = 32;       // nodes between publishes
  static constexpr std::uint32_t kResume = 1024;    // how far a sleeper lets the other get
  static constexpr std::uint32_t kLinksAhead = 24;  // nodes whose walks are under way

  AVLTree* index = nullptr;
  pthread_t thread{};
  AVLNode* ring[kRing] = {};  // a null node ends the nodes handed over
  Counter handed;
  Counter linked;
  // The reader's own.
  std::uint32_t handedHere = 0;
  std::uint32_t linkedSeen = 0;
  // The builder's own.
  alignas(64) RightEdge edge{};
  PathPrefetch ahead{};
};

namespace {

// The nodes are linked in the order handed over. A walk towards a number
// below the largest linked so far (above it, the insert takes the right
// edge) is started kLinksAhead nodes early, as the reader does.
void* linkHandedNodes(void* argument) {
  auto& builder = *static_cast<TreeBuilder*>(argument);
  std::uint32_t next = 0;
  std::uint32_t available = 0;
  std::uint32_t walked = 0;  // nodes whose walks were started
  std::uint32_t largest = 0;
  bool any = false;
  for (;;) {
    if (next == available) {
      publish(builder.linked, next);
      available = awaitCount(builder.handed, next + TreeBuilder::kResume);
    }
    for (; walked != available && walked - next < TreeBuilder::kLinksAhead; ++walked) {
      const AVLNode* coming = builder.ring[walked % TreeBuilder::kRing];
      if (coming != nullptr && any && coming->key <= largest)
        builder.index->prefetchPath(coming->key, builder.ahead);
    }
    AVLNode* node = builder.ring[next % TreeBuilder::kRing];
    if (node == nullptr) break;
    const std::uint32_t key = node->key;
    builder.index->insert(node, builder.edge, &builder.ahead);
    if (!any || key > largest) largest = key;
    any = true;
    ++next;
    if (next % TreeBuilder::kBatch == 0) publish(builder.linked, next);
  }
  return nullptr;
}

}  // namespace

TreeBuilder* startTreeBuilder(AVLTree& index) {
  auto* builder = new (std::nothrow) TreeBuilder;
  if (builder == nullptr) return nullptr;
  builder->index = &index;
  // Its state lives in `builder`: the thread needs little stack.
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete builder;
    return nullptr;
  }
  pthread_attr_setstacksize(&attributes, std::size_t{256} << 10);
  const bool started = pthread_create(&builder->thread, &attributes, linkHandedNodes, builder) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    delete builder;
    return nullptr;
  }
  return builder;
}

void handToTreeBuilder(TreeBuilder& builder, AVLNode* node) {
  if (builder.handedHere - builder.linkedSeen == TreeBuilder::kRing) {
    publish(builder.handed, builder.handedHere);
    builder.linkedSeen = builder.linked.count.load(std::memory_order_acquire);
    if (builder.handedHere - builder.linkedSeen == TreeBuilder::kRing) {
      builder.linkedSeen = awaitCount(
          builder.linked, builder.handedHere - TreeBuilder::kRing + TreeBuilder::kResume);
    }
  }
  builder.ring[builder.handedHere % TreeBuilder::kRing] = node;
  ++builder.handedHere;
  if (builder.handedHere % TreeBuilder::kBatch == 0) publish(builder.handed, builder.handedHere);
}

void finishTreeBuilder(TreeBuilder* builder) {
  if (builder == nullptr) return;
  handToTreeBuilder(*builder, nullptr);
  publishFinal(builder->handed, builder->handedHere);
  pthread_join(builder->thread, nullptr);
  delete builder;
}

// ---------------------------------------------------------------------------
// The table's interface.

std::size_t storedNumberHome(std::uint32_t key, std::size_t bits) {
  return static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15u) >> (64 - bits));
}

bool reserveStoredNumbers(StoredNumbers& table, std::size_t numbers) {
  std::size_t bits = kMinBits;
  while (bits < kMaxBits && !roomFor(bits, numbers)) ++bits;
  unsigned char* slots = allocateSlots(bits);
  if (slots == nullptr) return false;
  std::free(table.slots);
  table = {slots, bits, 0};
  return true;
}

void releaseStoredNumbers(StoredNumbers& table) {
  std::free(table.slots);
  table = {};
}

Gate* findStored(const StoredNumbers& table, std::uint32_t key) {
  const Probe place = probe(table, key);
  return place.found ? gateIn(place.slot) : nullptr;
}

void prefetchStored(const StoredNumbers& table, std::uint32_t key) {
  __builtin_prefetch(slotAt(table, storedNumberHome(key, table.bits)));
}

NumberPlace placeNumber(StoredNumbers& table, std::uint32_t key) {
  if (!roomFor(table.bits, table.count + 1) && !grow(table)) return NumberPlace::Refused;
  const Probe place = probe(table, key);
  if (place.found) return NumberPlace::Taken;
  return place.slot != nullptr ? NumberPlace::Free : NumberPlace::Refused;
}

void storeNumber(StoredNumbers& table, Gate* gate) {
  const auto key = static_cast<std::uint32_t>(gate->id);
  fillSlot(probe(table, key).slot, key, gate);
  ++table.count;
}
