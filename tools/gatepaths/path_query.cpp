// A query's graph: the circuit's timed nodes in topological order, each
// taken once per count of through sets a path can have passed on reaching
// it. A path meets the sets greedily (a node meets the next set it belongs
// to), which finds a way through them in order whenever there is one, so
// each allowed path is one path of this graph and no other is. QueryView
// presents the graph to the path search.
#include "tools/gatepaths/path_query.h"

#include <algorithm>

#include "analysis/delay_analysis.h"
#include "tools/gatepaths/sidetrack_search.h"

namespace gatepaths {

namespace {

// Builds a query's graph once, in the QueryGraph constructor, for searches that then only read it.
// The constructor walks the circuit in topological order and calls make for each pair of node and
// stage that an allowed start reaches. make has choose pick the best source per measure, so
// sources must be made before the nodes they feed. addSink comes last and closes the graph with a
// sink fed by the allowed ends. QueryView reads the same tables and swaps in a sink of its own
// when one end is asked for.
constexpr std::uint32_t kNone = ArrivalGraph::kNone;

// Numbers outside the graph are dropped, so a `from` set of just kNone allows no start, whereas an
// empty one would allow any input node.
std::vector<std::uint8_t> maskOf(std::uint32_t size, const std::vector<std::uint32_t>& nodes) {
  std::vector<std::uint8_t> mask(size, 0);
  for (std::uint32_t node : nodes) {
    if (node < size) mask[node] = 1;
  }
  return mask;
}

// The circuit's timed nodes, the output node left out (a path ends there),
// sources before the nodes they feed.
std::vector<std::uint32_t> topologicalOrder(const ArrivalGraph& graph) {
  const std::uint32_t n = graph.size();
  const std::uint32_t output = graph.outputNode();
  auto counts = [&](std::uint32_t node) { return node != output && graph.timed(node); };
  std::vector<std::uint32_t> waiting(n, 0);
  std::vector<std::uint32_t> outStart(n + 1, 0);
  for (std::uint32_t v = 0; v < n; ++v) {
    if (!counts(v)) continue;
    for (const std::uint32_t* at = graph.inBegin(v); at != graph.inEnd(v); ++at) {
      // Equal neighbours in an input list count as one edge. The fill loop below must skip the
      // same entries, or its writes would not fit the ranges counted here.
      if ((at != graph.inBegin(v) && *at == at[-1]) || !counts(*at)) continue;
      ++waiting[v];
      // Counted one place up, so that the running sum gives start offsets: counts 2, 0, 3 become
      // 0, 2, 2, 5.
      ++outStart[*at + 1];
    }
  }
  for (std::uint32_t v = 0; v < n; ++v) outStart[v + 1] += outStart[v];
  std::vector<std::uint32_t> outTo(outStart[n]);
  // Moving write positions, kept apart because the walk below still needs outStart as it is.
  std::vector<std::uint32_t> fill(outStart.begin(), outStart.end() - 1);
  for (std::uint32_t v = 0; v < n; ++v) {
    if (!counts(v)) continue;
    for (const std::uint32_t* at = graph.inBegin(v); at != graph.inEnd(v); ++at) {
      if ((at != graph.inBegin(v) && *at == at[-1]) || !counts(*at)) continue;
      outTo[fill[*at]++] = v;
    }
  }
  std::vector<std::uint32_t> order;
  for (std::uint32_t v = 0; v < n; ++v) {
    if (counts(v) && waiting[v] == 0) order.push_back(v);
  }
  // `order` is also the queue and grows while it is read, hence an index and not an iterator. A
  // node on a cycle would never stop waiting and so would be left out.
  for (std::size_t next = 0; next < order.size(); ++next) {
    const std::uint32_t v = order[next];
    for (std::uint32_t i = outStart[v]; i < outStart[v + 1]; ++i) {
      if (--waiting[outTo[i]] == 0) order.push_back(outTo[i]);
    }
  }
  return order;
}

}  // namespace

// The best of `sources` for one measure; ties keep `preferred`, then the smaller number.
void QueryGraph::choose(const std::uint32_t* begin, const std::uint32_t* end, int slot,
                        std::uint32_t preferred, const std::vector<std::uint8_t>& recorded,
                        std::int32_t& best, std::uint32_t& pred) const {
  // An empty range keeps kNone and 0, which is what an input node gets.
  pred = kNone;
  best = 0;
  for (const std::uint32_t* at = begin; at != end; ++at) {
    const std::uint32_t source = original_[*at];
    const std::int32_t passed = passedArrival(graph_->gate(source), value_[slot][*at]);
    bool take = pred == kNone;
    // Of passed arrivals 7, 9 and 9, slot 0 takes the first 9 and leaves the second to the tie
    // rules; slot 1 keeps the 7.
    if (!take && passed != best) take = slot == 0 ? passed > best : passed < best;
    if (!take && passed == best && source == original_[pred]) {
      // One node met at two stages: the one on the analysis's chain first.
      take = recorded[*at] > recorded[pred] || (recorded[*at] == recorded[pred] && *at < pred);
    } else if (!take && passed == best && original_[pred] != preferred) {
      // Reached only while the held source is not the preferred one. A preferred source, once
      // held, gives way only to a better value or to itself at another stage.
      take = source == preferred || graph_->gate(source).id < graph_->gate(original_[pred]).id;
    }
    if (take) {
      best = passed;
      pred = *at;
    }
  }
}

// The caller must already have appended the node's sources to inFrom_: the last entry of inStart_
// is this node's start, and the push below ends its range. An input node appends nothing and gets
// an empty range.
std::uint32_t QueryGraph::make(std::uint32_t node, Recorded& recorded) {
  const auto self = static_cast<std::uint32_t>(original_.size());
  original_.push_back(node);
  inStart_.push_back(static_cast<std::uint32_t>(inFrom_.size()));
  for (int slot = 0; slot < 2; ++slot) {
    std::int32_t best = 0;
    std::uint32_t pred = kNone;
    const std::uint32_t preferred =
        graph_->pred(node, slot == 0 ? Measure::Longest : Measure::Shortest);
    // Reads the values and recorded flags of the sources, so those must have been made earlier.
    choose(inFrom_.data() + inStart_[self], inFrom_.data() + inStart_[self + 1], slot, preferred,
           recorded[slot], best, pred);
    value_[slot].push_back(best);
    pred_[slot].push_back(pred);
    // A start counts as on the analysis's chain. One pred that differs from the analysis's clears
    // the flag, and it stays clear along the chain from there.
    recorded[slot].push_back(
        pred == kNone ? 1 : original_[pred] == preferred && recorded[slot][pred] != 0);
  }
  return self;
}

// Keeps a pointer to `graph`, which must outlive this object. At stage s the first s through sets
// are passed, so two sets give stages 0 to 2.
QueryGraph::QueryGraph(const ArrivalGraph& graph, const PathQuery& query) : graph_(&graph) {
  const std::uint32_t n = graph.size();
  const std::uint32_t output = graph.outputNode();
  const auto stages = static_cast<std::uint32_t>(query.through.size());
  const std::vector<std::uint8_t> from = maskOf(n, query.from);
  std::vector<std::vector<std::uint8_t>> through;
  for (const std::vector<std::uint32_t>& set : query.through) through.push_back(maskOf(n, set));
  auto advance = [&](std::uint32_t stage, std::uint32_t node) {
    // A node moves a path on by one stage at most, even if it is also in the set after.
    return stage < stages && through[stage][node] != 0 ? stage + 1 : stage;
  };

  std::vector<std::uint32_t> made(std::size_t{n} * (stages + 1), kNone);  // node, stage -> ours
  auto ours = [&](std::uint32_t node, std::uint32_t stage) -> std::uint32_t& {
    // With two sets, node 5 at stage 1 has slot 5 * 3 + 1 = 16.
    return made[std::size_t{node} * (stages + 1) + stage];
  };
  inStart_.push_back(0);
  // Whether a node's chain of preds is the analysis's own chain, per measure.
  Recorded recorded;
  std::vector<std::vector<std::uint32_t>> sources(stages + 1);
  for (std::uint32_t node : topologicalOrder(graph)) {
    const Gate& gate = graph.gate(node);
    if (isInputNode(gate)) {
      if (query.from.empty() || from[node] != 0)
        ours(node, advance(0, node)) = make(node, recorded);
      continue;
    }
    for (auto& list : sources) list.clear();
    for (const std::uint32_t* at = graph.inBegin(node); at != graph.inEnd(node); ++at) {
      if ((at != graph.inBegin(node) && *at == at[-1]) || *at == output || !graph.timed(*at))
        continue;
      for (std::uint32_t stage = 0; stage <= stages; ++stage) {
        const std::uint32_t source = ours(*at, stage);
        // Two stages can merge here: with one set and a node in it, sources at stages 0 and 1 both
        // lead to stage 1. A list may thus hold one circuit node twice, which choose allows for.
        if (source != kNone) sources[advance(stage, node)].push_back(source);
      }
    }
    for (std::uint32_t stage = 0; stage <= stages; ++stage) {
      // No allowed path gets here at this stage, so the slot stays kNone and later nodes skip it.
      if (sources[stage].empty()) continue;
      std::sort(sources[stage].begin(), sources[stage].end());
      inFrom_.insert(inFrom_.end(), sources[stage].begin(), sources[stage].end());
      ours(node, stage) = make(node, recorded);
    }
  }
  addSink(query, made, stages + 1, recorded);
}

// The sink, fed by the ends in ascending order of our numbers: each circuit
// node's own node at the last stage (`made`, `stride` stages a node).
void QueryGraph::addSink(const PathQuery& query, const std::vector<std::uint32_t>& made,
                         std::uint32_t stride, const Recorded& recorded) {
  const ArrivalGraph& graph = *graph_;
  const std::uint32_t n = graph.size();
  const std::uint32_t output = graph.outputNode();
  std::vector<std::uint32_t> to = query.to;
  const bool toOutput =
      to.empty() || std::find(to.begin(), to.end(), output) != to.end() || output == kNone;
  // The output node is replaced by its feeders; the sort and unique below remove those also named
  // in `to`.
  if (toOutput && output != kNone) to.insert(to.end(), graph.inBegin(output), graph.inEnd(output));
  std::sort(to.begin(), to.end());
  to.erase(std::unique(to.begin(), to.end()), to.end());
  auto last = [&](std::uint32_t node) { return made[std::size_t{node} * stride + stride - 1]; };
  std::vector<std::uint32_t> ends;
  for (std::uint32_t node : to) {
    // The range test must come first, since `to` may hold kNone and last() indexes `made`. Only
    // the last stage counts, as earlier ones have through sets still to meet.
    if (node >= n || node == output || last(node) == kNone) continue;
    // An input node has no preds, so the one path that ends at it is the bare wire.
    if (query.skipWires && isInputNode(graph.gate(node))) {
      ++skippedWires_;
      continue;
    }
    ends.push_back(last(node));
  }
  std::sort(ends.begin(), ends.end());
  for (std::uint32_t end : ends) endsByOriginal_.emplace_back(original_[end], end);
  // endOf searches this list by circuit node, so it has to be sorted.
  std::sort(endsByOriginal_.begin(), endsByOriginal_.end());
  inFrom_.insert(inFrom_.end(), ends.begin(), ends.end());
  inStart_.push_back(static_cast<std::uint32_t>(inFrom_.size()));
  // The sink gets no entry in original_, so its number equals size() and its values go last in
  // each table.
  const auto sink = static_cast<std::uint32_t>(original_.size());
  for (int slot = 0; slot < 2; ++slot) {
    std::int32_t best = 0;
    std::uint32_t pred = kNone;
    // Without an output node there is no choice of the analysis to keep, and ties go to the
    // smaller gate id.
    const std::uint32_t preferred =
        output == kNone ? kNone
                        : graph.pred(output, slot == 0 ? Measure::Longest : Measure::Shortest);
    choose(inBegin(sink), inEnd(sink), slot, preferred, recorded[slot], best, pred);
    value_[slot].push_back(best);
    pred_[slot].push_back(pred);
  }
}

// Without repeats, as `to` was made unique and each circuit node has one node at the last stage.
std::vector<std::uint32_t> QueryGraph::endpoints() const {
  std::vector<std::uint32_t> nodes;
  for (const auto& [node, end] : endsByOriginal_) nodes.push_back(node);
  return nodes;
}

std::uint32_t QueryGraph::endOf(std::uint32_t endpoint) const {
  // Paired with 0, the endpoint sorts no later than its own entry, so the search lands on that
  // entry if it exists.
  const auto found = std::lower_bound(endsByOriginal_.begin(), endsByOriginal_.end(),
                                      std::pair{endpoint, std::uint32_t{0}});
  return found != endsByOriginal_.end() && found->first == endpoint ? found->second : kNone;
}

namespace {

// The search's view of a query's graph: its own nodes, each standing for a
// node of the circuit met at some stage of the query, and a sink after them.
class QueryView {
 public:
  // `endpoint` is a circuit number. With kNone the view shares the query's own sink; otherwise its
  // sink has that one end as its source, or none if no allowed path ends there.
  QueryView(const QueryGraph& query, Measure measure, std::uint32_t endpoint)
      : query_(&query), measure_(measure) {
    const std::uint32_t sink = query.size();
    if (endpoint == kNone) {
      ends_ = query.inBegin(sink);
      endsEnd_ = query.inEnd(sink);
      sinkValue_ = query.value(sink, measure_);
      sinkPred_ = query.pred(sink, measure_);
      return;
    }
    single_ = query.endOf(endpoint);
    ends_ = &single_;
    endsEnd_ = single_ == kNone ? &single_ : &single_ + 1;
    sinkPred_ = single_;
    if (single_ != kNone) sinkValue_ = passedArrival(gate(single_), query.value(single_, measure_));
  }
  // A copy needs more than its members copied: for a single end, ends_ points into the view itself
  // and would otherwise still point into the other one.
  QueryView(const QueryView& other) { *this = other; }
  QueryView& operator=(const QueryView& other) {
    query_ = other.query_;
    measure_ = other.measure_;
    single_ = other.single_;
    sinkValue_ = other.sinkValue_;
    sinkPred_ = other.sinkPred_;
    const bool own = other.ends_ == &other.single_;
    ends_ = own ? &single_ : other.ends_;
    // Keeps the length of the range, 0 or 1, around the new address.
    endsEnd_ = own ? &single_ + (other.endsEnd_ - other.ends_) : other.endsEnd_;
    return *this;
  }

