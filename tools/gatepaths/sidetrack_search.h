// The search behind PathSearch, for any graph a SearchView presents:
// deviations from the recorded path, best first. A path is the recorded
// path of the sink with a sequence of sidetracks: at node v it takes the
// edge from u instead of from v's recorded predecessor, then follows u's
// recorded chain. A sidetrack loses loss(u, v) against the recorded chain;
// a path's delay is the best delay less the losses of its sidetracks. The
// sidetracks available behind a node are kept in a persistent leftist heap
// shared along recorded chains (built only for the nodes the search
// reaches); each node's own sidetracks are a sorted list. Included only
// where a view is turned into a PathSearch.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <queue>
#include <utility>
#include <vector>

#include "analysis/delay_analysis.h"
#include "tools/gatepaths/path_engine.h"

namespace gatepaths {

struct PathSearch::State {
  virtual ~State() = default;
  virtual void start(std::size_t count) = 0;
  virtual void extend(std::size_t more) = 0;
  virtual bool next(FoundPath& path) = 0;
  virtual std::vector<PathPiece> pieces(const FoundPath& path) = 0;
  virtual const ArrivalGraph& graph() const = 0;
  virtual const std::vector<std::uint32_t>& firstPath() = 0;
  virtual const std::vector<std::int32_t>& firstArrivals() = 0;
  virtual std::unique_ptr<State> into(std::uint32_t endpoint) = 0;
};

namespace detail {

inline constexpr std::uint32_t kNone = ArrivalGraph::kNone;

struct Sidetrack {
  std::int64_t loss;
  std::uint32_t from;  // u: the predecessor taken instead
  std::uint32_t at;    // v
};

inline bool better(const Sidetrack& a, const Sidetrack& b) {
  return a.loss != b.loss ? a.loss < b.loss : a.from < b.from;
}

// A node of the persistent heap of sidetrack lists: its element is the list
// of node `at`, keyed by that list's first sidetrack.
struct HeapNode {
  std::uint32_t first;  // index of the list's first sidetrack in Search::sidetracks_
  std::int32_t left = -1;
  std::int32_t right = -1;
  std::int32_t rank = 1;
};

// A candidate path: the sidetracks of `prefix` (a listed path, -1 for the
// recorded one) followed by sidetrack `sidetrack`, found in heap node `heap`.
struct Candidate {
  std::int64_t loss;
  std::uint64_t serial;  // equal losses: first found first
  std::int32_t heap;
  std::uint32_t sidetrack;
  std::int32_t prefix;
};

struct Later {
  bool operator()(const Candidate& a, const Candidate& b) const {
    return a.loss != b.loss ? a.loss > b.loss : a.serial > b.serial;
  }
};

// A per-node array that starts all zero and whose untouched parts cost
// nothing: calloc hands out pages the kernel maps on their first write, so
// a search that reaches a small part of a huge circuit pays for that part.
// Taken on first use: a search into one endpoint that finds one path needs
// none of its own (on hyp, 256 such searches took about 30 ms when each
// made all of them).
template <typename T>
class NodeArray {
 public:
  explicit NodeArray(std::size_t size) : size_(size == 0 ? 1 : size) {}
  T& operator[](std::size_t node) { return data()[node]; }
  const T& operator[](std::size_t node) const { return data()[node]; }

