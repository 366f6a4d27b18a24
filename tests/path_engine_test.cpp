// The K-path engine against brute-force enumeration: every distinct node
// sequence from an input node to the output node through timed nodes, in
// the documented order, path 1 being the recorded chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analysis/delay_analysis.h"
#include "test_support.h"
#include "tools/common/loaded_circuit.h"
#include "tools/gatepaths/path_engine.h"

namespace {

using gatepaths::ArrivalGraph;
using gatepaths::Measure;
using gatepaths::Path;

using Sequence = std::vector<std::int32_t>;

struct Timed {
  tools::LoadedCircuit circuit;
  bool ok = false;
};

bool isTimedRecord(const Gate& gate) {
  return gate.arrived >= gate.inputs && (isInputNode(gate) || gate.longestPred != nullptr);
}

Sequence idsOf(const Path& path) {
  Sequence ids;
  for (const Gate* gate : path.nodes) ids.push_back(gate->id);
  return ids;
}

struct Found {
  std::int32_t delay;
  Sequence ids;
};

// Depth-first from every timed input node along fan-out edges; a path ends
// on reaching the output node. Parallel edges give one path.
std::vector<Found> allPaths(const tools::LoadedCircuit& circuit) {
  std::vector<Found> found;
  const Gate* output = circuit.outputNode();
  std::vector<const Gate*> starts;
  circuit.index().forEach([&](const Gate& gate) {
    if (isInputNode(gate) && isTimedRecord(gate) && &gate != output) starts.push_back(&gate);
  });
  struct Frame {
    const Gate* gate;
    const GateLink* next;
  };
  for (const Gate* start : starts) {
    std::vector<Frame> stack = {{start, start->fanoutList}};
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == nullptr) {
        stack.pop_back();
        continue;
      }
      const Gate* target = top.next->gate;
      const GateLink* edge = top.next;
      top.next = top.next->next;
      bool repeated = false;  // an earlier edge of this node to the same target
      for (const GateLink* e = top.gate->fanoutList; e != edge; e = e->next) {
        repeated = repeated || e->gate == target;
      }
      const bool onStack =
          std::any_of(stack.begin(), stack.end(), [&](const Frame& f) { return f.gate == target; });
      if (repeated || onStack) continue;
      if (target == output) {
        Found path{0, {}};
        for (const Frame& f : stack) {
          path.delay = passedArrival(*f.gate, path.delay);
          path.ids.push_back(f.gate->id);
        }
        found.push_back(path);
        continue;
      }
      if (isTimedRecord(*target)) stack.push_back({target, target->fanoutList});
    }
  }
  return found;
}

Sequence recordedChain(const Gate* output, Measure measure) {
  Sequence ids;
  for (const Gate* at = measure == Measure::Longest ? output->longestPred : output->shortestPred;
       at != nullptr; at = measure == Measure::Longest ? at->longestPred : at->shortestPred) {
    ids.insert(ids.begin(), at->id);
  }
  return ids;
}

