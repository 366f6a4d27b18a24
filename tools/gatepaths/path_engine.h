// The K longest and K shortest paths from an input node to the output node of
// a timed circuit. The first of each is the path the analysis recorded (its
// longestPred or shortestPred chain); the others are deviations from it on
// the arrival graph, taken best first from persistent heaps (Eppstein's
// scheme, built lazily), so the work after one linear pass is about
// O(log K) per path step.
#pragma once

#include <cstddef>
#include <cstdint>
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
  /// After propagateDelays on the records of `index`. The records' `arrived`
  /// fields are borrowed while the graph is built and restored.
  ArrivalGraph(AVLTree& index, const Gate* outputNode);

  [[nodiscard]] std::uint32_t size() const { return static_cast<std::uint32_t>(gates_.size()); }
  [[nodiscard]] const Gate& gate(std::uint32_t node) const { return *gates_[node]; }
  [[nodiscard]] std::uint32_t outputNode() const { return output_; }
  /// Whether all edges into the node were propagated (false on a cycle through 0).
  [[nodiscard]] bool timed(std::uint32_t node) const { return timed_[node] != 0; }
  [[nodiscard]] std::uint32_t untimedCount() const { return untimed_; }
  /// The recorded predecessor for `measure`, or kNone.
  [[nodiscard]] std::uint32_t pred(std::uint32_t node, Measure measure) const {
    return measure == Measure::Longest ? longestPred_[node] : shortestPred_[node];
  }
  /// Sources of the edges into `node`, one per edge, grouped by source.
  [[nodiscard]] const std::uint32_t* inBegin(std::uint32_t node) const {
    return inFrom_.data() + inStart_[node];
  }
  [[nodiscard]] const std::uint32_t* inEnd(std::uint32_t node) const {
    return inFrom_.data() + inStart_[node + 1];
  }
  /// The node where the recorded path into `node` starts (an input node), or kNone.
  [[nodiscard]] std::uint32_t pathStart(std::uint32_t node, Measure measure);

  static constexpr std::uint32_t kNone = UINT32_MAX;

 private:
  std::vector<Gate*> gates_;  // in the index's order
  std::vector<std::uint8_t> timed_;
  std::vector<std::uint32_t> longestPred_;
  std::vector<std::uint32_t> shortestPred_;
  std::vector<std::uint32_t> inStart_;  // size() + 1 offsets into inFrom_
  std::vector<std::uint32_t> inFrom_;
  std::vector<std::uint32_t> start_[2];  // memo of pathStart, filled on demand
  std::uint32_t output_ = kNone;
  std::uint32_t untimed_ = 0;
};

/// The `count` longest (or shortest) distinct node sequences from an input
/// node to the output node, path 1 being the recorded one, the rest by delay
/// (largest first for Longest, smallest first for Shortest); equal delays by
/// their node numbers from the input node on. Fewer when fewer exist.
[[nodiscard]] std::vector<Path> worstPaths(const ArrivalGraph& graph, Measure measure,
                                           std::size_t count);

}  // namespace gatepaths
