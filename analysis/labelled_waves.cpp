// The wave rule without its revisits, for circuits where waiting cells pile
// up (analysis/delay_analysis.cpp hands its list over to it).
//
// The wave rule visits a waiting node again in every wave until it is ready,
// which is quadratic on deep circuits. This pass processes exactly the cells
// the wave rule processes, in the same order, without the revisits; it keeps
// an entry of its own for each. A wave's list is always the live part of one
// sequence: a processed entry is replaced by the entries of the nodes it
// reached first, in fan-out order, and waiting entries keep their place.
// Every entry therefore gets a label in an order-maintenance list (labels
// compare as the sequence does; relabelling costs O(log n) amortised), and
// each wave hands out its ready entries from a heap in label order. A node
// that becomes ready while entry C is processed is processed later in the
// same wave when its entry lies after C and was already
// in this wave's list, otherwise in the next wave. A wave that starts with
// nothing ready is the state where a cycle through number 0 leaves the rest
// waiting for ever: the pass ends there, like the wave rule. docs/wave_pass.md
// explains the design at more length.
#include "analysis/labelled_waves.h"

#include "analysis/delay_analysis.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;
constexpr int kLabelBits = 62;
constexpr std::uint64_t kLabelEnd = std::uint64_t{1} << kLabelBits;
// Entry numbers plus one must fit the records' 32-bit `arrived` field.
constexpr std::uint32_t kMaxEntries = INT32_MAX - 1;

// Entries are stored in segments of fixed size, so that growing never copies
// and never holds two copies at once, and an entry's number never moves.
constexpr int kSegmentBits = 16;
constexpr std::uint32_t kSegmentSize = std::uint32_t{1} << kSegmentBits;
constexpr std::uint32_t kSegmentMask = kSegmentSize - 1;
constexpr std::uint32_t kMaxSegments = (kMaxEntries >> kSegmentBits) + 1;

struct Segment {
  std::uint64_t label[kSegmentSize];  // order-maintenance label
  Gate* gate[kSegmentSize];
  std::uint32_t next[kSegmentSize];  // order-maintenance list, kNone at its end
  std::uint32_t prev[kSegmentSize];
  std::int32_t arrived[kSegmentSize];  // arrival count, valid at a node's first entry
};

// A binary min-heap of entry numbers keyed by label. Relabelling keeps the
// order of labels, so it never disturbs a heap.
struct EntryHeap {
  std::uint32_t* items = nullptr;  // malloc'ed, released by releasePass
  std::uint32_t size = 0;
  std::uint32_t capacity = 0;
};

// Everything the pass allocates. While a node has an entry still to process,
// its `arrived` field holds the first entry's number, as -1 - number, and the
// count lives in that entry; once it is processed (and was never in the input
// list) the field holds the count again. The rest goes back at the end.
struct Pass {
  Segment** segments = nullptr;  // kMaxSegments slots, filled as entries are made
  std::uint32_t* nextEntryOfNode =
      nullptr;  // per input-list entry: the node's next entry, or kNone
  std::uint32_t listEntries = 0;
  std::uint32_t entries = 0;
  std::uint32_t waveStart = 0;                       // entries from here on were made in this wave
  std::uint32_t head = kNone;                        // first entry still to process, in list order
  EntryHeap now;                                     // ready entries of this wave
  EntryHeap later;                                   // ready entries of the next wave
  std::uint64_t rangeCapacity[kLabelBits + 1] = {};  // most entries a label range of 2^i may hold

  Segment& at(std::uint32_t entry) const { return *segments[entry >> kSegmentBits]; }
  std::uint64_t& label(std::uint32_t entry) const { return at(entry).label[entry & kSegmentMask]; }
  Gate*& gate(std::uint32_t entry) const { return at(entry).gate[entry & kSegmentMask]; }
  std::uint32_t& next(std::uint32_t entry) const { return at(entry).next[entry & kSegmentMask]; }
  std::uint32_t& prev(std::uint32_t entry) const { return at(entry).prev[entry & kSegmentMask]; }
  std::int32_t& arrived(std::uint32_t entry) const {
    return at(entry).arrived[entry & kSegmentMask];
  }
};

