// Gathering the gatepaths report: the counts, the searches of both measures
// (on two threads), the groups and the endpoint rows.
#include "tools/gatepaths/report.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "analysis/delay_analysis.h"
#include "tools/gatepaths/report_histogram.h"

namespace gatepaths {

PathFeed::PathFeed(const PathSet& set, std::vector<std::uint32_t> ends, const Options& options)
    : set_(set),
      ends_(std::move(ends)),
      perEndpoint_(options.perEndpoint),
      limit_(options.top),
      violators_(options.violators) {}

void PathFeed::ahead(std::size_t count) {
  FedPath path;
  while (ahead_.size() < count && find(path)) ahead_.push_back(std::move(path));
}

bool PathFeed::next(FedPath& path) {
  if (ahead_.empty()) return find(path);
  path = std::move(ahead_.front());
  ahead_.pop_front();
  return true;
}

bool PathFeed::find(FedPath& path) {
  if (done_) return false;
  const auto kept = [&](const FoundPath& found) {
    return !violators_ || set_.slackOf(found.delay).value_or(0) < 0;
  };
  FoundPath found;
  if (perEndpoint_ == 0) {
    if (!started_) set_.search->start(limit_);
    started_ = true;
    if (!set_.search->next(found)) {
      done_ = true;
      return false;
    }
    if (!firstDelay_) firstDelay_ = found.delay;
    // Best first: after the first path of slack 0 or more, all are.
    if (!kept(found)) {
      done_ = stoppedBySlack_ = true;
      return false;
    }
    path = {found, set_.search.get(), nullptr};
    ++kept_;
    return true;
  }
  for (;;) {
    // Paths come by endpoint, not by slack: the ones kept are picked here.
    while (endpoint_ && !endpointDone_) {
      if (!endpoint_->next(found)) {
        endpointDone_ = true;
        break;
      }
      if (!kept(found)) continue;
      if (!firstDelay_) firstDelay_ = found.delay;
      path = {found, endpoint_.get(), endpoint_};
      ++kept_;
      return true;
    }
    const std::size_t room = std::min(perEndpoint_, limit_ - kept_);
    if (endAt_ == ends_.size() || room == 0) {
      done_ = true;
      return false;
    }
    endpoint_ = set_.search->into(ends_[endAt_++]);
    endpoint_->start(room);
    endpointDone_ = false;
    room_ = room;
    keptBefore_ = kept_;
  }
}

std::size_t PathFeed::countBeyond(std::size_t more, bool& bounded) {
  const std::size_t before = kept_;
  limit_ += more;
  if (perEndpoint_ == 0) {
    if (started_) set_.search->extend(more);
    done_ = stoppedBySlack_;
  } else {
    if (endpoint_) {
      const std::size_t room = std::min(perEndpoint_, limit_ - keptBefore_);
      endpoint_->extend(room - room_);
      endpointDone_ = endpointDone_ && room == room_;
      room_ = room;
    }
    done_ = false;
  }
  for (FedPath path; kept_ < limit_ && find(path);) {
  }
  bounded = kept_ == limit_;
  return kept_ - before;
}

namespace {

// Paths found on the searches' threads before a streaming writer starts:
// enough for any usual --top, so that both measures are found side by
// side, and few enough that the first bytes come soon.
constexpr std::size_t kFoundAhead = 10000;

// With --violators the text headings count the violating paths beyond those
// shown up to this many more.
constexpr std::size_t kMoreViolatorsCounted = 10000;

bool setViolated(const PathSet& set) {
  return !set.none && set.slackOf(set.delay).value_or(0) < 0;
}

}  // namespace

bool Report::violated() const {
  if (groups.empty()) return setViolated(longest) || setViolated(shortest);
  return std::any_of(groups.begin(), groups.end(), [](const Group& group) {
    return setViolated(group.longest) || setViolated(group.shortest);
  });
}

namespace {

// The worse of an endpoint's slacks, for ordering by slack.
std::int64_t worstSlack(const Endpoint& row) {
  // A missing slack counts as the largest value, so the other one decides. With neither, the row
  // sorts last and cannot count as a violator.
  return std::min(row.longestSlack.value_or(INT64_MAX), row.shortestSlack.value_or(INT64_MAX));
}

// The names a block gives the entries of each node, handed out in order.
class EntryNames {
 public:
  explicit EntryNames(const std::vector<tools::NamedEntry>& entries) {
    for (const tools::NamedEntry& entry : entries) byNode_[entry.id].names.push_back(&entry.name);
  }
  /// The next entry's name of node `id`, or null when none is left.
  const std::string* next(std::int32_t id) {
    const auto found = byNode_.find(id);
    if (found == byNode_.end()) return nullptr;
    Names& names = found->second;
    return names.given < names.names.size() ? names.names[names.given++] : nullptr;
  }

