// The arrival graph: dense numbers for the records, the edges into each
// node grouped by source, which nodes were timed, and the start of each
// node's recorded path.
#include "tools/gatepaths/arrival_graph.h"

#include <algorithm>

#include "analysis/delay_analysis.h"

namespace gatepaths {

namespace {

// The count alone is not enough: a record with inputs 0 and arrived 0 passes the first test, so a
// node that is no input node must also have a recorded predecessor.
bool isTimed(const Gate& gate) {
  if (gate.arrived < gate.inputs) return false;
  return isInputNode(gate) || gate.longestPred != nullptr;
}

}  // namespace

// A record's dense number is its position in `gates`. Fills either direct_ or slots_, and find()
// tells which by whether direct_ is empty.
void ArrivalGraph::Numbers::build(const std::vector<const Gate*>& gates) {
  const std::size_t n = gates.size();
  if (n == 0) return;
  std::uint32_t high = 0;
  low_ = UINT32_MAX;
  for (const Gate* gate : gates) {
    // Ids are compared as unsigned, and the look-ups cast the same way, so a negative id is simply
    // a large key.
    low_ = std::min(low_, static_cast<std::uint32_t>(gate->id));
    high = std::max(high, static_cast<std::uint32_t>(gate->id));
  }
  // Needs 64 bits: keys 0 and UINT32_MAX give a span of 2^32, which would wrap to 0 in 32.
  const std::uint64_t span = std::uint64_t{high} - low_ + 1;
  // With 1000 records the table is used up to a span of 5024: ids 1 to 5000 get the table, ids
  // spread over 1 to 6000 the hash.
  if (span <= 4 * std::uint64_t{n} + 1024) {
    direct_.assign(span, kNone);
    for (std::size_t i = 0; i < n; ++i) {
      direct_[static_cast<std::uint32_t>(gates[i]->id) - low_] = static_cast<std::uint32_t>(i);
    }
    return;
  }
  // A power of two, so that mask_ can wrap the slot, and at least twice the records, so that an
  // empty slot always ends the probe in find(). For 1500 records it grows from 1024 to 4096.
  std::size_t capacity = 1024;
  while (capacity < 2 * n) capacity *= 2;
  slots_.assign(capacity, 0);
  mask_ = static_cast<std::uint32_t>(capacity - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const auto key = static_cast<std::uint32_t>(gates[i]->id);
    std::uint32_t slot = hash(key);
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    // The number is stored plus one because 0 marks an empty slot: key 0 with number 0 becomes 1,
    // and find() subtracts the one again.
    slots_[slot] = std::uint64_t{key} << 32 | (static_cast<std::uint64_t>(i) + 1);
  }
}

ArrivalGraph::ArrivalGraph(const AVLTree& index, const Gate* outputNode) {
  buildStructure(index, outputNode);
  readTiming();
}

void ArrivalGraph::buildStructure(const AVLTree& index, const Gate* outputNode) {
  index.forEach([&](const Gate& gate) { gates_.push_back(&gate); });
  buildEdges(outputNode);
}

void ArrivalGraph::buildStructureInMemoryOrder(AVLTree& index, const Gate* outputNode) {
  index.forEachInTurn([&](const Gate& gate) { gates_.push_back(&gate); });
  buildEdges(outputNode);
}

// Works in two passes: the first turns the declared input counts into offsets, the second drops
// each source into its target's range. Sources are visited in rising order, so parallel edges from
// one source end up side by side. The numbers must be built first, since number() looks up the
// targets.
void ArrivalGraph::buildEdges(const Gate* outputNode) {
  numbers_.build(gates_);
  const std::size_t n = gates_.size();
  inStart_.assign(n + 1, 0);
  std::uint64_t edges = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Gate& gate = *gates_[i];
    if (&gate == outputNode) output_ = static_cast<std::uint32_t>(i);
    inputs_ += isInputNode(gate) ? 1 : 0;
    logicGates_ += gateTypeWord(gate.type) != nullptr ? 1 : 0;
    fanouts_ += static_cast<std::uint32_t>(gate.fanouts);
    inStart_[i] = static_cast<std::uint32_t>(edges);
    // A negative count adds nothing, so the offsets never decrease.
    edges += gate.inputs > 0 ? static_cast<std::uint64_t>(gate.inputs) : 0;
  }
  inStart_[n] = static_cast<std::uint32_t>(edges);
  inFrom_.resize(edges);
  // The next free slot of each node. Input counts 2, 0, 1 give offsets 0, 2, 2, 3, and filling
  // starts at 0, 2, 2.
  std::vector<std::uint32_t> fill(inStart_.begin(), inStart_.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    for (const GateLink* edge = gates_[i]->fanoutList; edge != nullptr; edge = edge->next) {
      const std::uint32_t target = number(edge->gate);
      // An edge beyond the count its target declares is left out, as it would land in the next
      // node's range.
      if (fill[target] < inStart_[target + 1])
        inFrom_[fill[target]++] = static_cast<std::uint32_t>(i);
    }
  }
}

// Needs the structure built and the analysis finished. Call it once per graph: untimed_ is added
// to, not reset.
void ArrivalGraph::readTiming() {
  const std::size_t n = gates_.size();
  timed_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    timed_[i] = isTimed(*gates_[i]) ? 1 : 0;
    untimed_ += timed_[i] == 0 ? 1 : 0;
  }
}

// If 7 leads to 4 and 4 to input node 2, all three remember 2, and a later walk reaching 4 stops
// there.
std::uint32_t ArrivalGraph::pathStart(std::uint32_t node, Measure measure) {
  std::vector<std::uint32_t>& start = start_[measure == Measure::Longest ? 0 : 1];
  if (start.empty()) start.assign(gates_.size(), kNone);
  if (!timed(node)) return kNone;
  // Walk up to a node whose start is known, then hand it to the whole walk.
  std::vector<std::uint32_t> walk;
  std::uint32_t at = node;
  std::uint32_t found = kNone;
  // The bound ends the walk even if the predecessors form a ring; `found` then stays kNone, which
  // also leaves the memo unfilled.
  for (std::size_t steps = 0; steps <= gates_.size(); ++steps) {
    if (start[at] != kNone) {
      found = start[at];
      break;
    }
    walk.push_back(at);
    const std::uint32_t up = pred(at, measure);
    if (up == kNone) {
      found = at;
      break;
    }
    at = up;
  }
  for (std::uint32_t visited : walk) start[visited] = found;
  return found;
}

// With an arrival of 0 passed in, what comes out is the node's own share.
std::int32_t nodeDelay(const Gate& gate) {
  return passedArrival(gate, 0);
}

}  // namespace gatepaths
