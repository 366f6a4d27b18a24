// Files numbered in no order, long enough for the reader's look-ahead walks,
// its table of recent records and the right-edge insert to come into play:
// whatever they do, the circuit, the tree's shape and the messages must be
// those that plain inserts in file order give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "reader/gate_file_reader.h"
#include "test_support.h"

namespace {

struct GateLine {
  std::uint32_t id;
  std::vector<std::uint32_t> inputs;
};

// A circuit of AND gates on `inputs` input nodes, gate numbers drawn from a
// random permutation, each gate fed by two records drawn from everything
// before it (so that many lie far back), and ten output drivers.
struct Circuit {
  std::vector<std::uint32_t> inputs;
  std::vector<GateLine> gates;
  std::vector<std::uint32_t> outputs;
};

Circuit scatteredCircuit(std::size_t inputCount, std::size_t gateCount, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> numbers(inputCount + gateCount);
  std::iota(numbers.begin(), numbers.end(), 1u);
  std::shuffle(numbers.begin(), numbers.end(), rng);
  Circuit circuit;
  circuit.inputs.assign(numbers.begin(), numbers.begin() + static_cast<long>(inputCount));
  for (std::size_t i = inputCount; i < numbers.size(); ++i) {
    circuit.gates.push_back({numbers[i], {numbers[rng() % i], numbers[rng() % i]}});
  }
  for (std::size_t i = 0; i < 10; ++i) circuit.outputs.push_back(numbers[numbers.size() - 1 - i]);
  return circuit;
}

std::string textOf(const Circuit& circuit) {
  // Lines hold at most 255 characters: ten numbers to an IN or OUT line.
  std::string text;
  for (std::size_t i = 0; i < circuit.inputs.size(); ++i)
    text +=
        (i % 10 == 0 ? "IN " : " ") + std::to_string(circuit.inputs[i]) + (i % 10 == 9 ? "\n" : "");
  if (circuit.inputs.size() % 10 != 0) text += "\n";
  for (const GateLine& gate : circuit.gates) {
    text += std::to_string(gate.id) + " AND";
    for (std::uint32_t input : gate.inputs) text += " " + std::to_string(input);
    text += "\n";
  }
  text += "OUT";
  for (std::uint32_t id : circuit.outputs) text += " " + std::to_string(id);
  return text + "\nEND\n";
}

// Every record in key order as id:type/inputs>targets.
std::string describeRecords(const AVLTree& index) {
  std::string text;
  index.forEach([&](const Gate& gate) {
    text += std::to_string(gate.id) + ":" + std::to_string(gate.type) + "/" +
            std::to_string(gate.inputs);
    for (const GateLink* cell = gate.fanoutList; cell != nullptr; cell = cell->next)
      text += (cell == gate.fanoutList ? ">" : ",") + std::to_string(cell->gate->id);
    text += " ";
  });
  return text;
}

std::string shapeOf(const AVLNode* node) {
  if (node == nullptr) return "";
  return std::to_string(node->key) + "/" + std::to_string(node->bf) + "(" + shapeOf(node->left) +
         "," + shapeOf(node->right) + ")";
}

// The records and the tree that the lines before `stopAt` (the whole
// circuit when past its end) give, inserted one by one in file order by the
// plain insert, with the output node only when the whole circuit is read.
struct Expected {
  std::string records;
  std::string shape;
};

Expected expectedOf(const Circuit& circuit, std::size_t stopAt) {
  AVLTree tree;
  std::map<std::uint32_t, Gate*> byId;
  auto add = [&](std::uint32_t id, GateType type) {
    auto* gate = new Gate{};
    gate->id = static_cast<std::int32_t>(id);
    gate->type = typeCode(type);
    EXPECT_TRUE(tree.insert(gate));
    byId[id] = gate;
    return gate;
  };
  auto link = [&](Gate* source, Gate* target) {
    GateLink** tail = &source->fanoutList;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = new GateLink{target, nullptr};
    source->fanouts += 1;
    target->inputs += 1;
  };
  for (std::uint32_t id : circuit.inputs) add(id, GateType::Input);
  for (std::size_t i = 0; i < circuit.gates.size() && i < stopAt; ++i) {
    Gate* gate = add(circuit.gates[i].id, GateType::And);
    for (std::uint32_t input : circuit.gates[i].inputs) link(byId.at(input), gate);
  }
  if (stopAt >= circuit.gates.size()) {
    Gate* output = add(static_cast<std::uint32_t>(kOutputNodeId), GateType::Output);
    for (std::uint32_t id : circuit.outputs) link(byId.at(id), output);
  }
  return {describeRecords(tree), shapeOf(tree.rootNode())};
}

// Where two long texts part, with some text around it.
std::string whereTheyPart(const std::string& got, const std::string& want) {
  const auto parted = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  const auto at = static_cast<std::size_t>(parted.first - got.begin());
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "at byte " + std::to_string(at) + ": got \"" + got.substr(from, 100) + "\", want \"" +
         want.substr(from, 100) + "\"";
}

void expectSame(const std::string& got, const std::string& want) {
  EXPECT_TRUE(got == want) << whereTheyPart(got, want);
}

struct Read {
  bool ok = false;
  std::string messages;
  std::string records;
  std::string shape;
};

Read readText(const std::string& text) {
  Read read;
  read.messages = readGateBytes(text, read.ok, [&](const GateLink*, const AVLTree& index) {
    read.records = describeRecords(index);
    read.shape = shapeOf(index.rootNode());
  });
  return read;
}

// The whole circuit reads without a word, as plain inserts would build it.
void expectReadInFull(const Circuit& circuit) {
  const Read read = readText(textOf(circuit));
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.messages, "");
  const Expected expected = expectedOf(circuit, circuit.gates.size());
  expectSame(read.records, expected.records);
  expectSame(read.shape, expected.shape);
}