 private:
  struct Names {
    std::vector<const std::string*> names;  // into the notes, in entry order
    std::size_t given = 0;
  };
  std::unordered_map<std::int32_t, Names> byNode_;
};

// One row per OUT entry, worst first: by slack where a required time is
// given, else by longest delay.
void addEndpoints(Report& report, ArrivalGraph& graph) {
  const tools::GateFileNotes& notes = *report.notes;
  const std::uint32_t output = graph.outputNode();
  std::unordered_map<std::int32_t, std::size_t> cutLeft;  // the file's last OUT entries
  for (std::int32_t id : notes.cutOutputs) cutLeft[id]++;
  EntryNames ports(notes.outputPorts);
  EntryNames pins(notes.cutPins);
  for (const std::uint32_t* at = graph.inBegin(output); at != graph.inEnd(output); ++at) {
    const Gate& gate = graph.gate(*at);
    Endpoint row;
    row.node = report.refOf(gate);
    auto left = cutLeft.find(gate.id);
    if (left != cutLeft.end() && left->second > 0) {
      row.cut = true;
      left->second--;
    }
    // Each entry shows its own port or register pin: one node may drive
    // several ports and registers.
    const std::string* own = (row.cut ? pins : ports).next(gate.id);
    if (own != nullptr) row.node.name = own;
    row.timed = graph.timed(*at);
    if (row.timed) {
      row.longest = passedArrival(gate, gate.maxArrival);
      row.shortest = passedArrival(gate, gate.minArrival);
      row.longestSlack = report.longest.slackOf(row.longest);
      row.shortestSlack = report.shortest.slackOf(row.shortest);
      for (auto [measure, from] : {std::pair{Measure::Longest, &row.longestFrom},
                                   std::pair{Measure::Shortest, &row.shortestFrom}}) {
        const std::uint32_t start = graph.pathStart(*at, measure);
        if (start != ArrivalGraph::kNone) *from = report.refOf(graph.gate(start));
      }
    }
    report.endpoints.push_back(row);
  }
  const bool bySlack = report.options.required || report.options.minRequired;
  std::stable_sort(report.endpoints.begin(), report.endpoints.end(),
                   [bySlack](const Endpoint& a, const Endpoint& b) {
                     if (a.timed != b.timed) return a.timed;
                     if (bySlack && worstSlack(a) != worstSlack(b))
                       return worstSlack(a) < worstSlack(b);
                     if (a.longest != b.longest) return a.longest > b.longest;
                     if (a.node.id != b.node.id) return a.node.id < b.node.id;
                     return !a.cut && b.cut;
                   });
  if (report.options.histogram)
    report.histogram = histogramOf(report.endpoints, *report.options.histogram);
  if (!report.options.endpoints) {
    report.endpoints.clear();
  } else if (report.options.violators) {
    std::erase_if(report.endpoints, [](const Endpoint& row) { return worstSlack(row) >= 0; });
  }
}

// The endpoints the paths of a measure may end at, worst first: by the
// delay of their best path, the end of path 1 first among equals, then by
// number.
std::vector<std::uint32_t> endpointsByWorst(const ArrivalGraph& graph, const QueryGraph* query,
                                            Measure measure) {
  std::vector<std::uint32_t> ends;
  std::uint32_t first = ArrivalGraph::kNone;
  if (query != nullptr) {
    ends = query->endpoints();
    const std::uint32_t pred = query->pred(query->size(), measure);
    if (pred != ArrivalGraph::kNone) first = query->original(pred);
  } else {
    const std::uint32_t output = graph.outputNode();
    for (const std::uint32_t* at = graph.inBegin(output); at != graph.inEnd(output); ++at) {
      if (*at != output && graph.timed(*at) && (ends.empty() || ends.back() != *at))
        ends.push_back(*at);
    }
    first = graph.pred(output, measure);
  }
  std::vector<std::pair<std::int32_t, std::uint32_t>> worst;
  for (std::uint32_t end : ends) {
    const Gate& gate = graph.gate(end);
    const std::int32_t value =
        query != nullptr ? query->value(query->endOf(end), measure)
                         : (measure == Measure::Longest ? gate.maxArrival : gate.minArrival);
    worst.emplace_back(passedArrival(gate, value), end);
  }
  const bool longest = measure == Measure::Longest;
  std::stable_sort(worst.begin(), worst.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return longest ? a.first > b.first : a.first < b.first;
    if ((a.second == first) != (b.second == first)) return a.second == first;
    return graph.gate(a.second).id < graph.gate(b.second).id;
  });
  for (std::size_t i = 0; i < worst.size(); ++i) ends[i] = worst[i].second;
  return ends;
}

// Sets up the paths of one measure and finds some of them ahead, on this
// thread: all of them for the text report, whose headings count them, else
// a few for a writer that takes the rest as it writes.
void findPaths(PathSet& set, const ArrivalGraph& graph, const QueryGraph* query,
               const Options& options) {
  set.search = query != nullptr ? std::make_unique<PathSearch>(querySearch(*query, set.measure))
                                : std::make_unique<PathSearch>(graph, set.measure);
  std::vector<std::uint32_t> ends;
  if (options.perEndpoint > 0) ends = endpointsByWorst(graph, query, set.measure);
  set.feed = std::make_unique<PathFeed>(set, std::move(ends), options);
  const bool text = options.format == Format::Text;
  set.feed->ahead(text ? SIZE_MAX : kFoundAhead);
  if (text) set.shown = set.feed->waiting();
  if (text && options.violators) {
    set.violating = set.shown + set.feed->countBeyond(kMoreViolatorsCounted, set.moreViolating);
  }
  if (query == nullptr) return;
  set.none = !set.feed->firstDelay();
  set.delay = set.feed->firstDelay().value_or(0);
}

// Both measures, the longest on a thread of their own: on deep circuits
// they are the larger part of the work. The searches share the graph, which
// they only read.
void findBoth(PathSet& longest, PathSet& shortest, const ArrivalGraph& graph,
              const QueryGraph* query, const Options& options,
              const std::function<void()>& alongside) {
  std::exception_ptr failed;
  std::thread thread([&] {
    try {
      findPaths(longest, graph, query, options);
    } catch (...) {
      failed = std::current_exception();
    }
  });
  try {
    findPaths(shortest, graph, query, options);
    alongside();
  } catch (...) {
    thread.join();
    throw;
  }
  thread.join();
  if (failed) std::rethrow_exception(failed);
}

// `set` cut down to `within`, both ascending; an empty `within` allows all.
// What allows nothing is {kNone}, as a PathQuery set that names no node.
std::vector<std::uint32_t> within(const std::vector<std::uint32_t>& set,
                                  const std::vector<std::uint32_t>& allowed) {
  std::vector<std::uint32_t> kept;
  if (allowed.empty()) {
    kept = set;
  } else {
    std::set_intersection(set.begin(), set.end(), allowed.begin(), allowed.end(),
                          std::back_inserter(kept));
  }
  // An empty set in a PathQuery means no restriction, so an empty overlap must not be passed on as
  // it is. {2, 5, 9} within {5, 7} gives {5}; within {7} it gives {kNone}, which QueryGraph
  // matches to no node.
  if (kept.empty()) kept.push_back(ArrivalGraph::kNone);
  return kept;
}

// The four groups of paths, by whether they start at an input or a cut
// flip-flop output and end at an output or a cut flip-flop input; a group
// whose starts or ends the circuit lacks is left out.
void addGroups(Report& report, const ArrivalGraph& graph, const PathQuery& asked) {
  const tools::GateFileNotes& notes = *report.notes;
  std::vector<std::uint32_t> starts[2];  // input, flip-flop
  std::vector<std::uint32_t> ends[2];    // output, flip-flop
  for (std::uint32_t node = 0; node < graph.size(); ++node) {
    const Gate& gate = graph.gate(node);
    if (node != graph.outputNode() && isInputNode(gate))
      starts[report.cutInputs.count(gate.id) != 0 ? 1 : 0].push_back(node);
  }
  std::unordered_map<std::int32_t, std::size_t> cutLeft;  // as the endpoint rows count them
  for (std::int32_t id : notes.cutOutputs) cutLeft[id]++;
  const std::uint32_t output = graph.outputNode();
  for (const std::uint32_t* at = graph.inBegin(output); at != graph.inEnd(output); ++at) {
    auto left = cutLeft.find(graph.gate(*at).id);
    const bool cut = left != cutLeft.end() && left->second > 0;
    if (cut) left->second--;
    // A gate that feeds the output node both as a plain output and as a cut entry ends up in both
    // sets.
    ends[cut ? 1 : 0].push_back(*at);
  }
  // within() intersects these sets, which needs them ascending, and parallel edges would otherwise
  // repeat a node.
  for (std::vector<std::uint32_t>& set : ends) {
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
  }
  std::vector<std::uint32_t> askedTo = asked.to;
  // The output node stands for all the nodes that feed it, so asking for it is the same as not
  // limiting the ends; an empty set says that to within().
  if (std::find(askedTo.begin(), askedTo.end(), output) != askedTo.end()) askedTo.clear();
  // Input to output first, then into flip-flops, as a cycle's paths run.
  struct Kind {
    const char* name;
    int from;  // 0 input, 1 flip-flop
    int to;    // 0 output, 1 flip-flop
  };
  static constexpr Kind kKinds[] = {{"input-output", 0, 0},
                                    {"input-flip-flop", 0, 1},
                                    {"flip-flop-flip-flop", 1, 1},
                                    {"flip-flop-output", 1, 0}};
  for (const Kind& kind : kKinds) {
    // Only a kind the circuit itself lacks is skipped. One that the asked query rules out keeps
    // its group and finds no paths.
    if (starts[kind.from].empty() || ends[kind.to].empty()) continue;
    Group& group = report.groups.emplace_back();
    group.name = kind.name;
    group.from = kind.from == 0 ? "input" : "flip-flop";
    group.to = kind.to == 0 ? "output" : "flip-flop";
    // The copy keeps the asked through sets and skipWires, so they hold in every group.
    PathQuery query = asked;
    query.from = within(starts[kind.from], asked.from);
    query.to = within(ends[kind.to], askedTo);
    // Held by pointer so that its address stays the same when the groups vector grows, since the
    // searches made later refer to it.
    group.query = std::make_unique<QueryGraph>(graph, query);
  }
}

}  // namespace