void releasePass(Pass& pass) {
  if (pass.segments != nullptr) {
    for (std::uint32_t s = 0; s < kMaxSegments && pass.segments[s] != nullptr; ++s)
      std::free(pass.segments[s]);
  }
  std::free(pass.segments);
  std::free(pass.nextEntryOfNode);
  std::free(pass.now.items);
  std::free(pass.later.items);
}

template <typename T>
bool resize(T*& array, std::size_t count) {
  void* grown = std::realloc(array, count * sizeof(T));
  if (grown == nullptr) return false;
  array = static_cast<T*>(grown);
  return true;
}

// Makes room for entry number `entry`.
bool reserveEntry(Pass& pass, std::uint32_t entry) {
  if (entry >= kMaxEntries) return false;
  Segment*& segment = pass.segments[entry >> kSegmentBits];
  if (segment != nullptr) return true;
  segment = static_cast<Segment*>(std::malloc(sizeof(Segment)));
  return segment != nullptr;
}

// Bounds from the order-maintenance scheme of Bender et al.: a range of 2^i
// labels may hold at most (2 / 1.35)^i entries, which leaves room for more
// than 2^32 entries in 62 bits.
void setRangeCapacity(Pass& pass) {
  for (int i = 0; i <= kLabelBits; ++i) {
    const double bound = std::pow(2.0 / 1.35, i);
    const auto size = std::uint64_t{1} << i;
    pass.rangeCapacity[i] =
        bound >= static_cast<double>(size) ? size : static_cast<std::uint64_t>(bound);
  }
}

// Entry `fresh`, just linked in with the label of its predecessor, needs a
// label of its own: spread the smallest enclosing range that is sparse enough.
void relabel(Pass& pass, std::uint32_t fresh) {
  const std::uint64_t base = pass.label(fresh);
  std::uint32_t first = fresh;
  std::uint32_t last = fresh;
  std::uint64_t count = 1;
  for (int i = 1; i <= kLabelBits; ++i) {
    const std::uint64_t size = std::uint64_t{1} << i;
    const std::uint64_t low = base & ~(size - 1);
    const std::uint64_t high = low + size;
    for (std::uint32_t p = pass.prev(first); p != kNone && pass.label(p) >= low; p = pass.prev(p)) {
      first = p;
      ++count;
    }
    for (std::uint32_t n = pass.next(last); n != kNone && pass.label(n) < high; n = pass.next(n)) {
      last = n;
      ++count;
    }
    if (count > pass.rangeCapacity[i]) continue;
    const std::uint64_t gap = size / count;
    std::uint64_t label = low;
    for (std::uint32_t entry = first;; entry = pass.next(entry)) {
      pass.label(entry) = label;
      label += gap;
      if (entry == last) break;
    }
    return;
  }
}

// A new entry for `gate`, placed right after entry `after`.
bool addEntry(Pass& pass, Gate* gate, std::uint32_t after, std::uint32_t& newEntry) {
  const std::uint32_t entry = pass.entries;
  if (!reserveEntry(pass, entry)) return false;
  pass.entries++;
  pass.gate(entry) = gate;
  pass.arrived(entry) = 0;
  const std::uint32_t next = pass.next(after);
  pass.prev(entry) = after;
  pass.next(entry) = next;
  pass.next(after) = entry;
  if (next != kNone) pass.prev(next) = entry;
  const std::uint64_t low = pass.label(after);
  const std::uint64_t high = next == kNone ? kLabelEnd : pass.label(next);
  pass.label(entry) = low + (high - low) / 2;
  if (high - low < 2) relabel(pass, entry);
  newEntry = entry;
  return true;
}

bool before(const Pass& pass, std::uint32_t a, std::uint32_t b) {
  return pass.label(a) < pass.label(b);
}

