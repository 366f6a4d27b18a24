// Deviations from the recorded path, best first. A path is the recorded
// path of the output node with a sequence of sidetracks: at node v it takes
// the edge from u instead of from v's recorded predecessor, then follows
// u's recorded chain. A sidetrack loses loss(u, v) against the recorded
// chain; a path's delay is the best delay less the losses of its
// sidetracks. The sidetracks available behind a node are kept in a
// persistent leftist heap shared along recorded chains (built only for the
// nodes the search reaches); each node's own sidetracks are a sorted list.
#include "tools/gatepaths/path_engine.h"

#include <algorithm>
#include <queue>
#include <unordered_map>
#include <utility>

#include "analysis/delay_analysis.h"

namespace gatepaths {

namespace {

constexpr std::uint32_t kNone = ArrivalGraph::kNone;

bool isTimed(const Gate& gate) {
  if (gate.arrived < gate.inputs) return false;
  return isInputNode(gate) || gate.longestPred != nullptr;
}

}  // namespace

ArrivalGraph::ArrivalGraph(AVLTree& index, const Gate* outputNode) {
  index.forEach([&](Gate& gate) { gates_.push_back(&gate); });
  const std::size_t n = gates_.size();
  std::vector<std::int32_t> arrived(n);
  timed_.resize(n);
  inStart_.assign(n + 1, 0);
  std::uint64_t edges = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Gate& gate = *gates_[i];
    timed_[i] = isTimed(gate) ? 1 : 0;
    untimed_ += timed_[i] == 0 ? 1 : 0;
    arrived[i] = gate.arrived;
    gate.arrived = static_cast<std::int32_t>(i);  // the dense number, until restored below
    if (&gate == outputNode) output_ = static_cast<std::uint32_t>(i);
    inStart_[i] = static_cast<std::uint32_t>(edges);
    edges += gate.inputs > 0 ? static_cast<std::uint64_t>(gate.inputs) : 0;
  }
  inStart_[n] = static_cast<std::uint32_t>(edges);
  inFrom_.resize(edges);
  std::vector<std::uint32_t> fill(inStart_.begin(), inStart_.end() - 1);
  longestPred_.resize(n);
  shortestPred_.resize(n);
  auto number = [](const Gate* gate) {
    return gate == nullptr ? kNone : static_cast<std::uint32_t>(gate->arrived);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Gate& gate = *gates_[i];
    longestPred_[i] = number(gate.longestPred);
    shortestPred_[i] = number(gate.shortestPred);
    for (const GateLink* edge = gate.fanoutList; edge != nullptr; edge = edge->next) {
      const auto target = static_cast<std::uint32_t>(edge->gate->arrived);
      if (fill[target] < inStart_[target + 1])
        inFrom_[fill[target]++] = static_cast<std::uint32_t>(i);
    }
  }
  for (std::size_t i = 0; i < n; ++i) gates_[i]->arrived = arrived[i];
}