TEST(ScatteredFile, ReadsAsPlainInsertsWouldBuildIt) {
  expectReadInFull(scatteredCircuit(1000, 150000, 7));
}

// A line rejected deep into such a file stops the reading there with the
// message the reader always gives, and leaves the lines before it.
struct LateFault {
  const char* name;
  std::string line;  // placed after the first `at` gate lines
  const char* message;
};

void PrintTo(const LateFault& c, std::ostream* out) {
  *out << c.name;
}

class ScatteredFileFaults : public testing::TestWithParam<LateFault> {};

TEST_P(ScatteredFileFaults, StopAtTheFaultyLine) {
  const std::size_t at = 120000;
  const Circuit circuit = scatteredCircuit(1000, 150000, 11);
  const std::string text = textOf(circuit);
  // The fault goes in after the IN lines and `at` gate lines.
  std::size_t offset = 0;
  for (std::size_t i = 0; i < circuit.inputs.size() / 10 + at; ++i)
    offset = text.find('\n', offset) + 1;
  auto withEarly = [&](std::string line) {
    for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@'))
      line.replace(at, 1, std::to_string(circuit.inputs[0]));
    return line;
  };
  const std::string faulty =
      text.substr(0, offset) + withEarly(GetParam().line) + text.substr(offset);
  const Read read = readText(faulty);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.messages, withEarly(GetParam().message));
  const Expected expected = expectedOf(circuit, at);
  expectSame(read.records, expected.records);
  expectSame(read.shape, expected.shape);
}

// The permutation spans 1..151000, so 151003 is free; @ stands for the first
// input node, stored long before the fault.
const LateFault kLateFaults[] = {
    {"duplicate of an early record", "@ AND @\n", "Duplicate Gate declaration !! (@)\n"},
    {"input never declared", "151003 AND @ 151007\n", "Gate 151007 not declared !!\n"},
    {"inverter with two inputs", "151003 INV @ @\n", "Inverter has only one input !! (151003)\n"},
    {"wrong format", "151003 AND @ x\n", "Wrong Format on Gate Inputs !!\n"},
    {"output never declared", "OUT 151009\n", "Gate 151009 not declared !!\n"},
};
INSTANTIATE_TEST_SUITE_P(Faults, ScatteredFileFaults, testing::ValuesIn(kLateFaults),
                         [](const testing::TestParamInfo<LateFault>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
