// PathSearch on the analysis's own timing, and what every PathSearch hands
// out whatever its view: its paths, their pieces and their nodes.
#include "tools/gatepaths/path_engine.h"

#include <utility>

#include "tools/gatepaths/sidetrack_search.h"

namespace gatepaths {

namespace {

constexpr std::uint32_t kNone = ArrivalGraph::kNone;

// The analysis's own timing: every path into the output node, or into one
// endpoint (then a sink numbered size() after the records, fed by it alone).
class ArrivalView {
 public:
  // An `endpoint` of kNone selects the whole circuit. Any other value must be the number of a
  // record, since the methods look it up in the graph.
  ArrivalView(const ArrivalGraph& graph, Measure measure, std::uint32_t endpoint)
      : graph_(&graph), measure_(measure), endpoint_(endpoint) {}

  [[nodiscard]] const ArrivalGraph& graph() const { return *graph_; }
  // With 100 records and endpoint 42, size() is 101 and the sink is node 100, whose only incoming
  // edge comes from 42.
  [[nodiscard]] std::uint32_t size() const { return graph_->size() + (endpoint_ == kNone ? 0 : 1); }
  [[nodiscard]] std::uint32_t sink() const {
    return endpoint_ == kNone ? graph_->outputNode() : graph_->size();
  }
  // For records only: the added sink has no Gate, which is why value() and pred() test for it
  // first.
  [[nodiscard]] const Gate& gate(std::uint32_t node) const { return graph_->gate(node); }
  [[nodiscard]] std::int32_t value(std::uint32_t node) const {
    // The added sink's value is what the endpoint passes on. The recursion is one level deep,
    // because the endpoint is itself a record.
    if (node == graph_->size()) return passedArrival(gate(endpoint_), value(endpoint_));
    const Gate& at = gate(node);
    return measure_ == Measure::Longest ? at.maxArrival : at.minArrival;
  }
  [[nodiscard]] std::uint32_t pred(std::uint32_t node) const {
    // An endpoint that was never timed gives the sink no predecessor, hence no recorded path.
    if (node == graph_->size()) return graph_->timed(endpoint_) ? endpoint_ : kNone;
    return graph_->pred(node, measure_);
  }
  [[nodiscard]] const std::uint32_t* inBegin(std::uint32_t node) const {
    // Points at this view's own member, so the one-element range is valid only while this very
    // object lives; a copy has its own.
    return node == graph_->size() ? &endpoint_ : graph_->inBegin(node);
  }
  [[nodiscard]] const std::uint32_t* inEnd(std::uint32_t node) const {
    return node == graph_->size() ? &endpoint_ + 1 : graph_->inEnd(node);
  }
  [[nodiscard]] bool usable(std::uint32_t node) const { return graph_->timed(node); }
  // The view keeps the graph's numbering, so nothing needs translating.
  [[nodiscard]] std::uint32_t original(std::uint32_t node) const { return node; }
  // Replaces the endpoint instead of adding another sink, so calling it on a view that already has
  // one works too.
  [[nodiscard]] ArrivalView into(std::uint32_t endpoint) const {
    return {*graph_, measure_, endpoint};
  }

 private:
  const ArrivalGraph* graph_;
  Measure measure_;
  std::uint32_t endpoint_;
};

// Makes a mismatch with the concept show up here.
static_assert(SearchView<ArrivalView>);

}  // namespace

// over() builds a whole PathSearch for the view, and this constructor delegates to the move
// constructor to take over its state.
PathSearch::PathSearch(const ArrivalGraph& graph, Measure measure)
    : PathSearch(over(ArrivalView(graph, measure, kNone), measure)) {}

PathSearch::PathSearch(const ArrivalGraph& graph, Measure measure, std::uint32_t endpoint)
    : PathSearch(over(ArrivalView(graph, measure, endpoint), measure)) {}

PathSearch::PathSearch(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defaulted here rather than in the header, where State is only declared: destroying or replacing
// a unique_ptr needs the complete type.
PathSearch::~PathSearch() = default;
PathSearch::PathSearch(PathSearch&&) noexcept = default;
PathSearch& PathSearch::operator=(PathSearch&&) noexcept = default;

std::unique_ptr<PathSearch> PathSearch::into(std::uint32_t endpoint) {
  // Uses new because the constructor is private and std::make_unique could not call it.
  return std::unique_ptr<PathSearch>(new PathSearch(state_->into(endpoint)));
}

// Drains the search from start() on, so it returns fewer than `count` paths when next() runs out
// early.
std::vector<FoundPath> PathSearch::find(std::size_t count) {
  start(count);
  std::vector<FoundPath> paths;
  for (FoundPath path; next(path);) paths.push_back(path);
  return paths;
}

void PathSearch::start(std::size_t count) {
  state_->start(count);
}

void PathSearch::extend(std::size_t more) {
  state_->extend(more);
}

bool PathSearch::next(FoundPath& path) {
  return state_->next(path);
}

const ArrivalGraph& PathSearch::graph() const {
  return state_->graph();
}

const std::vector<std::uint32_t>& PathSearch::firstPath() const {
  return state_->firstPath();
}

const std::vector<std::int32_t>& PathSearch::firstArrivals() const {
  return state_->firstArrivals();
}

std::vector<PathPiece> PathSearch::pieces(const FoundPath& path) {
  return state_->pieces(path);
}

// Nodes and arrivals are added in step, so index i means the same node in both. Stretches of path
// 1 are written out, so the cost is the full length of the path.
Path PathSearch::expand(const FoundPath& found) {
  Path path;
  path.delay = found.delay;
  const ArrivalGraph& graph = state_->graph();
  forEachNode(pieces(found), [&](std::uint32_t node, std::int32_t arrival) {
    path.nodes.push_back(&graph.gate(node));
    path.arrivals.push_back(arrival);
  });
  return path;
}

// A FoundPath means something only to the search that found it, so the same search must expand it.
std::vector<Path> worstPaths(PathSearch& search, std::size_t count) {
  std::vector<Path> paths;
  for (const FoundPath& found : search.find(count)) paths.push_back(search.expand(found));
  return paths;
}

// The search may end with this function: the returned paths point at records in the index, which
// must outlive them.
std::vector<Path> worstPaths(const ArrivalGraph& graph, Measure measure, std::size_t count) {
  PathSearch search(graph, measure);
  return worstPaths(search, count);
}

}  // namespace gatepaths
