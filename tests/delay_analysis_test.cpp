// The delay analysis on circuits read from gate text: the worked examples and
// edge cases checked on the records, and the pass held to the literal wave
// rule (tests/reference_waves.h) on random and real circuits, node by node and
// byte for byte in the report.
#include "analysis/delay_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "index/avl_tree.h"
#include "reader/gate_file_reader.h"
#include "reference_waves.h"
#include "test_support.h"

namespace {

// One circuit read from gate text, with the test's own ways of timing and
// printing it.
class Circuit {
 public:
  bool loaded = false;

  explicit Circuit(const std::string& text) {
    std::FILE* file = streamOf(text);
    loaded = loadGateFile(file, inputList_, index_);
    std::fclose(file);
  }
  ~Circuit() { releaseList(inputList_); }
  Circuit(const Circuit&) = delete;
  Circuit& operator=(const Circuit&) = delete;

  Gate* node(std::int32_t id) const { return index_.find(static_cast<std::uint32_t>(id)); }
  Gate* outputNode() const { return node(kOutputNodeId); }
  // The analysis takes the input list; the caller then owns it.
  GateLink* takeInputList() { return std::exchange(inputList_, nullptr); }
  const AVLTree& index() const { return index_; }

  bool propagate() { return propagateDelays(takeInputList(), stdout); }
  bool propagateHandingOverAt(std::uint64_t wave) {
    return propagateDelaysHandingOverAt(takeInputList(), wave);
  }
  bool propagateByReference() { return reference::propagateWaves(takeInputList()); }

  std::string report() const {
    Gate* output = outputNode();
    if (output == nullptr) return "(no output node)";
    std::FILE* out = std::tmpfile();
    printDelayReport(output, out);
    std::string text;
    std::rewind(out);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
      text.append(buffer, n);
    std::fclose(out);
    return text;
  }

