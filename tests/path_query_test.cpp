// Paths chosen by start, through sets and end, and the paths into one
// endpoint, against brute-force enumeration on small random circuits; and
// how patterns name nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/delay_analysis.h"
#include "test_support.h"
#include "tools/common/gate_file_notes.h"
#include "tools/common/loaded_circuit.h"
#include "tools/gatepaths/path_engine.h"
#include "tools/gatepaths/path_query.h"
#include "tools/gatepaths/query_names.h"

namespace {

using gatepaths::ArrivalGraph;
using gatepaths::Measure;
using gatepaths::Path;
using gatepaths::PathQuery;
using gatepaths::PathSearch;
using gatepaths::QueryGraph;

using Sequence = std::vector<std::uint32_t>;  // ArrivalGraph numbers, input first

// One path of the brute-force walk, input first. The delay is the arrival once its last node has
// been passed, so it includes that node.
struct Listed {
  std::int32_t delay;
  Sequence nodes;
};

// Every path from a timed input node along fan-out edges through timed
// nodes, ending anywhere short of the output node, which ends a path and is
// never passed. Parallel edges give one path.
std::vector<Listed> everyPath(const ArrivalGraph& graph) {
  const std::uint32_t output = graph.outputNode();
  // The graph is read here through its in-edges, so each one is turned round to give the fan-out
  // lists that a forward walk needs.
  std::vector<std::vector<std::uint32_t>> next(graph.size());
  for (std::uint32_t v = 0; v < graph.size(); ++v) {
    for (const std::uint32_t* at = graph.inBegin(v); at != graph.inEnd(v); ++at) {
      // Only neighbouring entries are compared, so this drops parallel edges as long as equal
      // sources stand side by side in the in-list.
      if (at != graph.inBegin(v) && *at == at[-1]) continue;
      // Leaving the output node out on both sides means that no walk ends on it or goes through
      // it. This also cuts any cycle that runs through it.
      if (*at != output && v != output && graph.timed(*at) && graph.timed(v))
        next[*at].push_back(v);
    }
  }
  std::vector<Listed> paths;
  Sequence stack;
  std::vector<std::int32_t> arrivals;
  // Depth-first with an explicit stack of next-edge positions.
  std::vector<std::size_t> position;
  for (std::uint32_t start = 0; start < graph.size(); ++start) {
    if (start == output || !graph.timed(start) || !isInputNode(graph.gate(start))) continue;
    stack = {start};
    arrivals = {passedArrival(graph.gate(start), 0)};
    position = {0};
    // The input alone is already a path. Where the output node reads that input directly, this
    // one-node path is the wire that skipWires leaves out.
    paths.push_back({arrivals.back(), stack});
    // The three vectors grow and shrink together, one entry per node on the current path. Nothing
    // looks for a node already on the stack, so the walk ends only because the edges kept in next
    // form no cycle.
    while (!stack.empty()) {
      const std::uint32_t top = stack.back();
      if (position.back() == next[top].size()) {
        stack.pop_back();
        arrivals.pop_back();
        position.pop_back();
        continue;
      }
      const std::uint32_t target = next[top][position.back()++];
      stack.push_back(target);
      arrivals.push_back(passedArrival(graph.gate(target), arrivals[arrivals.size() - 1]));
      position.push_back(0);
      // Every extension is listed, not just complete paths: the chain 1, 3, 4 gives {1}, {1, 3}
      // and {1, 3, 4}. Callers choose the ends they want afterwards.
      paths.push_back({arrivals.back(), stack});
    }
  }
  return paths;
}

bool contains(const std::vector<std::uint32_t>& set, std::uint32_t node) {
  return std::find(set.begin(), set.end(), node) != set.end();
}

// What the query allows, literally: the through sets met by distinct nodes
// in order, found by trying every way.
bool allowed(const ArrivalGraph& graph, const PathQuery& query, const Sequence& path) {
  // An empty from list allows any start.
  if (!query.from.empty() && !contains(query.from, path.front())) return false;
  std::vector<std::uint32_t> to = query.to;
  const std::uint32_t output = graph.outputNode();
  // With no ends given, or with the output node among them, the nodes that feed the output node
  // count as ends. Paths are listed without the output node, so it could not be matched itself.
  if (to.empty() || contains(to, output))
    to.insert(to.end(), graph.inBegin(output), graph.inEnd(output));
  if (!contains(to, path.back()) || path.back() == output) return false;
  if (query.skipWires && path.size() == 1) return false;
  // ways[i]: the through sets met within the first i nodes can reach count k.
  std::set<std::pair<std::size_t, std::size_t>> reach = {{0, 0}};  // (position, sets met)
  // A node either passes by or meets the next set, never two sets at once. Take the sets {3} and
  // {3} and the path 1, 3: (0,0) leads to (1,0), then to (2,0) and (2,1). (2,2) is not reached, so
  // the path is refused.
  for (std::size_t i = 0; i < path.size(); ++i) {
    std::set<std::pair<std::size_t, std::size_t>> after;
    for (auto [p, k] : reach) {
      // Pairs from earlier positions stay in reach, so only those standing at node i may move on.
      if (p != i) continue;
      after.insert({i + 1, k});
      if (k < query.through.size() && contains(query.through[k], path[i]))
        after.insert({i + 1, k + 1});
    }
    reach.insert(after.begin(), after.end());
  }
  // The whole path must be read and all sets met. With no through sets this is (size, 0), which
  // the passing-by steps always reach.
  return reach.count({path.size(), query.through.size()}) != 0;
}

// Turns gate pointers into graph numbers, so that a path from the engine can be compared with a
// Listed one.
Sequence numbersOf(const ArrivalGraph& graph, const Path& path) {
  Sequence nodes;
  for (const Gate* gate : path.nodes) nodes.push_back(graph.number(gate));
  return nodes;
}

// `found` must be the best `k` of `expected` (delay, then any order among
// equal delays), each path once, with arrivals that add up.
void checkPaths(const ArrivalGraph& graph, Measure measure, std::vector<Listed> expected,
                const std::vector<Path>& found, std::size_t k) {
  const bool longest = measure == Measure::Longest;
  // After this sort, entry i holds the delay that the i-th path found must have, whichever of
  // several tied paths the search picked.
  std::stable_sort(expected.begin(), expected.end(), [&](const Listed& a, const Listed& b) {
    return longest ? a.delay > b.delay : a.delay < b.delay;
  });
  ASSERT_EQ(found.size(), std::min(k, expected.size()));
  std::set<Sequence> seen;
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(found[i].delay, expected[i].delay);
    const Sequence nodes = numbersOf(graph, found[i]);
    // The set refuses a node sequence it already holds, so a path returned twice fails here. It is
    // also used below to look for paths left out.
    EXPECT_TRUE(seen.insert(nodes).second);
    const auto match = std::find_if(expected.begin(), expected.end(),
                                    [&](const Listed& path) { return path.nodes == nodes; });
    ASSERT_NE(match, expected.end());
    EXPECT_EQ(match->delay, found[i].delay);
    // Arrivals are worked out again from the input on, starting at 0, and compared node by node,
    // so a right total with a wrong step still fails.
    std::int32_t arrival = 0;
    for (std::size_t n = 0; n < found[i].nodes.size(); ++n) {
      arrival = passedArrival(*found[i].nodes[n], arrival);
      EXPECT_EQ(found[i].arrivals[n], arrival);
    }
  }
  // Every path strictly better than the last one listed is listed.
  if (found.empty()) return;
  // Ties at the cut may be left out. With delays 9, 7, 5, 5 and k = 3 the last delay is 5: the
  // paths of 9 and 7 must be present, and either path of 5 will do. The break relies on expected
  // being sorted.
  const std::int32_t last = found.back().delay;
  for (const Listed& path : expected) {
    if (path.delay == last) break;
    EXPECT_TRUE(seen.count(path.nodes) != 0);
  }
}