void checkAgainstBruteForce(const std::string& file, std::size_t k) {
  SCOPED_TRACE(file);
  tools::LoadedCircuit circuit;
  std::FILE* stream = streamOf(file);
  ASSERT_TRUE(circuit.read(stream, stderr));
  std::fclose(stream);
  ASSERT_NE(circuit.outputNode(), nullptr);
  ASSERT_TRUE(circuit.propagate(stderr));
  ArrivalGraph graph(circuit.index(), circuit.outputNode());
  const std::vector<Found> every = allPaths(circuit);
  for (Measure measure : {Measure::Longest, Measure::Shortest}) {
    SCOPED_TRACE(measure == Measure::Longest ? "longest" : "shortest");
    const std::vector<Path> paths = gatepaths::worstPaths(graph, measure, k);
    const Sequence recorded = recordedChain(circuit.outputNode(), measure);
    if (recorded.empty()) {
      EXPECT_TRUE(paths.empty());
      continue;
    }
    std::vector<Found> expected = every;
    const auto worse = [measure](std::int32_t a, std::int32_t b) {
      return measure == Measure::Longest ? a < b : a > b;
    };
    // Equal delays: read from the output node back, at the first node where
    // two paths part, the recorded predecessor first, then the smaller number.
    const auto tieBefore = [&](const Sequence& a, const Sequence& b) {
      std::size_t i = 0;
      while (i < a.size() && i < b.size() && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
      if (i == a.size() || i == b.size()) return a.size() < b.size();
      const std::int32_t x = a[a.size() - 1 - i];
      const std::int32_t y = b[b.size() - 1 - i];
      const Gate* after = i == 0 ? circuit.outputNode() : circuit.node(a[a.size() - i]);
      const Gate* recordedPred =
          measure == Measure::Longest ? after->longestPred : after->shortestPred;
      if (recordedPred != nullptr && recordedPred->id == x) return true;
      if (recordedPred != nullptr && recordedPred->id == y) return false;
      return x < y;
    };
    std::sort(expected.begin(), expected.end(), [&](const Found& a, const Found& b) {
      if (a.delay != b.delay) return worse(b.delay, a.delay);
      return tieBefore(a.ids, b.ids);
    });
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.front().ids, recorded);
    ASSERT_EQ(paths.size(), std::min(k, expected.size()));
    for (std::size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(paths[i].delay, expected[i].delay);
      // Equal delays at the cut may list any of the tied paths, always ordered.
      if (paths.size() == expected.size() || expected[i].delay != expected[k - 1].delay) {
        EXPECT_EQ(idsOf(paths[i]), expected[i].ids);
      } else {
        EXPECT_NE(std::find_if(expected.begin(), expected.end(),
                               [&](const Found& p) {
                                 return p.ids == idsOf(paths[i]) && p.delay == paths[i].delay;
                               }),
                  expected.end());
        if (i > 0 && paths[i - 1].delay == paths[i].delay) {
          EXPECT_TRUE(tieBefore(idsOf(paths[i - 1]), idsOf(paths[i])));
        }
      }
      std::int32_t arrival = 0;
      for (std::size_t n = 0; n < paths[i].nodes.size(); ++n) {
        arrival = passedArrival(*paths[i].nodes[n], arrival);
        EXPECT_EQ(paths[i].arrivals[n], arrival);
      }
    }
  }
}

// A random circuit: `inputs` input nodes, `gates` gates of 1 to 3 inputs
// drawn from earlier nodes (repeats give parallel edges), and outputs drawn
// from every node (inputs included, repeats allowed).
std::string randomCircuit(std::mt19937& random, int inputs, int gates, bool zeroGate) {
  auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  std::string file = "IN";
  std::vector<int> nodes;
  for (int i = 1; i <= inputs; ++i) {
    file.append(" ").append(std::to_string(i));
    nodes.push_back(i);
  }
  file += "\n";
  static const char* const kTypes[] = {"AND", "OR", "NAND", "NOR", "XOR", "XNOR"};
  for (int g = 0; g < gates; ++g) {
    const int id = zeroGate && g == gates - 1 ? 0 : inputs + 1 + g;
    const int fanin = 1 + pick(3);
    file += std::to_string(id) + " " + (fanin == 1 ? "INV" : kTypes[pick(6)]);
    for (int f = 0; f < fanin; ++f)
      file.append(" ").append(std::to_string(nodes[pick(static_cast<int>(nodes.size()))]));
    file += "\n";
    nodes.push_back(id);
  }
  if (zeroGate) return file;  // gate 0 is the output node; it needs no OUT line
  file += "OUT";
  const int outputs = 1 + pick(4);
  for (int o = 0; o < outputs; ++o)
    file.append(" ").append(std::to_string(nodes[pick(static_cast<int>(nodes.size()))]));
  return file + "\n";
}