 private:
  AVLTree index_;                  // owns every record and fan-out cell
  GateLink* inputList_ = nullptr;  // ours until a pass takes it
};

std::int32_t predId(const Gate* pred) {
  return pred == nullptr ? -1 : pred->id;
}

// The timing fields of one node, as a line that names the node.
std::string timing(const Gate* gate) {
  return std::to_string(gate->id) + ": arrived " + std::to_string(gate->arrived) + " max " +
         std::to_string(gate->maxArrival) + " via " + std::to_string(predId(gate->longestPred)) +
         " min " + std::to_string(gate->minArrival) + " via " +
         std::to_string(predId(gate->shortestPred));
}

// Every node's timing in index order, one line each.
std::string allTimings(const AVLTree& index) {
  std::string text;
  index.forEach([&](const Gate& gate) { text += timing(&gate) + "\n"; });
  return text;
}

struct Expected {
  std::int32_t id, arrived, maxArrival, longestPred, minArrival,
      shortestPred;  // -1: no predecessor
};

std::string expectedTiming(const Expected& e) {
  return std::to_string(e.id) + ": arrived " + std::to_string(e.arrived) + " max " +
         std::to_string(e.maxArrival) + " via " + std::to_string(e.longestPred) + " min " +
         std::to_string(e.minArrival) + " via " + std::to_string(e.shortestPred);
}

struct AnalysisCase {
  const char* name;
  std::string text;
  std::vector<Expected> nodes;
  std::string report;
};

void PrintTo(const AnalysisCase& c, std::ostream* out) {
  *out << c.name;
}

class AnalysisCases : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(AnalysisCases, RecordsAndReport) {
  const AnalysisCase& c = GetParam();
  Circuit circuit(c.text);
  ASSERT_TRUE(circuit.loaded);
  ASSERT_TRUE(circuit.propagate());
  for (const Expected& e : c.nodes) {
    const Gate* gate = circuit.node(e.id);
    ASSERT_NE(gate, nullptr) << e.id;
    EXPECT_EQ(timing(gate), expectedTiming(e));
  }
  EXPECT_EQ(circuit.report(), c.report);
}

const AnalysisCase kAnalysisCases[] = {
    {"WorkedExample",
     "IN 1 2 3\n4 AND 1 2\n5 NOR 2 3\n6 XOR 4 5\nOUT 6 5\n",
     {{4, 2, 0, 1, 0, 1}, {5, 2, 0, 2, 0, 2}, {6, 2, 4, 5, 3, 4}, {0, 2, 7, 6, 4, 5}},
     report(7, {"Input 2", "Gate  5", "Gate  6"}, 4, {"Input 2", "Gate  5"})},
    // Gate 5 waits a wave while gate 4, behind it, goes ahead.
    {"NodeThatWaits",
     "IN 1 2\n3 INV 1\n4 AND 3 2\n5 OR 4 1\nOUT 5\n",
     {{3, 1, 0, 1, 0, 1}, {4, 2, 2, 3, 0, 2}, {5, 2, 5, 4, 0, 1}, {0, 1, 8, 5, 3, 5}},
     report(8, {"Input 1", "Gate  3", "Gate  4", "Gate  5"}, 3, {"Input 1", "Gate  5"})},
    {"SingleInverter",
     "IN 1\n2 INV 1\nOUT 2\n",
     {{2, 1, 0, 1, 0, 1}, {0, 1, 2, 2, 2, 2}},
     report(2, {"Input 1", "Gate  2"}, 2, {"Input 1", "Gate  2"})},
    {"InputNamedOnOut",
     "IN 1\nOUT 1\n",
     {{1, 0, 0, -1, 0, -1}, {0, 1, 0, 1, 0, 1}},
     report(0, {"Input 1"}, 0, {"Input 1"})},
    {"TiesKeepTheFirst",
     "IN 1 2\n3 AND 1 2\nOUT 3\n",
     {{3, 2, 0, 1, 0, 1}, {0, 1, 3, 3, 3, 3}},
     report(3, {"Input 1", "Gate  3"}, 3, {"Input 1", "Gate  3"})},
    // An input's fan-out never counts; a gate's does, the OUT edges included.
    {"FanoutCountsOnlyForGates",
     "IN 1\n2 INV 1\n3 AND 1 2\nOUT 2 3 3\n",
     {{2, 1, 0, 1, 0, 1}, {3, 2, 3, 2, 0, 1}, {0, 3, 7, 3, 3, 2}},
     report(7, {"Input 1", "Gate  2", "Gate  3"}, 3, {"Input 1", "Gate  2"})},
    {"UnusedInputs",
     "IN 1 2 3\n4 INV 2\nOUT 4\n",
     {{1, 0, 0, -1, 0, -1}, {3, 0, 0, -1, 0, -1}, {0, 1, 2, 4, 2, 4}},
     report(2, {"Input 2", "Gate  4"}, 2, {"Input 2", "Gate  4"})},
    {"InputZeroWithoutOut",
     "IN 0 1\n2 INV 0\n",
     {{0, 0, 0, -1, 0, -1}, {2, 1, 0, 0, 0, 0}},
     report(0, {}, 0, {})},
    // Input 0 fed by an OUT line has two cells and is processed twice: gate 4
    // counts both of its edges from 0 and goes ahead of gate 3, whose later
    // value no longer reaches gate 5.
    {"InputZeroProcessedTwice",
     "IN 0 1\n2 INV 1\n3 INV 2\n4 AND 0 3\n5 INV 4\nOUT 1\n",
     {{0, 1, 0, 1, 0, 1}, {3, 1, 2, 2, 2, 2}, {4, 3, 4, 3, 0, 0}, {5, 1, 3, 4, 3, 4}},
     report(0, {"Input 1"}, 0, {"Input 1"})},
    // OUT naming 0 makes the output node wait for itself: the pass stops.
    {"OutputWaitsForItself",
     "IN 1\n2 INV 1\nOUT 2 0\n",
     {{0, 1, 2, 2, 2, 2}},
     report(2, {"Input 1", "Gate  2"}, 2, {"Input 1", "Gate  2"})},
    // Cycle 0 -> 2 -> 3 -> 0: the second wave has nothing ready and gate 2 is never reached.
    {"CycleThroughZero",
     "IN 1\nOUT 1\n2 INV 0\n3 AND 2 1\nOUT 3\n",
     {{0, 1, 0, 1, 0, 1}, {2, 0, 0, -1, 0, -1}, {3, 1, 0, 1, 0, 1}},
     report(0, {"Input 1"}, 0, {"Input 1"})},
    // A gate numbered 0 serves as the output node.
    {"GateZero",
     "IN 1 2\n0 AND 1 2\n3 INV 0\nOUT 2\n",
     {{0, 3, 0, 1, 0, 1}, {3, 1, 4, 0, 4, 0}},
     report(0, {"Input 1"}, 0, {"Input 1"})},
};

INSTANTIATE_TEST_SUITE_P(DelayAnalysis, AnalysisCases, ::testing::ValuesIn(kAnalysisCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Arrival times wrap in 32 bits instead of overflowing.
TEST(DelayAnalysis, ArrivalTimesWrapAround) {
  Circuit circuit("IN 1\n2 INV 1\nOUT 2\n");
  ASSERT_TRUE(circuit.loaded);
  circuit.node(2)->fanouts = INT32_MAX;  // its delay, 1 + INT32_MAX, wraps
  ASSERT_TRUE(circuit.propagate());
  EXPECT_EQ(circuit.node(0)->maxArrival, INT32_MIN);
  EXPECT_EQ(circuit.node(0)->minArrival, INT32_MIN);
}

TEST(DelayAnalysis, AnalyzePrintsTheReport) {
  Circuit circuit("IN 1 2 3\n4 AND 1 2\n5 NOR 2 3\n6 XOR 4 5\nOUT 6 5\n");
  ASSERT_TRUE(circuit.loaded);
  GateLink* list = circuit.takeInputList();
  bool ok = false;
  const std::string out = captureStdout([&] { ok = analyzeDelays(list, circuit.node(0)); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(out, report(7, {"Input 2", "Gate  5", "Gate  6"}, 4, {"Input 2", "Gate  5"}));
}

// A chain far deeper than any stack, printed from its input.
TEST(DelayAnalysis, DeepPathPrintsInputFirst) {
  std::string text = "IN 1\n";
  const int depth = 200000;
  for (int id = 2; id <= depth; ++id)
    text += std::to_string(id) + " INV " + std::to_string(id - 1) + "\n";
  text += "OUT " + std::to_string(depth) + "\n";
  Circuit circuit(text);
  ASSERT_TRUE(circuit.loaded);
  ASSERT_TRUE(circuit.propagate());
  std::vector<std::string> path = {"Input 1"};
  for (int id = 2; id <= depth; ++id) path.push_back(report_text::pathLine(false, id));
  EXPECT_EQ(circuit.report(), report(2 * (depth - 1), path, 2 * (depth - 1), path));
}

// ---------------------------------------------------------------------------
// The pass against the literal wave rule.

struct Rng {
  std::uint64_t state;
  std::uint32_t next() {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(z ^ (z >> 31));
  }
  std::uint32_t below(std::uint32_t n) { return next() % n; }
  bool chance(std::uint32_t percent) { return below(100) < percent; }
};

// A random valid gate file. Depending on the draw it has deep chains (inputs
// from the last few nodes), a hub with a wide fan-out, repeated inputs and
// repeated IN numbers, input node 0, a gate numbered 0, OUT lines naming 0 and
// OUT lines between gate lines, so that later gates can hang on 0 and close
// a cycle through it.
std::string randomCircuit(Rng& rng) {
  const bool deep = rng.chance(40);
  const bool wide = rng.chance(30);
  const bool inputZero = rng.chance(20);
  const bool gateZero = !inputZero && rng.chance(15);
  const bool outZero = rng.chance(20);
  const bool earlyOut = rng.chance(35);
  const int gates = 1 + static_cast<int>(rng.below(rng.chance(20) ? 400 : 40));
  const char* types[] = {"AND", "OR", "NAND", "NOR", "XOR", "XNOR"};

  std::vector<std::int32_t> declared;
  bool haveZero = false;
  std::int32_t nextId = 1;
  std::string text = "IN";
  const int inputs = 1 + static_cast<int>(rng.below(6));
  for (int i = 0; i < inputs; ++i) {
    const std::int32_t id = nextId++;
    text.append(" ").append(std::to_string(id));
    if (rng.chance(20)) text.append(" ").append(std::to_string(id));
    declared.push_back(id);
  }
  if (inputZero) {
    text += " 0";
    declared.push_back(0);
    haveZero = true;
  }
  text += "\n";
  const std::int32_t hub = declared[rng.below(static_cast<std::uint32_t>(declared.size()))];

  auto pick = [&]() -> std::int32_t {
    if (wide && rng.chance(50)) return hub;
    if (haveZero && rng.chance(5)) return 0;
    const auto size = static_cast<std::uint32_t>(declared.size());
    if (deep) return declared[size - 1 - rng.below(size < 3 ? size : 3)];
    return declared[rng.below(size)];
  };
  auto outLine = [&]() {
    text += "OUT";
    const int count = 1 + static_cast<int>(rng.below(3));
    for (int i = 0; i < count; ++i) text.append(" ").append(std::to_string(pick()));
    if (outZero && rng.chance(50)) text += " 0";  // after the first name, 0 exists
    text += "\n";
    haveZero = true;
    if (std::find(declared.begin(), declared.end(), 0) == declared.end()) declared.push_back(0);
  };

  const int zeroAt = gateZero ? static_cast<int>(rng.below(static_cast<std::uint32_t>(gates))) : -1;
  for (int g = 0; g < gates; ++g) {
    if (earlyOut && rng.chance(8)) outLine();
    if (rng.chance(3))
      text += "IN " +
              std::to_string(declared[rng.below(static_cast<std::uint32_t>(declared.size()))]) +
              "\n";
    std::int32_t id = nextId;
    if (g == zeroAt && !haveZero) {
      id = 0;
    } else {
      nextId += 1 + static_cast<std::int32_t>(rng.below(3));
    }
    const int fanin = rng.chance(25) ? 1 : 2 + static_cast<int>(rng.below(3));
    text += std::to_string(id) + " " + (fanin == 1 && rng.chance(50) ? "INV" : types[rng.below(6)]);
    for (int i = 0; i < fanin; ++i) text.append(" ").append(std::to_string(pick()));
    text += "\n";
    declared.push_back(id);
    if (id == 0) haveZero = true;
  }
  outLine();
  return text;
}

// Reads `text` twice, runs the pass on one copy and the literal rule on the
// other, and compares every node's timing and the report. With `handOver` the
// pass gives its list to the labelled waves at the start of that wave.
void expectSameAsWaves(const std::string& text, const std::string& label,
                       std::optional<std::uint64_t> handOver = std::nullopt) {
  Circuit fast(text);
  Circuit literal(text);
  ASSERT_TRUE(fast.loaded) << label;
  ASSERT_TRUE(literal.loaded) << label;
  if (handOver) {
    ASSERT_TRUE(fast.propagateHandingOverAt(*handOver)) << label;
  } else {
    ASSERT_TRUE(fast.propagate()) << label;
  }
  ASSERT_TRUE(literal.propagateByReference()) << label;
  const std::string where =
      handOver ? label + ", handed over at wave " + std::to_string(*handOver) : label;
  ASSERT_EQ(allTimings(fast.index()), allTimings(literal.index())) << where << "\n" << text;
  ASSERT_EQ(fast.report(), literal.report()) << where << "\n" << text;
}

TEST(DelayAnalysisEquivalence, RandomCircuits) {
  Rng rng{20240521};
  for (int round = 0; round < 3000; ++round) {
    const std::string text = randomCircuit(rng);
    const std::string label = std::string("round ").append(std::to_string(round));
    expectSameAsWaves(text, label);
    // The labelled waves from the start, and from an early and a later wave on.
    for (const std::uint64_t wave : {0u, 1 + rng.below(4), 5 + rng.below(60)})
      expectSameAsWaves(text, label, wave);
    if (HasFatalFailure()) return;
  }
}

TEST(DelayAnalysisEquivalence, StructuredCircuits) {
  // Wide fan-out: one input drives thousands of gates, inserted one after another.
  std::string wide = "IN 1 2\n";
  for (int id = 3; id < 6000; ++id)
    wide += std::to_string(id) + " AND 1 " + std::to_string(id % 7 == 0 ? 2 : id - 1) + "\n";
  wide += "OUT 5999 3 4000\n";
  expectSameAsWaves(wide, "wide fan-out");

  // Waiting gates: reached in the first waves, ready only at the chain's end.
  std::string waiting = "IN 1 2\n";
  const int length = 1500;
  for (int i = 0; i < length; ++i) {
    waiting += std::to_string(3 + i) + " INV " + std::to_string(i == 0 ? 1 : 2 + i) + "\n";
  }
  for (int w = 0; w < length; ++w) {
    waiting += std::to_string(3 + length + w) + " AND 2 " + std::to_string(2 + length) + "\n";
  }
  waiting += "OUT";
  for (int w = 0; w < length; w += 100) waiting.append(" ").append(std::to_string(3 + length + w));
  waiting += "\n";
  for (const std::uint64_t wave : {0, 1, 2, 700}) expectSameAsWaves(waiting, "waiting gates", wave);
  expectSameAsWaves(waiting, "waiting gates");

  // The same, the waiters hanging on 0, which the chain's end feeds.
  std::string behindZero = "IN 1 2\n";
  for (int i = 0; i < length; ++i) {
    behindZero += std::to_string(3 + i) + " INV " + std::to_string(i == 0 ? 1 : 2 + i) + "\n";
  }
  behindZero += "OUT " + std::to_string(2 + length) + "\n";
  for (int w = 0; w < length; ++w) behindZero += std::to_string(3 + length + w) + " AND 2 0\n";
  behindZero += "OUT 3\n";
  for (const std::uint64_t wave : {0, 3, 1500})
    expectSameAsWaves(behindZero, "waiters behind 0", wave);
  expectSameAsWaves(behindZero, "waiters behind 0");

  // Input 0 fed late through a long chain: two cells far apart.
  std::string zero = "IN 0 1\n";
  for (int i = 0; i < 300; ++i)
    zero += std::to_string(2 + i) + " OR " + std::to_string(i == 0 ? 1 : 1 + i) + " 0\n";
  zero += "OUT 301 150\n";
  for (const std::uint64_t wave : {0, 1, 150, 299, 300})
    expectSameAsWaves(zero, "input 0 behind a chain", wave);
  expectSameAsWaves(zero, "input 0 behind a chain");
}

TEST(DelayAnalysisEquivalence, SharedCircuits) {
  const std::string root = sharedCircuitPath("");
  if (root.empty())
    GTEST_SKIP() << "needs the benchmark circuits in ../shared/circuits beside the checkout";
  int seen = 0;
  for (const char* suite : {"iscas85", "epfl"}) {
    const std::filesystem::path folder = std::filesystem::path(root) / suite;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".gate") continue;
      expectSameAsWaves(readFile(entry.path().string()), entry.path().filename().string());
      ++seen;
    }
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
