// The timed circuit as the path search reads it: the records numbered
// densely, the edges into every node listed, and whether each was timed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "circuit/gate.h"
#include "index/avl_tree.h"

namespace gatepaths {

enum class Measure { Longest, Shortest };

/// The timed circuit with its records numbered densely and the edges into
/// every node listed. Holds pointers into the index, which must outlive it.
class ArrivalGraph {
 public:
  /// After propagateDelays on the records of `index`.
  ArrivalGraph(const AVLTree& index, const Gate* outputNode);

  /// In two steps: the structure, which reads only what the reader wrote
  /// (numbers, types, counts, fan-out lists) and so may be built while
  /// propagateDelays writes the timing fields; then, once it is done, the
  /// timing.
  ArrivalGraph() = default;
  void buildStructure(const AVLTree& index, const Gate* outputNode);
  /// The same, with the records met in the order they lie in memory rather
  /// than by number: on a file numbered in no order, the walk by number
  /// waits on memory at every record. For the only index in existence (the
  /// visit meets every live node of the index's pool). Nodes are then
  /// numbered in that order, which no result depends on.
  void buildStructureInMemoryOrder(AVLTree& index, const Gate* outputNode);
  void readTiming();

  [[nodiscard]] std::uint32_t size() const { return static_cast<std::uint32_t>(gates_.size()); }
  [[nodiscard]] const Gate& gate(std::uint32_t node) const { return *gates_[node]; }
  [[nodiscard]] std::uint32_t outputNode() const { return output_; }
  /// Whether all edges into the node were propagated (false on a cycle through 0).
  [[nodiscard]] bool timed(std::uint32_t node) const { return timed_[node] != 0; }
  [[nodiscard]] std::uint32_t untimedCount() const { return untimed_; }
  /// The dense number of a record of the index, or kNone for null.
  [[nodiscard]] std::uint32_t number(const Gate* gate) const {
    return gate == nullptr ? kNone : numbers_.find(static_cast<std::uint32_t>(gate->id));
  }
  /// The dense number of the record numbered `id`, or kNone.
  [[nodiscard]] std::uint32_t numberOfId(std::int32_t id) const {
    return numbers_.find(static_cast<std::uint32_t>(id));
  }
  /// The recorded predecessor for `measure`, or kNone.
  [[nodiscard]] std::uint32_t pred(std::uint32_t node, Measure measure) const {
    const Gate& at = gate(node);
    return number(measure == Measure::Longest ? at.longestPred : at.shortestPred);
  }
  /// Sources of the edges into `node`, one per edge, grouped by source.
  [[nodiscard]] const std::uint32_t* inBegin(std::uint32_t node) const {
    return inFrom_.data() + inStart_[node];
  }
  [[nodiscard]] const std::uint32_t* inEnd(std::uint32_t node) const {
    return inFrom_.data() + inStart_[node + 1];
  }
  /// Input nodes, logic gates and fan-out cells of all records.
  [[nodiscard]] std::uint64_t inputCount() const { return inputs_; }
  [[nodiscard]] std::uint64_t gateCount() const { return logicGates_; }
  [[nodiscard]] std::uint64_t fanoutCount() const { return fanouts_; }
  /// The node where the recorded path into `node` starts (an input node), or kNone.
  [[nodiscard]] std::uint32_t pathStart(std::uint32_t node, Measure measure);

  static constexpr std::uint32_t kNone = UINT32_MAX;

 private:
  // Dense numbers by node number: a table indexed by the number where the
  // numbers are compact, as converters and generators write them, else an
  // open-addressing hash. Either costs one look-up in a few bytes per node.
  class Numbers {
   public:
    void build(const std::vector<const Gate*>& gates);  // in any order
    [[nodiscard]] std::uint32_t find(std::uint32_t key) const {
      if (!direct_.empty()) return key - low_ < direct_.size() ? direct_[key - low_] : kNone;
      for (std::uint32_t slot = hash(key);; slot = (slot + 1) & mask_) {
        const std::uint64_t entry = slots_[slot];
        if (entry == 0) return kNone;
        if (static_cast<std::uint32_t>(entry >> 32) == key) {
          return static_cast<std::uint32_t>(entry) - 1;
        }
      }
    }

   private:
    [[nodiscard]] std::uint32_t hash(std::uint32_t key) const {
      return static_cast<std::uint32_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15u) >> 32) & mask_;
    }
    std::uint32_t low_ = 0;
    std::vector<std::uint32_t> direct_;  // by key - low_, kNone where no record has the key
    std::vector<std::uint64_t> slots_;   // key << 32 | number + 1; 0 when empty
    std::uint32_t mask_ = 0;
  };

  void buildEdges(const Gate* outputNode);  // from gates_, in any order

  std::vector<const Gate*> gates_;  // in the index's order, or in memory order
  Numbers numbers_;
  std::vector<std::uint8_t> timed_;
  std::vector<std::uint32_t> inStart_;  // size() + 1 offsets into inFrom_
  std::vector<std::uint32_t> inFrom_;
  std::vector<std::uint32_t> start_[2];  // memo of pathStart, filled on demand
  std::uint32_t output_ = kNone;
  std::uint32_t untimed_ = 0;
  std::uint64_t inputs_ = 0;
  std::uint64_t logicGates_ = 0;
  std::uint64_t fanouts_ = 0;
};

/// The node's own delay, as passedArrival adds it: its inputs plus its
/// fan-outs, nothing for an input node.
[[nodiscard]] std::int32_t nodeDelay(const Gate& gate);

}  // namespace gatepaths