TEST(PathEngine, ShapesMatchBruteForce) {
  const char* const shapes[] = {
      "IN 1 2 3\n4 AND 1 2\n5 NOR 2 3\n6 XOR 4 5\nOUT 6 5\n",
      // ties: two inputs into one gate, a diamond of equal delays
      "IN 1 2\n3 AND 1 2\n4 AND 3 3\n5 OR 3 1\n6 OR 3 2\n7 AND 5 6\nOUT 7\n",
      // parallel edges and an input listed twice as an output
      "IN 1 2\n3 AND 1 1\n4 OR 3 3\nOUT 4 4 1 1 2\n",
      // an input that is also an output, beside a gate
      "IN 1\n2 INV 1\nOUT 1 2\n",
      // a gate numbered 0 is the output node
      "IN 1 2\n3 AND 1 2\n0 OR 3 1\n",
      // an input numbered 0 that an OUT line feeds
      "IN 0 1 2\n3 AND 1 2\nOUT 3 1\n",
      // cycles through 0: what was timed
      "IN 5\nOUT 5 0\n",
      "IN 0 1\n2 AND 0 1\nOUT 2 1\n",
      "IN 0\nOUT 0 0\n",
      "IN 1 2\nOUT 2\n3 AND 0 1\nOUT 3 1\n",
      // waiting nodes
      "IN 1 2\n3 INV 1\n4 AND 3 2\n5 OR 4 1\nOUT 5\n",
  };
  for (const char* shape : shapes) {
    for (std::size_t k : {1u, 2u, 3u, 100u}) checkAgainstBruteForce(shape, k);
  }
}

TEST(PathEngine, RandomCircuitsMatchBruteForce) {
  std::mt19937 random(12);
  for (int round = 0; round < 600; ++round) {
    const int inputs = 1 + round % 4;
    const int gates = round % 13;
    const std::string file = randomCircuit(random, inputs, gates, gates > 0 && round % 7 == 0);
    for (std::size_t k : {1u, 3u, 8u, 1000u}) checkAgainstBruteForce(file, k);
  }
}

}  // namespace

namespace {

// The structure built in memory order, on files numbered in no order, is
// the one built by number, node for node, and gives the same paths.
TEST(PathEngine, MemoryOrderBuildMatchesTheBuildByNumber) {
  std::mt19937 random(31);
  for (int round = 0; round < 60; ++round) {
    std::string file = randomCircuit(random, 1 + round % 4, 3 + round % 20, false);
    // Renumber every node but the output: n -> a scattered number.
    std::string renumbered;
    std::size_t at = 0;
    while (at < file.size()) {
      const std::size_t end = file.find_first_not_of("0123456789", at);
      const std::size_t stop = end == std::string::npos ? file.size() : end;
      if (stop > at && (at == 0 || file[at - 1] == ' ' || file[at - 1] == '\n')) {
        const long n = std::stol(file.substr(at, stop - at));
        renumbered += std::to_string(n == 0 ? 0 : (n * 7919) % 100003 + 1);
      } else {
        renumbered += file.substr(at, stop - at);
      }
      if (stop < file.size()) renumbered += file[stop];
      at = stop + 1;
    }
    SCOPED_TRACE(renumbered);
    tools::LoadedCircuit circuit;
    std::FILE* stream = streamOf(renumbered);
    ASSERT_TRUE(circuit.read(stream, stderr));
    std::fclose(stream);
    ASSERT_TRUE(circuit.propagate(stderr));
    const ArrivalGraph byNumber(circuit.index(), circuit.outputNode());
    ArrivalGraph inMemory;
    inMemory.buildStructureInMemoryOrder(circuit.index(), circuit.outputNode());
    inMemory.readTiming();
    ASSERT_EQ(inMemory.size(), byNumber.size());
    ASSERT_EQ(inMemory.untimedCount(), byNumber.untimedCount());
    for (std::uint32_t node = 0; node < byNumber.size(); ++node) {
      const Gate& gate = byNumber.gate(node);
      const std::uint32_t other = inMemory.numberOfId(gate.id);
      ASSERT_NE(other, ArrivalGraph::kNone);
      EXPECT_EQ(&inMemory.gate(other), &gate);
      auto sources = [](const ArrivalGraph& graph, std::uint32_t n) {
        std::vector<std::int32_t> ids;
        for (const std::uint32_t* s = graph.inBegin(n); s != graph.inEnd(n); ++s)
          ids.push_back(graph.gate(*s).id);
        std::sort(ids.begin(), ids.end());
        return ids;
      };
      EXPECT_EQ(sources(inMemory, other), sources(byNumber, node));
    }
    for (Measure measure : {Measure::Longest, Measure::Shortest}) {
      const std::vector<Path> a = gatepaths::worstPaths(byNumber, measure, 20);
      const std::vector<Path> b = gatepaths::worstPaths(inMemory, measure, 20);
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].delay, b[i].delay);
      if (!a.empty()) {
        EXPECT_EQ(idsOf(a[0]), idsOf(b[0]));
      }
    }
  }
}

}  // namespace