// Follows the recorded predecessors back from node, putting each in front so that the input comes
// first. kNone gives an empty sequence. The size test stops a chain that loops: it ends at one
// node more than the graph has.
Sequence recordedInto(const ArrivalGraph& graph, std::uint32_t node, Measure measure) {
  Sequence nodes;
  for (std::uint32_t at = node; at != ArrivalGraph::kNone && nodes.size() <= graph.size();
       at = graph.pred(at, measure)) {
    nodes.insert(nodes.begin(), at);
  }
  return nodes;
}

// The graph hands out references to the circuit's own gates, so the circuit has to outlive it.
// Members are destroyed in reverse order, which makes the order of these declarations matter.
struct Circuit {
  tools::LoadedCircuit circuit;
  std::unique_ptr<ArrivalGraph> graph;
  std::vector<Listed> every;  // everyPath(*graph)
};

void load(Circuit& loaded, const std::string& file) {
  std::FILE* stream = streamOf(file);
  ASSERT_TRUE(loaded.circuit.read(stream, stderr));
  std::fclose(stream);
  ASSERT_NE(loaded.circuit.outputNode(), nullptr);
  // Arrivals have to be in place before the next steps, since everyPath asks the graph which nodes
  // are timed.
  ASSERT_TRUE(loaded.circuit.propagate(stderr));
  loaded.graph =
      std::make_unique<ArrivalGraph>(loaded.circuit.index(), loaded.circuit.outputNode());
  loaded.every = everyPath(*loaded.graph);
}

