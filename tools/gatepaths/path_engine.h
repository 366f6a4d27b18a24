// The K longest and K shortest paths from an input node to the output node of
// a timed circuit. The first of each is the path the analysis recorded (its
// longestPred or shortestPred chain); the others are deviations from it on
// the arrival graph, taken best first from persistent heaps (Eppstein's
// scheme, built lazily), so the work after one linear pass is about
// O(log K) per path step. The same search runs on any graph a SearchView
// presents in the arrival graph's terms (a query's graph, say).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "circuit/gate.h"
#include "tools/gatepaths/arrival_graph.h"

namespace gatepaths {

/// One path, input node first; the output node is not listed.
struct Path {
  std::int32_t delay = 0;
  std::vector<const Gate*> nodes;
  std::vector<std::int32_t> arrivals;  ///< per node: the time it passes on along this path
};

/// One path found by a PathSearch: its delay and its sidetracks (private).
struct FoundPath {
  std::int32_t delay = 0;
  std::int32_t listed = -1;  ///< -1 for the recorded path
};

/// A piece of a path, input first: one node, or a stretch of path 1.
struct PathPiece {
  std::uint32_t node = 0;  ///< the node (when `stretch` is false)
  bool stretch = false;    ///< nodes `first` to `last` of path 1, input first
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::int32_t arrival = 0;  ///< what the piece's last node passes on along this path

  /// The nodes the piece stands for.
  [[nodiscard]] std::uint32_t length() const { return stretch ? last - first + 1 : 1; }
};

/// A graph the search runs on: dense nodes 0 .. size() - 1, each standing for
/// an ArrivalGraph node (original()), with a value (the best arrival at its
/// inputs for the view's measure), the predecessor that gives it and the
/// edges into it grouped by source. Every path ends at sink(), which is not
/// listed; into(endpoint) is the same view with a sink fed by the one
/// ArrivalGraph node `endpoint`.
template <typename View>
concept SearchView = std::copyable<View> && requires(const View view, std::uint32_t node) {
  { view.graph() } -> std::same_as<const ArrivalGraph&>;
  { view.size() } -> std::same_as<std::uint32_t>;
  { view.sink() } -> std::same_as<std::uint32_t>;
  { view.gate(node) } -> std::same_as<const Gate&>;
  { view.value(node) } -> std::same_as<std::int32_t>;
  { view.pred(node) } -> std::same_as<std::uint32_t>;
  { view.inBegin(node) } -> std::same_as<const std::uint32_t*>;
  { view.inEnd(node) } -> std::same_as<const std::uint32_t*>;
  { view.usable(node) } -> std::same_as<bool>;
  { view.original(node) } -> std::same_as<std::uint32_t>;
  { view.into(node) } -> std::same_as<View>;
};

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
  /// The paths of the graph `view` presents (sidetrack_search.h defines it).
  template <SearchView View>
  [[nodiscard]] static PathSearch over(View view, Measure measure);
  ~PathSearch();
  PathSearch(PathSearch&&) noexcept;
  PathSearch& operator=(PathSearch&&) noexcept;

  /// The `count` longest (or shortest) distinct node sequences from an input
  /// node to the output node, by delay (largest first for Longest, smallest
  /// first for Shortest). Equal delays: read from the output node back, at
  /// the first node where two paths part, the one that keeps the recorded
  /// predecessor comes first, otherwise the one with the smaller number
  /// there; so path 1 is the recorded path. Fewer when fewer exist; when
  /// more than fit share the last delay, those found first are kept. Once
  /// per search, in place of start().
  [[nodiscard]] std::vector<FoundPath> find(std::size_t count);
  /// The same paths one at a time, each found as it is taken: next() hands
  /// them out after start(count) (a group of paths of one delay is found
  /// whole, to be put in order). Memory grows with the paths taken by the
  /// candidates' heap alone.
  void start(std::size_t count);
  [[nodiscard]] bool next(FoundPath& path);
  /// Lets next() go on for `more` paths after the last that start() allowed:
  /// the group at the boundary is then handed out in two parts, each in
  /// order, so the paths beyond are for counting rather than showing.
  void extend(std::size_t more);

  [[nodiscard]] const ArrivalGraph& graph() const;
  /// Path 1's nodes, input first (empty when the output node was never
  /// reached); for a search made by into(), its maker's path 1.
  [[nodiscard]] const std::vector<std::uint32_t>& firstPath() const;
  /// The arrival each node of path 1 passes on along it.
  [[nodiscard]] const std::vector<std::int32_t>& firstArrivals() const;
  /// A found path as pieces, input first; O(sidetracks + nodes off path 1).
  [[nodiscard]] std::vector<PathPiece> pieces(const FoundPath& path);
  /// Calls `visit(node, arrival)` for the nodes of pieces[from..to) of one
  /// path, input first, with the arrival each passes on along the path.
  template <typename Visit>
  void forEachNode(const std::vector<PathPiece>& pieces, std::size_t from, std::size_t to,
                   Visit visit) const;
  template <typename Visit>
  void forEachNode(const std::vector<PathPiece>& pieces, Visit visit) const {
    forEachNode(pieces, 0, pieces.size(), visit);
  }
  /// A found path, every node listed.
  [[nodiscard]] Path expand(const FoundPath& path);

  /// The paths of this search (the same circuit or view, the same measure)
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
[[nodiscard]] std::vector<Path> worstPaths(PathSearch& search, std::size_t count);
[[nodiscard]] std::vector<Path> worstPaths(const ArrivalGraph& graph, Measure measure,
                                           std::size_t count);

template <typename Visit>
void PathSearch::forEachNode(const std::vector<PathPiece>& pieces, std::size_t from, std::size_t to,
                             Visit visit) const {
  const std::vector<std::uint32_t>& first = firstPath();
  const std::vector<std::int32_t>& arrivals = firstArrivals();
  std::int32_t arrival = from == 0 ? 0 : pieces[from - 1].arrival;
  for (std::size_t p = from; p < to; ++p) {
    const PathPiece& piece = pieces[p];
    if (!piece.stretch) {
      visit(piece.node, piece.arrival);
    } else {
      // Along a stretch the arrivals are path 1's, shifted by where this
      // path enters it (modulo 2^32, as the arrivals add up).
      const auto before =
          piece.first == 0 ? 0u : static_cast<std::uint32_t>(arrivals[piece.first - 1]);
      const auto base = piece.first == 0 ? 0u : static_cast<std::uint32_t>(arrival);
      for (std::uint32_t n = piece.first; n <= piece.last; ++n) {
        const auto gained = static_cast<std::uint32_t>(arrivals[n]) - before;
        visit(first[n], static_cast<std::int32_t>(base + gained));
      }
    }
    arrival = piece.arrival;
  }
}

}  // namespace gatepaths