  [[nodiscard]] const ArrivalGraph& graph() const { return query_->graph(); }
  [[nodiscard]] std::uint32_t size() const { return query_->size() + 1; }
  [[nodiscard]] std::uint32_t sink() const { return query_->size(); }
  // Not for the sink, which stands for no circuit node.
  [[nodiscard]] const Gate& gate(std::uint32_t node) const {
    return query_->graph().gate(query_->original(node));
  }
  [[nodiscard]] std::int32_t value(std::uint32_t node) const {
    return node == sink() ? sinkValue_ : query_->value(node, measure_);
  }
  [[nodiscard]] std::uint32_t pred(std::uint32_t node) const {
    return node == sink() ? sinkPred_ : query_->pred(node, measure_);
  }
  [[nodiscard]] const std::uint32_t* inBegin(std::uint32_t node) const {
    return node == sink() ? ends_ : query_->inBegin(node);
  }
  [[nodiscard]] const std::uint32_t* inEnd(std::uint32_t node) const {
    return node == sink() ? endsEnd_ : query_->inEnd(node);
  }
  // Nodes are made only where an allowed start reaches them, so there is nothing left to filter.
  [[nodiscard]] bool usable(std::uint32_t) const { return true; }
  [[nodiscard]] std::uint32_t original(std::uint32_t node) const { return query_->original(node); }
  // Starts again from the whole query, whatever end this view was made for.
  [[nodiscard]] QueryView into(std::uint32_t endpoint) const {
    return {*query_, measure_, endpoint};
  }

 private:
  const QueryGraph* query_;
  Measure measure_;
  std::uint32_t single_ = kNone;  // the one end of an endpoint's search
  const std::uint32_t* ends_ = nullptr;
  const std::uint32_t* endsEnd_ = nullptr;
  std::int32_t sinkValue_ = 0;
  std::uint32_t sinkPred_ = kNone;
};

static_assert(SearchView<QueryView>);

}  // namespace

PathSearch querySearch(const QueryGraph& query, Measure measure, std::uint32_t endpoint) {
  return PathSearch::over(QueryView(query, measure, endpoint), measure);
}

std::vector<Path> worstPaths(const QueryGraph& query, Measure measure, std::size_t count) {
  PathSearch search = querySearch(query, measure);
  return worstPaths(search, count);
}

}  // namespace gatepaths