std::uint32_t ArrivalGraph::pathStart(std::uint32_t node, Measure measure) {
  std::vector<std::uint32_t>& start = start_[measure == Measure::Longest ? 0 : 1];
  if (start.empty()) start.assign(gates_.size(), kNone);
  if (!timed(node)) return kNone;
  // Walk up to a node whose start is known, then hand it to the whole walk.
  std::vector<std::uint32_t> walk;
  std::uint32_t at = node;
  std::uint32_t found = kNone;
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

namespace {

struct Sidetrack {
  std::int64_t loss;
  std::uint32_t from;  // u: the predecessor taken instead
  std::uint32_t at;    // v
};

bool better(const Sidetrack& a, const Sidetrack& b) {
  return a.loss != b.loss ? a.loss < b.loss : a.from < b.from;
}

// A node of the persistent heap of sidetrack lists: its element is the list
// of node `at`, keyed by that list's first sidetrack.
struct HeapNode {
  std::uint32_t first;  // index of the list's first sidetrack in Search::sides
  std::int32_t left = -1;
  std::int32_t right = -1;
  std::int32_t rank = 1;
};

// A candidate path: the sidetracks of `prefix` (a listed path, -1 for the
// recorded one) followed by sidetrack `side`, found in heap node `heap`.
struct Candidate {
  std::int64_t loss;
  std::uint64_t serial;  // equal losses: first found first
  std::int32_t heap;
  std::uint32_t side;
  std::int32_t prefix;
};

struct Later {
  bool operator()(const Candidate& a, const Candidate& b) const {
    return a.loss != b.loss ? a.loss > b.loss : a.serial > b.serial;
  }
};

class Search {
 public:
  Search(const ArrivalGraph& graph, Measure measure) : graph_(graph), measure_(measure) {}

  std::vector<Path> run(std::size_t count);

 private:
  std::int32_t value(std::uint32_t node) const {
    const Gate& gate = graph_.gate(node);
    return measure_ == Measure::Longest ? gate.maxArrival : gate.minArrival;
  }
  std::int64_t loss(std::uint32_t from, std::uint32_t at) const {
    const std::int64_t passed = passedArrival(graph_.gate(from), value(from));
    return measure_ == Measure::Longest ? value(at) - passed : passed - value(at);
  }
  std::uint32_t pred(std::uint32_t node) const { return graph_.pred(node, measure_); }

  // The node's sidetracks as [begin, end) in sides_, sorted best first.
  std::pair<std::uint32_t, std::uint32_t> ownSides(std::uint32_t node);
  // The heap of the sidetrack lists of every node on the recorded chain from `node`.
  std::int32_t chainHeap(std::uint32_t node);
  std::int32_t merge(std::int32_t a, std::int32_t b);
  std::int64_t key(std::int32_t heap) const { return sides_[heaps_[heap].first].loss; }
  bool before(std::int32_t a, std::int32_t b) const {
    return better(sides_[heaps_[a].first], sides_[heaps_[b].first]);
  }
  void offer(std::int64_t base, std::int32_t heap, std::uint32_t side, std::int32_t prefix);
  Path pathOf(std::int32_t listed) const;

  const ArrivalGraph& graph_;
  const Measure measure_;
  std::vector<Sidetrack> sides_;
  std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> ownSides_;
  std::vector<HeapNode> heaps_;
  std::unordered_map<std::uint32_t, std::int32_t> chainHeaps_;
  std::priority_queue<Candidate, std::vector<Candidate>, Later> queue_;
  std::uint64_t serial_ = 0;
  // Listed paths: their last sidetrack and the listed path they extend.
  std::vector<std::pair<std::uint32_t, std::int32_t>> listed_;
};

std::pair<std::uint32_t, std::uint32_t> Search::ownSides(std::uint32_t node) {
  const auto found = ownSides_.find(node);
  if (found != ownSides_.end()) return found->second;
  const auto begin = static_cast<std::uint32_t>(sides_.size());
  const std::uint32_t recorded = pred(node);
  if (recorded != kNone) {
    // Two edges between one pair of nodes make one path: one sidetrack per source.
    std::vector<std::uint32_t> sources(graph_.inBegin(node), graph_.inEnd(node));
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    for (std::uint32_t from : sources) {
      if (from == recorded || !graph_.timed(from)) continue;
      sides_.push_back({loss(from, node), from, node});
    }
    std::sort(sides_.begin() + begin, sides_.end(), better);
  }
  const std::pair range{begin, static_cast<std::uint32_t>(sides_.size())};
  ownSides_.emplace(node, range);
  return range;
}

std::int32_t Search::merge(std::int32_t a, std::int32_t b) {
  // Leftist: the right spine has O(log n) nodes, so the recursion is shallow.
  if (a < 0) return b;
  if (b < 0) return a;
  if (before(b, a)) std::swap(a, b);
  const auto copy = static_cast<std::int32_t>(heaps_.size());
  const HeapNode top = heaps_[a];
  heaps_.push_back(top);
  const std::int32_t right = merge(heaps_[a].right, b);
  HeapNode& node = heaps_[copy];
  node.right = right;
  const std::int32_t leftRank = node.left < 0 ? 0 : heaps_[node.left].rank;
  const std::int32_t rightRank = heaps_[right].rank;
  if (leftRank < rightRank) std::swap(node.left, node.right);
  node.rank = 1 + (node.right < 0 ? 0 : heaps_[node.right].rank);
  return copy;
}

std::int32_t Search::chainHeap(std::uint32_t node) {
  // Down the recorded chain to a node already done, then back up: no recursion.
  std::vector<std::uint32_t> todo;
  std::int32_t heap = -1;
  for (std::uint32_t at = node; at != kNone; at = pred(at)) {
    const auto found = chainHeaps_.find(at);
    if (found != chainHeaps_.end()) {
      heap = found->second;
      break;
    }
    todo.push_back(at);
    if (todo.size() > graph_.size()) break;  // a chain never loops; stay finite anyway
  }
  for (auto at = todo.rbegin(); at != todo.rend(); ++at) {
    const auto [begin, end] = ownSides(*at);
    if (begin != end) {
      const auto single = static_cast<std::int32_t>(heaps_.size());
      heaps_.push_back({begin});
      heap = merge(heap, single);
    }
    chainHeaps_.emplace(*at, heap);
  }
  return heap;
}

void Search::offer(std::int64_t base, std::int32_t heap, std::uint32_t side, std::int32_t prefix) {
  queue_.push({base + sides_[side].loss, serial_++, heap, side, prefix});
}

Path Search::pathOf(std::int32_t listed) const {
  std::vector<std::uint32_t> turns;  // sidetracks from the output node on
  for (std::int32_t at = listed; at >= 0; at = listed_[static_cast<std::size_t>(at)].second) {
    turns.push_back(listed_[static_cast<std::size_t>(at)].first);
  }
  std::reverse(turns.begin(), turns.end());
  std::vector<std::uint32_t> nodes;
  std::size_t next = 0;
  for (std::uint32_t at = graph_.outputNode(); nodes.size() <= graph_.size();) {
    std::uint32_t up = pred(at);
    if (next < turns.size() && sides_[turns[next]].at == at) up = sides_[turns[next++]].from;
    if (up == kNone) break;
    nodes.push_back(up);
    at = up;
  }
  Path path;
  std::int32_t arrival = 0;
  for (auto at = nodes.rbegin(); at != nodes.rend(); ++at) {
    const Gate& gate = graph_.gate(*at);
    arrival = passedArrival(gate, arrival);
    path.nodes.push_back(&gate);
    path.arrivals.push_back(arrival);
  }
  path.delay = arrival;
  return path;
}

std::vector<Path> Search::run(std::size_t count) {
  std::vector<Path> paths;
  const std::uint32_t output = graph_.outputNode();
  if (count == 0 || output == kNone || pred(output) == kNone) return paths;
  paths.push_back(pathOf(-1));
  const std::int32_t first = chainHeap(output);
  if (first >= 0) offer(0, first, heaps_[first].first, -1);
  while (paths.size() < count && !queue_.empty()) {
    const Candidate best = queue_.top();
    queue_.pop();
    const auto self = static_cast<std::int32_t>(listed_.size());
    listed_.emplace_back(best.side, best.prefix);
    paths.push_back(pathOf(self));
    const std::int64_t base = best.loss - sides_[best.side].loss;
    const HeapNode& node = heaps_[best.heap];
    // The next sidetrack of the same node; at a list's head, the heap's children too.
    const auto [begin, end] = ownSides(sides_[best.side].at);
    if (best.side + 1 < end) offer(base, best.heap, best.side + 1, best.prefix);
    if (best.side == begin) {
      const std::int32_t left = node.left;
      const std::int32_t right = node.right;
      if (left >= 0) offer(base, left, heaps_[left].first, best.prefix);
      if (right >= 0) offer(base, right, heaps_[right].first, best.prefix);
    }
    // One more sidetrack, behind this one.
    const std::int32_t behind = chainHeap(sides_[best.side].from);
    if (behind >= 0) offer(best.loss, behind, heaps_[behind].first, self);
  }
  return paths;
}

// Equal delays by node numbers from the input node on.
bool numberedBefore(const Path& a, const Path& b) {
  return std::lexicographical_compare(a.nodes.begin(), a.nodes.end(), b.nodes.begin(),
                                      b.nodes.end(),
                                      [](const Gate* x, const Gate* y) { return x->id < y->id; });
}

}  // namespace

std::vector<Path> worstPaths(const ArrivalGraph& graph, Measure measure, std::size_t count) {
  std::vector<Path> paths = Search(graph, measure).run(count);
  if (paths.size() > 2) {
    std::stable_sort(paths.begin() + 1, paths.end(), [measure](const Path& a, const Path& b) {
      if (a.delay != b.delay)
        return measure == Measure::Longest ? a.delay > b.delay : a.delay < b.delay;
      return numberedBefore(a, b);
    });
  }
  return paths;
}

}  // namespace gatepaths
