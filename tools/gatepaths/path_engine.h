// The K longest and K shortest paths from an input node to the output node of
// a timed circuit. The first of each is the path the analysis recorded (its
// longestPred or shortestPred chain); the others are deviations from it on
// the arrival graph, taken best first from persistent heaps (Eppstein's
// scheme, built lazily), so the work after one linear pass is about
// O(log K) per path step. The same search runs on a QueryGraph
// (path_query.h), which keeps only the paths a query allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "circuit/gate.h"
#include "index/avl_tree.h"

namespace gatepaths {

enum class Measure { Longest, Shortest };

/// One path, input node first; the output node is not listed.
struct Path {
  std::int32_t delay = 0;
  std::vector<const Gate*> nodes;
  std::vector<std::int32_t> arrivals;  ///< per node: the time it passes on along this path
};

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

/// One path found by a PathSearch: its delay and its sidetracks (private).
struct FoundPath {
  std::int32_t delay = 0;
  std::int32_t listed = -1;  ///< -1 for the recorded path
};

/// A piece of a path, input first: one node, or a stretch of path 1.
struct Piece {
  std::uint32_t node = 0;  ///< the node (when `stretch` is false)
  bool stretch = false;    ///< nodes `first` to `last` of path 1, input first
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::int32_t arrival = 0;  ///< what the piece's last node passes on along this path
};

class QueryGraph;

/// Finds the paths of one measure, best first, and hands each out whole or
/// as pieces: a path shares long stretches with path 1, which its pieces
/// name instead of listing. Nodes are the ArrivalGraph's dense numbers.
class PathSearch {
 public:
  /// Every path into the output node.
  PathSearch(const ArrivalGraph& graph, Measure measure);
  /// The paths that end at `endpoint` (listed as their last node): the
  /// paths into the output node through one of its entries, say.
  PathSearch(const ArrivalGraph& graph, Measure measure, std::uint32_t endpoint);
  /// The paths a query allows; with `endpoint`, those of them that end there.
  /// `query` must outlive the search.
  PathSearch(const QueryGraph& query, Measure measure,
             std::uint32_t endpoint = ArrivalGraph::kNone);
  ~PathSearch();
  PathSearch(const PathSearch&) = delete;
  PathSearch& operator=(const PathSearch&) = delete;

  /// The `count` longest (or shortest) distinct node sequences from an input
  /// node to the output node, by delay (largest first for Longest, smallest
  /// first for Shortest). Equal delays: read from the output node back, at
  /// the first node where two paths part, the one that keeps the recorded
  /// predecessor comes first, otherwise the one with the smaller number
  /// there; so path 1 is the recorded path. Fewer when fewer exist; when
  /// more than fit share the last delay, those found first are kept. Once
  /// per search.
  [[nodiscard]] std::vector<FoundPath> find(std::size_t count);

  [[nodiscard]] const ArrivalGraph& graph() const;
  /// Path 1's nodes, input first (empty when the output node was never
  /// reached); for a search made by into(), its maker's path 1.
  [[nodiscard]] const std::vector<std::uint32_t>& firstPath() const;
  /// The arrival each node of path 1 passes on along it.
  [[nodiscard]] const std::vector<std::int32_t>& firstArrivals() const;
  /// A found path as pieces, input first; O(sidetracks + nodes off path 1).
  [[nodiscard]] std::vector<Piece> pieces(const FoundPath& path);
  /// A found path, every node listed.
  [[nodiscard]] Path expand(const FoundPath& path);

  /// The paths of this search (the same circuit or query, the same measure)
  /// that end at `endpoint`. Its pieces name stretches of this search's path
  /// 1, which its firstPath() returns: on a deep circuit the paths into the
  /// endpoints share most of their length with it. For the thread that
  /// uses this search: the two share what they learn of the graph.
  [[nodiscard]] std::unique_ptr<PathSearch> into(std::uint32_t endpoint);

  struct State;

 private:
  explicit PathSearch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

/// The found paths of one measure, each listed whole.
[[nodiscard]] std::vector<Path> worstPaths(const ArrivalGraph& graph, Measure measure,
                                           std::size_t count);

/// The node type word a path shows: "Input", "Output" or a gate word.
[[nodiscard]] const char* typeName(const Gate& gate);

/// The node's own delay, as passedArrival adds it: its inputs plus its
/// fan-outs, nothing for an input node.
[[nodiscard]] std::int32_t nodeDelay(const Gate& gate);

}  // namespace gatepaths