 private:
  T* data() const {
    if (data_ == nullptr) {
      data_.reset(static_cast<T*>(std::calloc(size_, sizeof(T))));
      if (data_ == nullptr) throw std::bad_alloc();
    }
    return data_.get();
  }
  struct Free {
    void operator()(T* data) const { std::free(data); }
  };
  std::size_t size_;
  mutable std::unique_ptr<T, Free> data_;
};

// A node's sidetracks in Search::sidetracks_, begin + 1 (0: not made yet).
struct SidetrackRange {
  std::uint32_t begin1;
  std::uint32_t end;
};

// Path 1 as the pieces of a search name it: the recorded chain into the
// sink of the search that made it, which searches into single endpoints
// share (a recorded chain that meets it follows it to its input node).
struct Reference {
  explicit Reference(std::size_t size) : on(size) {}
  std::vector<std::uint32_t> nodes;    // input first, in the view's numbers
  std::vector<std::uint32_t> shown;    // the same as ArrivalGraph numbers
  std::vector<std::int32_t> arrivals;  // along it
  NodeArray<std::uint32_t> on;         // node -> index in nodes + 1; 0: not on it
};

// What a search learns of its graph: the memo of recorded predecessors, the
// sidetracks of each node and the persistent heaps along recorded chains,
// each node's depth. None of it depends on the sink, so the searches into
// single endpoints share their maker's (the sink's entries are kept apart).
struct Memo {
  explicit Memo(std::size_t size) : preds(size), ranges(size), chainHeaps(size), depths(size) {}
  NodeArray<std::uint32_t> preds;
  std::vector<Sidetrack> sidetracks;
  NodeArray<SidetrackRange> ranges;
  std::vector<HeapNode> heaps;
  NodeArray<std::int32_t> chainHeaps;
  NodeArray<std::int64_t> depths;
};

// The search over a view: dense nodes 0 .. size() - 1 with a value each (the
// best arrival at its inputs for the measure), the predecessor that gives
// it and the edges into it grouped by source; every path ends at sink(),
// which is not listed.
template <typename View>
struct Search final : PathSearch::State {
  Search(View view, Measure measure)
      : Search(view, measure, nullptr, std::make_shared<Memo>(view.size())) {}
  Search(View view, Measure measure, std::shared_ptr<const Reference> reference,
         std::shared_ptr<Memo> memo)
      : view_(std::move(view)),
        measure_(measure),
        memo_(std::move(memo)),
        preds_(memo_->preds),
        sidetracks_(memo_->sidetracks),
        ranges_(memo_->ranges),
        heaps_(memo_->heaps),
        chainHeaps_(memo_->chainHeaps),
        depths_(memo_->depths),
        ref_(std::move(reference)) {}

  void start(std::size_t count) override { wanted_ = count; }
  void extend(std::size_t more) override { wanted_ += more; }
  bool next(FoundPath& path) override {
    if (batchAt_ == batch_.size() && !takeBatch()) return false;
    path = batch_[batchAt_++];
    return true;
  }
  std::vector<PathPiece> pieces(const FoundPath& path) override;
  const ArrivalGraph& graph() const override { return view_.graph(); }
  const std::vector<std::uint32_t>& firstPath() override {
    markFirstPath();
    return ref_->shown;
  }
  const std::vector<std::int32_t>& firstArrivals() override {
    markFirstPath();
    return ref_->arrivals;
  }
  std::unique_ptr<PathSearch::State> into(std::uint32_t endpoint) override {
    markFirstPath();
    return std::make_unique<Search>(view_.into(endpoint), measure_, ref_, memo_);
  }

  std::int32_t value(std::uint32_t node) const { return view_.value(node); }
  std::int64_t loss(std::uint32_t from, std::uint32_t at) const {
    const std::int64_t passed = passedArrival(view_.gate(from), value(from));
    return measure_ == Measure::Longest ? value(at) - passed : passed - value(at);
  }
  // Memoised: the chains are walked again and again. The sink's is not, or
  // is this search's own: searches into single endpoints share the memo,
  // and differ there alone.
  std::uint32_t pred(std::uint32_t node) {
    if (node == view_.sink()) return view_.pred(node);
    std::uint32_t& known = preds_[node];  // the predecessor + 2, kNone as 1; 0: not yet
    if (known == 0) known = view_.pred(node) + 2;
    return known - 2;
  }

  // The node's sidetracks as [begin, end) in sidetracks_, sorted best first.
  std::pair<std::uint32_t, std::uint32_t> ownSidetracks(std::uint32_t node);
  // The heap of the sidetrack lists of every node on the recorded chain from `node`.
  std::int32_t chainHeap(std::uint32_t node);
  std::int32_t merge(std::int32_t a, std::int32_t b);
  bool before(std::int32_t a, std::int32_t b) const {
    return better(sidetracks_[heaps_[a].first], sidetracks_[heaps_[b].first]);
  }
  void offer(std::int64_t base, std::int32_t heap, std::uint32_t sidetrack, std::int32_t prefix);
  // Steps from `node` down its recorded chain to the input node that starts it.
  std::int64_t depth(std::uint32_t node);
  // The sidetracks of a listed path, from the output node on.
  std::vector<std::uint32_t> turns(std::int32_t listed) const;
  // Path 1's nodes with their positions, made on first use.
  void markFirstPath();
  // The next paths in order into batch_: path 1 alone, then each time the
  // paths of the next loss (as many as are still wanted); false when none.
  bool takeBatch();
  // Puts batch_ (paths of one delay, in the order found) in the documented order.
  void orderBatch();

