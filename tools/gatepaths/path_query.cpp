// A query's graph: the circuit's timed nodes in topological order, each
// taken once per count of through sets a path can have passed on reaching
// it. A path meets the sets greedily (a node meets the next set it belongs
// to), which finds a way through them in order whenever there is one, so
// each allowed path is one path of this graph and no other is.
#include "tools/gatepaths/path_query.h"

#include <algorithm>
#include <string>

#include "analysis/delay_analysis.h"

namespace gatepaths {

namespace {

// Turns name or number patterns into node sets, and those sets into a layered graph that a
// PathSearch can run on. resolveQuery expands the patterns through matchNodes and globMatch; the
// QueryGraph constructor walks topologicalOrder once, gathers each node's sources per stage and
// calls make, which appends the node and times it with choose. addSink has to come last, because
// it joins the ends under one extra node numbered size(). original_, value_, pred_ and inStart_
// grow in step, so one number indexes them all, and a source has a smaller number than the nodes
// it feeds.
constexpr std::uint32_t kNone = ArrivalGraph::kNone;

// Numbers at or above size are dropped, so a set that holds just kNone gives an all-zero mask.
// That allows nothing, unlike an empty from set, which allows any input node.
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
      // Edges from one source lie side by side, so a look at the edge before drops parallel ones:
      // with sources 4, 4, 7 the node waits for two, not three. The second pass below has to skip
      // the same edges, since this one sizes outTo.
      if ((at != graph.inBegin(v) && *at == at[-1]) || !counts(*at)) continue;
      ++waiting[v];
      ++outStart[*at + 1];
    }
  }
  // Turns the counts of targets into offsets: counts 2, 0, 3 become 0, 2, 2, 5, and source u owns
  // outStart[u] up to outStart[u + 1].
  for (std::uint32_t v = 0; v < n; ++v) outStart[v + 1] += outStart[v];
  std::vector<std::uint32_t> outTo(outStart[n]);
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
  // The order doubles as the work queue and grows while it is read, hence an index instead of
  // iterators.
  for (std::size_t next = 0; next < order.size(); ++next) {
    const std::uint32_t v = order[next];
    for (std::uint32_t i = outStart[v]; i < outStart[v + 1]; ++i) {
      if (--waiting[outTo[i]] == 0) order.push_back(outTo[i]);
    }
  }
  return order;
}

}  // namespace

// The best of `sources` for one side; ties keep `preferred`, then the smaller number.
void QueryGraph::choose(const std::uint32_t* begin, const std::uint32_t* end, int side,
                        std::uint32_t preferred, const std::vector<std::uint8_t>& recorded,
                        std::int32_t& best, std::uint32_t& pred) const {
  // With no sources the result stays kNone and 0, which is how an input node starts at time 0.
  // Otherwise the first source is taken whatever it passes, so original_[pred] is not read while
  // pred is kNone.
  pred = kNone;
  best = 0;
  for (const std::uint32_t* at = begin; at != end; ++at) {
    const std::uint32_t source = original_[*at];
    const std::int32_t passed = passedArrival(graph_->gate(source), value_[side][*at]);
    bool take = pred == kNone;
    if (!take && passed != best) take = side == 0 ? passed > best : passed < best;
    if (!take && passed == best && source == original_[pred]) {
      // One node met at two stages: the one on the analysis's chain first.
      take = recorded[*at] > recorded[pred] || (recorded[*at] == recorded[pred] && *at < pred);
    } else if (!take && passed == best && original_[pred] != preferred) {
      // Once the preferred source is held, an equal one from another circuit node cannot displace
      // it. If the longest side sees 7, 9, 9, the first 9 replaces the 7, and the second 9 wins
      // just when the first is not preferred and the second is preferred or has the smaller gate
      // number.
      take = source == preferred || graph_->gate(source).id < graph_->gate(original_[pred]).id;
    }
    if (take) {
      best = passed;
      pred = *at;
    }
  }
}