// The paths among these that end on the node end.
std::vector<Listed> endingAt(const std::vector<Listed>& paths, std::uint32_t end) {
  std::vector<Listed> into;
  for (const Listed& path : paths) {
    if (path.nodes.back() == end) into.push_back(path);
  }
  return into;
}

// Prints the numbers used in the circuit file instead of graph numbers, so a failure message can
// be read against the file's text.
std::string describe(const ArrivalGraph& graph, const PathQuery& query) {
  auto list = [&](const std::vector<std::uint32_t>& nodes) {
    std::string text;
    for (std::uint32_t node : nodes) text += " " + std::to_string(graph.gate(node).id);
    return text;
  };
  std::string text = "from" + list(query.from);
  for (const auto& set : query.through) text += " through" + list(set);
  return text + " to" + list(query.to);
}

// Filters the brute-force paths with allowed, then holds the query's endpoints, its count of
// skipped wires and its best k paths against them, for both measures. Each endpoint is then
// searched separately.
void checkQuery(const ArrivalGraph& graph, const std::vector<Listed>& every, const PathQuery& query,
                std::size_t k) {
  const QueryGraph chosen(graph, query);
  std::vector<Listed> expected;
  std::set<std::uint32_t> ends;
  std::uint64_t wires = 0;
  for (const Listed& path : every) {
    if (allowed(graph, query, path.nodes)) {
      expected.push_back(path);
      ends.insert(path.nodes.back());
    } else if (query.skipWires && path.nodes.size() == 1) {
      // A one-node path counts as a skipped wire only if the rest of the query accepts it, so it
      // is asked again with skipWires off.
      PathQuery keep = query;
      keep.skipWires = false;
      wires += allowed(graph, keep, path.nodes) ? 1 : 0;
    }
  }
  // A std::set runs in ascending order without repeats, so endpoints() has to be sorted and free
  // of duplicates as well.
  EXPECT_EQ(chosen.endpoints(), Sequence(ends.begin(), ends.end()));
  EXPECT_EQ(chosen.skippedWires(), wires);
  const std::uint32_t output = graph.outputNode();
  for (Measure measure : {Measure::Longest, Measure::Shortest}) {
    SCOPED_TRACE(measure == Measure::Longest ? "longest" : "shortest");
    const std::vector<Path> found = gatepaths::worstPaths(chosen, measure, k);
    checkPaths(graph, measure, expected, found, k);
    // Path 1 stays pathspan's wherever the query allows it and ends on the
    // output node's entries, where that path is the best.
    const bool intoOutput = std::all_of(ends.begin(), ends.end(), [&](std::uint32_t end) {
      return std::find(graph.inBegin(output), graph.inEnd(output), end) != graph.inEnd(output);
    });
    const Sequence recorded = recordedInto(graph, graph.pred(output, measure), measure);
    // Looking the chain up in every also rules out one that passes the output node or was stopped
    // by the size limit in recordedInto.
    const bool recordedAllowed =
        !recorded.empty() && graph.pred(output, measure) != ArrivalGraph::kNone &&
        std::any_of(every.begin(), every.end(),
                    [&](const Listed& p) { return p.nodes == recorded; }) &&
        allowed(graph, query, recorded);
    if (recordedAllowed && intoOutput && !found.empty()) {
      EXPECT_EQ(numbersOf(graph, found[0]), recorded) << describe(graph, query);
    }
    // Each end's own paths, the same search cut down to it: one after the
    // other from one search, as they share what each learns.
    PathSearch whole = gatepaths::querySearch(chosen, measure);
    (void)whole.find(k);
    for (std::uint32_t end : ends) {
      SCOPED_TRACE(end);
      // Each endpoint gets its own best k, so paths that the whole search had no room for can
      // appear here.
      const std::unique_ptr<PathSearch> search = whole.into(end);
      std::vector<Path> paths;
      for (const auto& path : search->find(k)) paths.push_back(search->expand(path));
      checkPaths(graph, measure, endingAt(expected, end), paths, k);
    }
  }
}