  SidetrackRange& rangeKnown(std::uint32_t node) {
    return node == view_.sink() ? sinkRange_ : ranges_[node];
  }
  std::int32_t& heapKnown(std::uint32_t node) {
    return node == view_.sink() ? sinkHeap_ : chainHeaps_[node];
  }
  std::int64_t& depthKnown(std::uint32_t node) {
    return node == view_.sink() ? sinkDepth_ : depths_[node];
  }

  View view_;
  const Measure measure_;
  std::shared_ptr<Memo> memo_;
  NodeArray<std::uint32_t>& preds_;
  std::vector<Sidetrack>& sidetracks_;
  NodeArray<SidetrackRange>& ranges_;
  std::vector<HeapNode>& heaps_;
  NodeArray<std::int32_t>& chainHeaps_;  // the heap + 2 (-1 for none); 0: not made yet
  NodeArray<std::int64_t>& depths_;      // the depth + 1; 0: not known yet
  SidetrackRange sinkRange_{0, 0};       // the sink's, kept apart as above
  std::int32_t sinkHeap_ = 0;
  std::int64_t sinkDepth_ = 0;
  std::priority_queue<Candidate, std::vector<Candidate>, Later> queue_;
  std::uint64_t serial_ = 0;
  std::size_t wanted_ = 0;  // paths to hand out in all
  std::size_t taken_ = 0;   // paths taken into batches so far
  std::int32_t best_ = 0;   // the sink's value, path 1's delay
  std::vector<FoundPath> batch_;
  std::size_t batchAt_ = 0;
  // Listed paths: their last sidetrack and the listed path they extend.
  std::vector<std::pair<std::uint32_t, std::int32_t>> listed_;
  std::shared_ptr<const Reference> ref_;  // path 1, made on first use or handed over
};

template <typename View>
std::pair<std::uint32_t, std::uint32_t> Search<View>::ownSidetracks(std::uint32_t node) {
  const SidetrackRange known = rangeKnown(node);
  if (known.begin1 != 0) return {known.begin1 - 1, known.end};
  const auto begin = static_cast<std::uint32_t>(sidetracks_.size());
  const std::uint32_t recorded = pred(node);
  if (recorded != kNone) {
    // Two edges between one pair of nodes make one path: one sidetrack per
    // source. The sources come grouped by source, in ascending order.
    const std::uint32_t* const first = view_.inBegin(node);
    for (const std::uint32_t* source = first; source != view_.inEnd(node); ++source) {
      const std::uint32_t from = *source;
      if ((source != first && from == source[-1]) || from == recorded || !view_.usable(from))
        continue;
      sidetracks_.push_back({loss(from, node), from, node});
    }
    std::sort(sidetracks_.begin() + begin, sidetracks_.end(), better);
  }
  const std::pair range{begin, static_cast<std::uint32_t>(sidetracks_.size())};
  rangeKnown(node) = {begin + 1, range.second};
  return range;
}

template <typename View>
std::int32_t Search<View>::merge(std::int32_t a, std::int32_t b) {
  // Leftist: the right spine has O(log n) nodes, so the recursion is shallow.
  if (a < 0) return b;
  if (b < 0) return a;
  if (before(b, a)) std::swap(a, b);
  const auto copy = static_cast<std::int32_t>(heaps_.size());
  const HeapNode top = heaps_[a];
  heaps_.push_back(top);
  const std::int32_t right = merge(top.right, b);
  HeapNode& node = heaps_[copy];
  node.right = right;
  const std::int32_t leftRank = node.left < 0 ? 0 : heaps_[node.left].rank;
  const std::int32_t rightRank = heaps_[right].rank;
  if (leftRank < rightRank) std::swap(node.left, node.right);
  node.rank = 1 + (node.right < 0 ? 0 : heaps_[node.right].rank);
  return copy;
}

template <typename View>
std::int32_t Search<View>::chainHeap(std::uint32_t node) {
  // Down the recorded chain to a node already done, then back up: no recursion.
  std::vector<std::uint32_t> todo;
  std::int32_t heap = -1;
  for (std::uint32_t at = node; at != kNone; at = pred(at)) {
    if (heapKnown(at) != 0) {
      heap = heapKnown(at) - 2;
      break;
    }
    todo.push_back(at);
    if (todo.size() > view_.size()) break;  // a chain never loops; stay finite anyway
  }
  for (auto at = todo.rbegin(); at != todo.rend(); ++at) {
    const auto [begin, end] = ownSidetracks(*at);
    if (begin != end) {
      const auto single = static_cast<std::int32_t>(heaps_.size());
      heaps_.push_back({begin});
      heap = merge(heap, single);
    }
    heapKnown(*at) = heap + 2;
  }
  return heap;
}

template <typename View>
void Search<View>::offer(std::int64_t base, std::int32_t heap, std::uint32_t sidetrack,
                         std::int32_t prefix) {
  queue_.push({base + sidetracks_[sidetrack].loss, serial_++, heap, sidetrack, prefix});
}

template <typename View>
std::int64_t Search<View>::depth(std::uint32_t node) {
  std::vector<std::uint32_t> walk;
  std::int64_t known = -1;
  for (std::uint32_t at = node; at != kNone && walk.size() <= view_.size(); at = pred(at)) {
    if (depthKnown(at) != 0) {
      known = depthKnown(at) - 1;
      break;
    }
    walk.push_back(at);
  }
  for (auto at = walk.rbegin(); at != walk.rend(); ++at) depthKnown(*at) = ++known + 1;
  return depthKnown(node) - 1;
}

template <typename View>
std::vector<std::uint32_t> Search<View>::turns(std::int32_t listed) const {
  std::vector<std::uint32_t> turns;
  for (std::int32_t at = listed; at >= 0; at = listed_[static_cast<std::size_t>(at)].second) {
    turns.push_back(listed_[static_cast<std::size_t>(at)].first);
  }
  std::reverse(turns.begin(), turns.end());
  return turns;
}

template <typename View>
void Search<View>::markFirstPath() {
  if (ref_) return;
  auto ref = std::make_shared<Reference>(view_.size());
  const std::uint32_t output = view_.sink();
  std::vector<std::uint32_t>& first = ref->nodes;
  for (std::uint32_t at = pred(output); at != kNone && first.size() <= view_.size();
       at = pred(at)) {
    first.push_back(at);
  }
  std::reverse(first.begin(), first.end());
  std::int32_t arrival = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    arrival = passedArrival(view_.gate(first[i]), arrival);
    ref->arrivals.push_back(arrival);
    // A node appears once on a path: the first entry is the only one.
    if (ref->on[first[i]] == 0) ref->on[first[i]] = static_cast<std::uint32_t>(i) + 1;
  }
  ref->shown.reserve(first.size());
  for (std::uint32_t node : first) ref->shown.push_back(view_.original(node));
  ref_ = std::move(ref);
}

template <typename View>
bool Search<View>::takeBatch() {
  batch_.clear();
  batchAt_ = 0;
  if (taken_ >= wanted_) return false;
  const std::uint32_t output = view_.sink();
  if (taken_ == 0) {
    if (output == kNone || pred(output) == kNone) return false;
    markFirstPath();
    // This search's own best: path 1 of a search into one endpoint may be
    // another search's, whose stretches its pieces name.
    best_ = value(output);
    batch_.push_back({best_, -1});
    taken_ = 1;
    return true;
  }
  if (taken_ == 1 && serial_ == 0) {
    // Path 1's heaps alone take some copies per node (a merge copies its
    // right spine): room for them at once, rather than grown copy by copy.
    heaps_.reserve(ref_->nodes.size() * 24);
    sidetracks_.reserve(ref_->nodes.size() * 2);
    const std::int32_t first = chainHeap(output);
    if (first >= 0) offer(0, first, heaps_[first].first, -1);
  }
  if (queue_.empty()) return false;
  // Losses never fall from one path to the next, so the paths of one delay
  // come together: each group is put in order as soon as it is whole.
  const std::int64_t loss = queue_.top().loss;
  const std::int64_t delay = measure_ == Measure::Longest ? best_ - loss : best_ + loss;
  while (taken_ < wanted_ && !queue_.empty() && queue_.top().loss == loss) {
    const Candidate top = queue_.top();
    queue_.pop();
    const auto self = static_cast<std::int32_t>(listed_.size());
    listed_.emplace_back(top.sidetrack, top.prefix);
    batch_.push_back({static_cast<std::int32_t>(delay), self});
    ++taken_;
    const std::int64_t base = top.loss - sidetracks_[top.sidetrack].loss;
    // The next sidetrack of the same node; at a list's head, the heap's children too.
    const auto [begin, end] = ownSidetracks(sidetracks_[top.sidetrack].at);
    if (top.sidetrack + 1 < end) offer(base, top.heap, top.sidetrack + 1, top.prefix);
    if (top.sidetrack == begin) {
      const std::int32_t left = heaps_[top.heap].left;
      const std::int32_t right = heaps_[top.heap].right;
      if (left >= 0) offer(base, left, heaps_[left].first, top.prefix);
      if (right >= 0) offer(base, right, heaps_[right].first, top.prefix);
    }
    // One more sidetrack, behind this one.
    const std::int32_t behind = chainHeap(sidetracks_[top.sidetrack].from);
    if (behind >= 0) offer(top.loss, behind, heaps_[behind].first, self);
  }
  orderBatch();
  return true;
}

template <typename View>
void Search<View>::orderBatch() {
  if (batch_.size() < 2) return;
  // A path's key: per sidetrack, how far from the output node it leaves the
  // recorded chain, and where to.
  using Key = std::vector<std::pair<std::int64_t, std::int32_t>>;
  std::vector<Key> keys(batch_.size());
  for (std::size_t i = 0; i < batch_.size(); ++i) {
    std::int64_t at = 0;  // steps from the output node to `node`
    std::uint32_t node = view_.sink();
    for (std::uint32_t sidetrack : turns(batch_[i].listed)) {
      const Sidetrack& turn = sidetracks_[sidetrack];
      at += depth(node) - depth(turn.at);
      keys[i].emplace_back(at, view_.gate(turn.from).id);
      at += 1;
      node = turn.from;
    }
  }
  std::vector<std::size_t> order(batch_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Key& x = keys[a];
    const Key& y = keys[b];
    for (std::size_t j = 0; j < x.size() && j < y.size(); ++j) {
      if (x[j].first != y[j].first) return x[j].first > y[j].first;  // keeps the chain longer
      if (x[j].second != y[j].second) return x[j].second < y[j].second;
    }
    return x.size() < y.size();
  });
  std::vector<FoundPath> sorted;
  sorted.reserve(batch_.size());
  for (std::size_t i : order) sorted.push_back(batch_[i]);
  batch_ = std::move(sorted);
}

