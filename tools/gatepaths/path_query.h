// Paths chosen by where they start, what they pass and where they end: a
// query names node sets, and its QueryGraph keeps only the paths that meet
// them, so that a PathSearch on it lists the K longest or shortest of those
// paths exactly. query_names.h turns the patterns of a command line into
// those node sets.
//
// For a tool that draws or reports chosen paths:
//
//   std::optional<PathQuery> query = resolveQuery(graph, notes, patterns, &error);
//   QueryGraph chosen(graph, *query);
//   PathSearch search = querySearch(chosen, Measure::Longest);
//   for (const FoundPath& path : search.find(k)) use(search.expand(path));
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/gatepaths/arrival_graph.h"
#include "tools/gatepaths/path_engine.h"

namespace gatepaths {

/// Which paths a search may list. Node sets hold ArrivalGraph numbers.
struct PathQuery {
  /// Where a path may start; empty: at any input node.
  std::vector<std::uint32_t> from;
  /// Sets a path passes in this order, each met by a node of its own.
  std::vector<std::vector<std::uint32_t>> through;
  /// Where a path may end (its last node); empty: at any node that feeds the
  /// output node. The output node itself stands for those nodes.
  std::vector<std::uint32_t> to;
  /// Leaves out paths that pass no gate (an input node wired to an end).
  bool skipWires = false;
};

/// The circuit's paths that a query allows, as a graph of its own: each of
/// its nodes is a circuit node met with a count of the through sets passed
/// so far, reached from an allowed start, and timed afresh for both
/// measures. Ties keep the analysis's choice, then the smaller number, so a
/// search's path 1 is pathspan's path wherever the query allows that path.
class QueryGraph {
 public:
  QueryGraph(const ArrivalGraph& graph, const PathQuery& query);

  [[nodiscard]] const ArrivalGraph& graph() const { return *graph_; }
  /// The ends that some allowed path reaches (ArrivalGraph numbers), ascending.
  [[nodiscard]] std::vector<std::uint32_t> endpoints() const;
  /// Paths left out by PathQuery::skipWires.
  [[nodiscard]] std::uint64_t skippedWires() const { return skippedWires_; }

  // For the search: nodes 0 .. size() - 1, then the sink, fed by the ends.
  [[nodiscard]] std::uint32_t size() const { return static_cast<std::uint32_t>(original_.size()); }
  [[nodiscard]] std::uint32_t original(std::uint32_t node) const { return original_[node]; }
  /// The best arrival at the node's inputs for `measure`.
  [[nodiscard]] std::int32_t value(std::uint32_t node, Measure measure) const {
    return value_[slotOf(measure)][node];
  }
  [[nodiscard]] std::uint32_t pred(std::uint32_t node, Measure measure) const {
    return pred_[slotOf(measure)][node];
  }
  [[nodiscard]] const std::uint32_t* inBegin(std::uint32_t node) const {
    return inFrom_.data() + inStart_[node];
  }
  [[nodiscard]] const std::uint32_t* inEnd(std::uint32_t node) const {
    return inFrom_.data() + inStart_[node + 1];
  }
  /// The end node that stands for `endpoint`, or kNone.
  [[nodiscard]] std::uint32_t endOf(std::uint32_t endpoint) const;

 private:
  // The tables of each measure: 0 longest, 1 shortest.
  static int slotOf(Measure measure) { return measure == Measure::Longest ? 0 : 1; }
  // Per measure, whether a node's chain of preds is the analysis's own chain.
  using Recorded = std::vector<std::uint8_t>[2];
  void choose(const std::uint32_t* begin, const std::uint32_t* end, int slot,
              std::uint32_t preferred, const std::vector<std::uint8_t>& recorded,
              std::int32_t& best, std::uint32_t& pred) const;
  std::uint32_t make(std::uint32_t node, Recorded& recorded);
  void addSink(const PathQuery& query, const std::vector<std::uint32_t>& made, std::uint32_t stride,
               const Recorded& recorded);

  const ArrivalGraph* graph_;
  std::vector<std::uint32_t> original_;
  std::vector<std::int32_t> value_[2];  // size() + 1: the sink last
  std::vector<std::uint32_t> pred_[2];
  std::vector<std::uint32_t> inStart_;  // size() + 2 offsets into inFrom_
  std::vector<std::uint32_t> inFrom_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> endsByOriginal_;  // circuit node, ours
  std::uint64_t skippedWires_ = 0;
};

/// The search of the paths a query allows; with `endpoint`, those of them
/// that end there. `query` must outlive the search.
[[nodiscard]] PathSearch querySearch(const QueryGraph& query, Measure measure,
                                     std::uint32_t endpoint = ArrivalGraph::kNone);

/// The found paths of one measure under a query, each listed whole.
[[nodiscard]] std::vector<Path> worstPaths(const QueryGraph& query, Measure measure,
                                           std::size_t count);

}  // namespace gatepaths