// A random circuit as the engine's own tests draw them.
std::string randomCircuit(std::mt19937& random, int inputs, int gates) {
  auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  std::string file = "IN";
  std::vector<int> nodes;
  for (int i = 1; i <= inputs; ++i) {
    file += " " + std::to_string(i);
    nodes.push_back(i);
  }
  file += "\n";
  for (int g = 0; g < gates; ++g) {
    const int id = inputs + 1 + g;
    const int fanin = 1 + pick(3);
    file += std::to_string(id) + (fanin == 1 ? " INV" : " AND");
    for (int f = 0; f < fanin; ++f)
      file += " " + std::to_string(nodes[pick(static_cast<int>(nodes.size()))]);
    file += "\n";
    nodes.push_back(id);
  }
  file += "OUT";
  const int outputs = 1 + pick(4);
  for (int o = 0; o < outputs; ++o)
    file += " " + std::to_string(nodes[pick(static_cast<int>(nodes.size()))]);
  return file + "\n";
}

// Draws between 1 and most nodes and returns them sorted without repeats, so there may be fewer
// than drawn. With inputsOnly the tries can run out, 8 for a count of 2, and leave the list empty,
// which as a from list allows any start. Without it the first try always succeeds, so a through
// set is never empty and impossible to meet.
std::vector<std::uint32_t> someNodes(std::mt19937& random, const ArrivalGraph& graph, int most,
                                     bool inputsOnly) {
  std::vector<std::uint32_t> nodes;
  const int count = std::uniform_int_distribution<int>(1, most)(random);
  for (int i = 0; i < count * 4 && static_cast<int>(nodes.size()) < count; ++i) {
    const auto node = std::uniform_int_distribution<std::uint32_t>(0, graph.size() - 1)(random);
    if (!inputsOnly || isInputNode(graph.gate(node))) nodes.push_back(node);
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

TEST(PathQuery, RandomQueriesMatchBruteForce) {
  // The fixed seed draws the same circuits and queries on each run with the same library, so a
  // failing round can be repeated.
  std::mt19937 random(23);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const std::string file = randomCircuit(random, 1 + round % 4, round % 12);
    SCOPED_TRACE(file);
    Circuit loaded;
    load(loaded, file);
    const ArrivalGraph& graph = *loaded.graph;
    for (int q = 0; q < 4; ++q) {
      PathQuery query;
      if (random() % 2 == 0) query.from = someNodes(random, graph, 2, true);
      const int throughs = static_cast<int>(random() % 3);
      for (int t = 0; t < throughs; ++t)
        query.through.push_back(someNodes(random, graph, 3, false));
      if (random() % 2 == 0) query.to = someNodes(random, graph, 3, false);
      query.skipWires = random() % 3 == 0;
      // The small values test the cut among competing paths, while 50 leaves room for the full
      // list on many of these small circuits.
      for (std::size_t k : {1u, 3u, 50u}) checkQuery(graph, loaded.every, query, k);
    }
  }
}

TEST(PathQuery, ShapesMatchBruteForce) {
  struct Case {
    const char* file;
    std::vector<std::int32_t> through;  // node numbers, one set each
  };
  const Case cases[] = {
      {"IN 1 2 3\n4 AND 1 2\n5 NOR 2 3\n6 XOR 4 5\nOUT 6 5\n", {4}},
      // parallel edges, an input wired to the output twice
      {"IN 1 2\n3 AND 1 1\n4 OR 3 3\nOUT 4 4 1 1 2\n", {3}},
      // a gate numbered 0 is the output node; a node twice in a row
      {"IN 1 2\n3 AND 1 2\n0 OR 3 1\n", {3, 3}},
      // an input numbered 0 that an OUT line feeds: no path passes it
      {"IN 0 1 2\n3 AND 1 2\n4 AND 0 3\nOUT 3 1 4\n", {3}},
      // a cycle through 0 leaves nodes untimed
      {"IN 1 2\nOUT 2\n3 AND 0 1\nOUT 3 1\n", {1}},
  };
  for (const Case& shape : cases) {
    SCOPED_TRACE(shape.file);
    Circuit loaded;
    load(loaded, shape.file);
    const ArrivalGraph& graph = *loaded.graph;
    PathQuery query;
    // Cases name nodes as the file does, and queries hold graph numbers, so each is translated
    // into a set of one node.
    for (std::int32_t id : shape.through) query.through.push_back({graph.numberOfId(id)});
    for (bool skip : {false, true}) {
      query.skipWires = skip;
      for (std::size_t k : {1u, 2u, 100u}) {
        checkQuery(graph, loaded.every, query, k);
        // The same circuit without any choice of nodes. In the second case this allows the wires 1
        // and 2 and the path 1, 3, 4. With skip on, only the last remains and two wires are
        // counted.
        checkQuery(graph, loaded.every, PathQuery{{}, {}, {}, skip}, k);
      }
    }
  }
}

// The paths into one endpoint, on the analysis's own timing: path 1 is the
// endpoint's recorded chain.
TEST(PathQuery, EndpointSearchesMatchBruteForce) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    const std::string file = randomCircuit(random, 1 + round % 3, round % 11);
    SCOPED_TRACE(file);
    Circuit loaded;
    load(loaded, file);
    const ArrivalGraph& graph = *loaded.graph;
    const std::uint32_t output = graph.outputNode();
    for (Measure measure : {Measure::Longest, Measure::Shortest}) {
      for (std::size_t k : {1u, 4u, 100u}) {
        // On its own, and made, endpoint after endpoint, by the search into
        // the output node, whose path 1 its pieces then name.
        PathSearch whole(graph, measure);
        (void)whole.find(k);
        for (const std::uint32_t* end = graph.inBegin(output); end != graph.inEnd(output); ++end) {
          // No path ends on an untimed node, so the check below for a non-empty result would fail
          // on it.
          if (!graph.timed(*end)) continue;
          const std::vector<Listed> into = endingAt(loaded.every, *end);
          PathSearch alone(graph, measure, *end);  // a search finds once
          const std::unique_ptr<PathSearch> made = whole.into(*end);
          // Both ways of making the search must give the same delays and the same path 1. Paths
          // that tie may differ.
          for (PathSearch* search : {&alone, made.get()}) {
            std::vector<Path> paths;
            for (const auto& path : search->find(k)) paths.push_back(search->expand(path));
            checkPaths(graph, measure, into, paths, k);
            ASSERT_FALSE(paths.empty());
            EXPECT_EQ(numbersOf(graph, paths[0]), recordedInto(graph, *end, measure));
          }
        }
      }
    }
  }
}