// Puts `entry` at the hole `at` or, while it comes before the hole's parent,
// moves the parent down and takes its place.
void siftUp(const Pass& pass, EntryHeap& heap, std::uint32_t at, std::uint32_t entry) {
  while (at > 0) {
    const std::uint32_t parent = (at - 1) / 2;
    if (!before(pass, entry, heap.items[parent])) break;
    heap.items[at] = heap.items[parent];
    at = parent;
  }
  heap.items[at] = entry;
}

bool push(Pass& pass, EntryHeap& heap, std::uint32_t entry) {
  if (heap.size == heap.capacity) {
    const std::uint64_t capacity = heap.capacity < 256 ? 256 : std::uint64_t{heap.capacity} * 2;
    if (capacity > kMaxEntries || !resize(heap.items, capacity)) return false;
    heap.capacity = static_cast<std::uint32_t>(capacity);
  }
  siftUp(pass, heap, heap.size++, entry);
  return true;
}

// The heap's last entry takes the top and sinks below every smaller child.
std::uint32_t pop(const Pass& pass, EntryHeap& heap) {
  const std::uint32_t top = heap.items[0];
  const std::uint32_t size = --heap.size;
  if (size == 0) return top;
  const std::uint32_t entry = heap.items[size];
  std::uint32_t at = 0;
  for (std::uint32_t child = 1; child < size; child = 2 * at + 1) {
    if (child + 1 < size && before(pass, heap.items[child + 1], heap.items[child])) ++child;
    if (!before(pass, heap.items[child], entry)) break;
    heap.items[at] = heap.items[child];
    at = child;
  }
  heap.items[at] = entry;
  return top;
}

// `entry` has just become ready while `current` is processed.
bool enqueue(Pass& pass, std::uint32_t entry, std::uint32_t current) {
  if (entry < pass.waveStart && before(pass, current, entry)) return push(pass, pass.now, entry);
  return push(pass, pass.later, entry);
}

std::int32_t entryMark(std::uint32_t entry) {
  return -static_cast<std::int32_t>(entry) - 1;
}

// The node's first entry, or kNone while it has none or has been processed.
std::uint32_t firstEntryOf(const Gate* gate) {
  return gate->arrived < 0 ? static_cast<std::uint32_t>(-(gate->arrived + 1)) : kNone;
}

// Propagates the node of `current` along its fan-out edges.
bool processEntry(Pass& pass, std::uint32_t current) {
  Gate* gate = pass.gate(current);
  const std::int32_t passedMax = passedArrival(*gate, gate->maxArrival);
  const std::int32_t passedMin = passedArrival(*gate, gate->minArrival);
  std::uint32_t insertAfter = current;
  for (GateLink* edge = gate->fanoutList; edge != nullptr; edge = edge->next) {
    Gate* target = edge->gate;
    std::uint32_t first = firstEntryOf(target);
    const bool processed = target->arrived > 0;
    std::uint32_t newEntry = kNone;
    if (!isReached(*target)) {
      passFirst(*target, gate, passedMax, passedMin);
      if (!addEntry(pass, target, insertAfter, newEntry)) return false;
      insertAfter = newEntry;
      if (first == kNone) {
        first = newEntry;
        target->arrived = entryMark(newEntry);
      } else {
        // An input-list node reached by an edge: its entries form a chain.
        std::uint32_t tail = first;
        while (pass.nextEntryOfNode[tail] != kNone) tail = pass.nextEntryOfNode[tail];
        pass.nextEntryOfNode[tail] = newEntry;
      }
    } else {
      passAgain(*target, gate, passedMax, passedMin);
    }
    if (processed) {
      // All its edges are in, so no count matters any more but the record's.
      target->arrived = static_cast<std::int32_t>(static_cast<std::uint32_t>(target->arrived) + 1);
      continue;
    }
    const auto count =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(pass.arrived(first)) + 1);
    pass.arrived(first) = count;
    if (count == target->inputs) {
      for (std::uint32_t entry = first; entry != kNone;) {
        if (entry != newEntry && !enqueue(pass, entry, current)) return false;
        entry = entry < pass.listEntries ? pass.nextEntryOfNode[entry] : kNone;
      }
    }
    if (newEntry != kNone && count >= target->inputs && !push(pass, pass.later, newEntry))
      return false;
  }
  // A node with one entry is done: its count goes back into the record now,
  // while the record is at hand.
  if (current >= pass.listEntries && firstEntryOf(gate) == current)
    gate->arrived = pass.arrived(current);
  // A processed entry is never compared again: leaving the list keeps it sparse.
  const std::uint32_t prev = pass.prev(current);
  const std::uint32_t next = pass.next(current);
  if (prev != kNone) {
    pass.next(prev) = next;
  } else {
    pass.head = next;
  }
  if (next != kNone) pass.prev(next) = prev;
  return true;
}