// The caller must have appended the node's sources to inFrom_ already; the offset pushed here
// closes their range. An input node appends nothing and gets an empty range.
std::uint32_t QueryGraph::make(std::uint32_t node, Recorded& recorded) {
  const auto self = static_cast<std::uint32_t>(original_.size());
  original_.push_back(node);
  inStart_.push_back(static_cast<std::uint32_t>(inFrom_.size()));
  for (int side = 0; side < 2; ++side) {
    std::int32_t best = 0;
    std::uint32_t pred = kNone;
    const std::uint32_t preferred =
        graph_->pred(node, side == 0 ? Measure::Longest : Measure::Shortest);
    choose(inFrom_.data() + inStart_[self], inFrom_.data() + inStart_[self + 1], side, preferred,
           recorded[side], best, pred);
    value_[side].push_back(best);
    pred_[side].push_back(pred);
    // A start counts as recorded. A later node does when its pred is the analysis's own and is
    // itself recorded, so one different choice clears the flag for all nodes whose chain runs
    // through it.
    recorded[side].push_back(
        pred == kNone ? 1 : original_[pred] == preferred && recorded[side][pred] != 0);
  }
  return self;
}

QueryGraph::QueryGraph(const ArrivalGraph& graph, const PathQuery& query) : graph_(&graph) {
  const std::uint32_t n = graph.size();
  const std::uint32_t output = graph.outputNode();
  const auto stages = static_cast<std::uint32_t>(query.through.size());
  const std::vector<std::uint8_t> from = maskOf(n, query.from);
  std::vector<std::vector<std::uint8_t>> through;
  for (const std::vector<std::uint32_t>& set : query.through) through.push_back(maskOf(n, set));
  // A node moves a path on by one set at most, even if it is in several. If node 5 is in both of
  // two sets, a path arriving there at stage 0 leaves at stage 1 and still needs another node for
  // the second set.
  auto advance = [&](std::uint32_t stage, std::uint32_t node) {
    return stage < stages && through[stage][node] != 0 ? stage + 1 : stage;
  };

  // An entry stays kNone while no allowed path reaches the node at that stage. With two through
  // sets, node 4 at stage 1 is entry 4 * 3 + 1 = 13.
  std::vector<std::uint32_t> made(std::size_t{n} * (stages + 1), kNone);  // node, stage -> ours
  auto ours = [&](std::uint32_t node, std::uint32_t stage) -> std::uint32_t& {
    return made[std::size_t{node} * (stages + 1) + stage];
  };
  // make reads inStart_[self] as the start of its range, so the first node needs this leading 0.
  inStart_.push_back(0);
  // Whether a node's chain of preds is the analysis's own chain, per side.
  Recorded recorded;
  std::vector<std::vector<std::uint32_t>> sources(stages + 1);
  for (std::uint32_t node : topologicalOrder(graph)) {
    const Gate& gate = graph.gate(node);
    if (isInputNode(gate)) {
      // A start may itself meet the first through set. A start the query excludes keeps kNone at
      // every stage, so no path from it enters the graph.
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
        // One circuit source can land in a list twice: if the node is in the first set but not the
        // second, its source at stage 0 moves to 1 and the same source at stage 1 stays there.
        // Both are kept, as they stand for different paths.
        if (source != kNone) sources[advance(stage, node)].push_back(source);
      }
    }
    for (std::uint32_t stage = 0; stage <= stages; ++stage) {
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
  // Asking for the output node adds the nodes that feed it. Other requested ends stay in the set,
  // even if they do not feed the output node.
  if (toOutput && output != kNone) to.insert(to.end(), graph.inBegin(output), graph.inEnd(output));
  std::sort(to.begin(), to.end());
  to.erase(std::unique(to.begin(), to.end()), to.end());
  // Looks at the last stage alone, so a path that has not met every through set cannot end.
  auto last = [&](std::uint32_t node) { return made[std::size_t{node} * stride + stride - 1]; };
  std::vector<std::uint32_t> ends;
  for (std::uint32_t node : to) {
    if (node >= n || node == output || last(node) == kNone) continue;
    if (query.skipWires && isInputNode(graph.gate(node))) {
      ++skippedWires_;
      continue;
    }
    ends.push_back(last(node));
  }
  std::sort(ends.begin(), ends.end());
  for (std::uint32_t end : ends) endsByOriginal_.emplace_back(original_[end], end);
  std::sort(endsByOriginal_.begin(), endsByOriginal_.end());
  inFrom_.insert(inFrom_.end(), ends.begin(), ends.end());
  inStart_.push_back(static_cast<std::uint32_t>(inFrom_.size()));
  const auto sink = static_cast<std::uint32_t>(original_.size());
  for (int side = 0; side < 2; ++side) {
    std::int32_t best = 0;
    std::uint32_t pred = kNone;
    const std::uint32_t preferred =
        output == kNone ? kNone
                        : graph.pred(output, side == 0 ? Measure::Longest : Measure::Shortest);
    // The sink is not in original_, so size() leaves it out, yet its range, value and pred sit
    // right after the last node's. pred_ at index size() is therefore the end of path 1.
    choose(inBegin(sink), inEnd(sink), side, preferred, recorded[side], best, pred);
    value_[side].push_back(best);
    pred_[side].push_back(pred);
  }
}

std::vector<std::uint32_t> QueryGraph::endpoints() const {
  std::vector<std::uint32_t> nodes;
  for (const auto& [node, end] : endsByOriginal_) nodes.push_back(node);
  return nodes;
}

std::uint32_t QueryGraph::endOf(std::uint32_t endpoint) const {
  // Zero is the smallest possible second member, so the search lands on the endpoint's pair if
  // there is one.
  const auto found = std::lower_bound(endsByOriginal_.begin(), endsByOriginal_.end(),
                                      std::pair{endpoint, std::uint32_t{0}});
  return found != endsByOriginal_.end() && found->first == endpoint ? found->second : kNone;
}

std::vector<Path> worstPaths(const QueryGraph& query, Measure measure, std::size_t count) {
  PathSearch search(query, measure);
  std::vector<Path> paths;
  for (const FoundPath& found : search.find(count)) paths.push_back(search.expand(found));
  return paths;
}

bool globMatch(std::string_view pattern, std::string_view text) {
  // One pass with a single way back: to the last `*`, one byte further on.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // Lets the last star swallow one more byte and tries again from there. For a*c against abcc,
      // the c after the star first fails on b, then matches the first c with text left over; the
      // retry matches the last c and succeeds.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::uint32_t> matchNodes(const ArrivalGraph& graph, const tools::GateFileNotes& notes,
                                      std::string_view pattern) {
  std::vector<std::uint32_t> nodes;
  for (const auto& [id, name] : notes.names) {
    if (!globMatch(pattern, name)) continue;
    const std::uint32_t node = graph.numberOfId(id);
    if (node == kNone) continue;
    nodes.push_back(node);
  }
  // Numbers are also tried when a name matched but its record is not in the graph. They are
  // compared as decimal text, so 1? names 10 to 19 but neither 1 nor 100.
  if (nodes.empty()) {
    for (std::uint32_t node = 0; node < graph.size(); ++node) {
      if (globMatch(pattern, std::to_string(graph.gate(node).id))) nodes.push_back(node);
    }
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

std::optional<PathQuery> resolveQuery(const ArrivalGraph& graph, const tools::GateFileNotes& notes,
                                      const QueryPatterns& patterns, QueryError* error) {
  PathQuery query;
  auto add = [&](const char* option, const std::string& pattern, std::vector<std::uint32_t>& set) {
    const std::vector<std::uint32_t> nodes = matchNodes(graph, notes, pattern);
    if (nodes.empty() && error != nullptr) *error = {option, pattern};
    set.insert(set.end(), nodes.begin(), nodes.end());
    return !nodes.empty();
  };
  for (const std::string& pattern : patterns.from) {
    if (!add("--from", pattern, query.from)) return std::nullopt;
  }
  for (const std::string& pattern : patterns.through) {
    // Each through pattern fills a new set, while all from patterns share one set and all to
    // patterns another.
    if (!add("--through", pattern, query.through.emplace_back())) return std::nullopt;
  }
  for (const std::string& pattern : patterns.to) {
    if (!add("--to", pattern, query.to)) return std::nullopt;
  }
  // Overlapping patterns can name a node twice, and joined lists are not in order. The group split
  // in the report intersects these sets and needs them ascending; a through set comes from a
  // single matchNodes call and already is.
  for (std::vector<std::uint32_t>* set : {&query.from, &query.to}) {
    std::sort(set->begin(), set->end());
    set->erase(std::unique(set->begin(), set->end()), set->end());
  }
  return query;
}

}  // namespace gatepaths