Report buildReport(ArrivalGraph& graph, const tools::GateFileNotes& notes, const Options& options,
                   std::string file) {
  Report report;
  report.file = std::move(file);
  report.notes = &notes;
  report.cutInputs.insert(notes.cutInputs.begin(), notes.cutInputs.end());
  report.options = options;
  Counts& counts = report.counts;
  counts.nodes = graph.size();
  counts.inputs = graph.inputCount();
  counts.gates = graph.gateCount();
  counts.edges = graph.fanoutCount();
  counts.untimed = graph.untimedCount();
  const std::uint32_t output = graph.outputNode();
  const Gate& outputNode = graph.gate(output);
  counts.outputs = static_cast<std::uint64_t>(graph.inEnd(output) - graph.inBegin(output));
  for (auto [set, measure, delay, required] :
       {std::tuple{&report.longest, Measure::Longest, outputNode.maxArrival, options.required},
        std::tuple{&report.shortest, Measure::Shortest, outputNode.minArrival,
                   options.minRequired}}) {
    set->measure = measure;
    set->delay = delay;
    set->required = required;
  }
  PathQuery asked = options.query.value_or(PathQuery{});
  asked.skipWires = options.skipWires;
  if (options.groups) {
    addGroups(report, graph, asked);
    for (Group& group : report.groups) {
      report.skippedWires += group.query->skippedWires();
      for (auto [set, from] : {std::pair{&group.longest, &report.longest},
                               std::pair{&group.shortest, &report.shortest}}) {
        set->measure = from->measure;
        set->required = from->required;
      }
      findBoth(group.longest, group.shortest, graph, group.query.get(), options, [] {});
    }
    if (options.endpoints || options.histogram) addEndpoints(report, graph);
    return report;
  }
  if (options.query || options.skipWires) {
    report.query = std::make_unique<QueryGraph>(graph, asked);
    report.skippedWires = report.query->skippedWires();
  }
  // The endpoint rows are made while the searches run (pathStart's memo is
  // this thread's).
  findBoth(report.longest, report.shortest, graph, report.query.get(), options, [&] {
    if (options.endpoints || options.histogram) addEndpoints(report, graph);
  });
  return report;
}

}  // namespace gatepaths