template <typename View>
std::vector<PathPiece> Search<View>::pieces(const FoundPath& path) {
  markFirstPath();
  std::vector<PathPiece> pieces;  // output node first until turned round
  const std::vector<std::uint32_t> turns = this->turns(path.listed);
  std::size_t next = 0;
  std::uint32_t at = view_.sink();
  for (std::size_t steps = 0; steps <= view_.size(); ++steps) {
    std::uint32_t up = pred(at);
    if (next < turns.size() && sidetracks_[turns[next]].at == at)
      up = sidetracks_[turns[next++]].from;
    if (up == kNone) break;
    const std::uint32_t on = ref_->on[up];
    if (on == 0) {
      pieces.push_back({up, false, 0, 0, 0});
      at = up;
      continue;
    }
    // On path 1 the recorded chain is path 1's: down to the next turn or the input.
    std::uint32_t low = 0;
    if (next < turns.size()) low = ref_->on[sidetracks_[turns[next]].at] - 1;
    pieces.push_back({0, true, low, on - 1, 0});
    if (next == turns.size()) break;
    at = ref_->nodes[low];
  }
  std::reverse(pieces.begin(), pieces.end());
  for (PathPiece& piece : pieces) {
    if (!piece.stretch) piece.node = view_.original(piece.node);
  }
  std::int32_t arrival = 0;
  for (PathPiece& piece : pieces) {
    if (!piece.stretch) {
      arrival = passedArrival(view_.graph().gate(piece.node), arrival);
    } else if (piece.first == 0) {
      arrival = ref_->arrivals[piece.last];
    } else {
      const auto gained = static_cast<std::uint32_t>(ref_->arrivals[piece.last]) -
                          static_cast<std::uint32_t>(ref_->arrivals[piece.first - 1]);
      arrival = static_cast<std::int32_t>(static_cast<std::uint32_t>(arrival) + gained);
    }
    piece.arrival = arrival;
  }
  return pieces;
}

}  // namespace detail

template <SearchView View>
PathSearch PathSearch::over(View view, Measure measure) {
  return PathSearch(std::make_unique<detail::Search<View>>(std::move(view), measure));
}

}  // namespace gatepaths