// A pattern has to cover the whole text: "*c" fits "abc" but not "abcd". A star may stand for
// nothing, a question mark needs exactly one character, and square brackets are plain characters,
// as node names contain them.
TEST(PathQuery, GlobsMatchWholeNames) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"abc", "abc", true},
      {"abc", "abcd", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "anything", true},
      {"a*", "a", true},
      {"*c", "abc", true},
      {"*c", "abcd", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"?", "", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXcYb", false},
      {"req_msg[3]", "req_msg[3]", true},
      {"*[3]", "req_msg[3]", true},
      {"**a", "a", true},
      {"*a*", "bab", true},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(gatepaths::globMatch(row.pattern, row.text), row.matches)
        << "'" << row.pattern << "' on '" << row.text << "'";
  }
}

TEST(PathQuery, PatternsNameNodesByNameThenNumber) {
  Circuit loaded;
  load(loaded, "IN 1 2 3\n4 AND 1 2\n5 NOR 2 3\n6 XOR 4 5\nOUT 6 5\n");
  const ArrivalGraph& graph = *loaded.graph;
  tools::GateFileNotes notes;
  // Node 4 is named "5" while the real node 5 has no name, which sets a name against a number.
  notes.names = {{1, "a[0]"}, {2, "a[1]"}, {3, "b"}, {4, "5"}, {6, "y"}};
  auto ids = [&](const char* pattern) {
    std::vector<std::int32_t> found;
    for (std::uint32_t node : gatepaths::matchNodes(graph, notes, pattern))
      found.push_back(graph.gate(node).id);
    return found;
  };
  EXPECT_EQ(ids("a*"), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(ids("a[?]"), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(ids("y"), (std::vector<std::int32_t>{6}));
  EXPECT_EQ(ids("5"), (std::vector<std::int32_t>{4}));  // a name before a number
  EXPECT_EQ(ids("6"), (std::vector<std::int32_t>{6}));  // no name matches: the number
  // Node 5 is missing although its number is one character long: names matched, so numbers were
  // not tried.
  EXPECT_EQ(ids("?"), (std::vector<std::int32_t>{3, 4, 6}));
  EXPECT_EQ(ids("nothing"), (std::vector<std::int32_t>{}));

  gatepaths::QueryError error;
  // The lists stand for from, through and to. "y" is found but "zz" is not, and one unmatched
  // pattern is enough to refuse the query. The error names the option and that pattern.
  const auto query = gatepaths::resolveQuery(graph, notes, {{"a*"}, {"y", "zz"}, {}}, &error);
  EXPECT_FALSE(query.has_value());
  EXPECT_EQ(error.option, "--through");
  EXPECT_EQ(error.pattern, "zz");
  const auto ok =
      gatepaths::resolveQuery(graph, notes, {{"a*", "a[0]"}, {"5", "y"}, {"6"}}, &error);
  ASSERT_TRUE(ok.has_value());
  // Both patterns match node 1, yet it is kept once: "a*" gives nodes 1 and 2, and "a[0]" adds
  // nothing.
  EXPECT_EQ(ok->from.size(), 2u);
  // Each through pattern forms its own set, to be met in order, whereas the from patterns are
  // merged into one.
  ASSERT_EQ(ok->through.size(), 2u);
  EXPECT_EQ(ok->to, std::vector<std::uint32_t>{graph.numberOfId(6)});
}

}  // namespace