// One entry for each cell of the wave's list, in its order, evenly labelled.
// Each node's count moves from its record into its first entry.
bool startPass(Pass& pass, Gate* const* list, std::uint32_t length) {
  pass.segments = static_cast<Segment**>(std::calloc(kMaxSegments, sizeof(Segment*)));
  if (pass.segments == nullptr || length >= kMaxEntries ||
      (length > 0 && !resize(pass.nextEntryOfNode, length)))
    return false;
  pass.listEntries = length;
  const std::uint64_t spacing = kLabelEnd / (std::uint64_t{length} + 1);
  for (std::uint32_t entry = 0; entry < length; ++entry) {
    Gate* gate = list[entry];
    if (!reserveEntry(pass, entry)) return false;
    pass.entries++;
    pass.gate(entry) = gate;
    pass.nextEntryOfNode[entry] = kNone;
    pass.label(entry) = (entry + 1) * spacing;
    pass.next(entry) = kNone;
    pass.prev(entry) = entry == 0 ? kNone : entry - 1;
    if (entry > 0) pass.next(entry - 1) = entry;
    std::uint32_t first = firstEntryOf(gate);
    if (first == kNone) {
      first = entry;
      pass.arrived(entry) = gate->arrived;
      gate->arrived = entryMark(entry);
    } else {
      pass.arrived(entry) = 0;
      std::uint32_t tail = first;
      while (pass.nextEntryOfNode[tail] != kNone) tail = pass.nextEntryOfNode[tail];
      pass.nextEntryOfNode[tail] = entry;
    }
    if (pass.arrived(first) >= gate->inputs && !push(pass, pass.now, entry)) return false;
  }
  pass.waveStart = pass.entries;
  if (pass.entries > 0) pass.head = 0;
  return true;
}

// Puts the remaining counts back into the records: those of input-list nodes
// and of nodes whose entries were never processed, which are the entries still
// in the order list.
void finishPass(Pass& pass) {
  auto restore = [&pass](std::uint32_t entry) {
    Gate* gate = pass.gate(entry);
    if (firstEntryOf(gate) == entry) gate->arrived = pass.arrived(entry);
  };
  for (std::uint32_t entry = 0; entry < pass.listEntries && entry < pass.entries; ++entry)
    restore(entry);
  for (std::uint32_t entry = pass.head; entry != kNone; entry = pass.next(entry)) restore(entry);
}

}  // namespace

bool propagateLabelledWaves(Gate** list, std::uint32_t length) {
  auto* pass = new (std::nothrow) Pass;
  if (pass == nullptr) {
    std::free(list);
    return false;
  }
  setRangeCapacity(*pass);
  bool ok = startPass(*pass, list, length);
  std::free(list);
  while (ok && pass->now.size > 0) {
    while (ok && pass->now.size > 0) ok = processEntry(*pass, pop(*pass, pass->now));
    // The next wave starts; if nothing is ready in it, nothing ever will be.
    EntryHeap done = pass->now;
    pass->now = pass->later;
    pass->later = done;
    pass->waveStart = pass->entries;
  }
  finishPass(*pass);
  releasePass(*pass);
  delete pass;
  return ok;
}
