// The DOT drawing library in-process: whole graphs for small circuits that
// each show one drawing rule (colours, edge times, title, cycles, repeated
// edges), and the size at which a drawing is cut down to the paths.
#include "tools/gate2dot/dot_drawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>

#include "test_support.h"
#include "tools/common/loaded_circuit.h"

namespace {

// The drawing of the circuit in `text`, read and timed; "" after a test
// failure when it does not read or has no output node.
std::string drawing(const std::string& text, const std::string& fileName) {
  tools::LoadedCircuit circuit;
  std::FILE* file = streamOf(text);
  const bool read = circuit.read(file, stdout);
  std::fclose(file);
  if (!read || circuit.outputNode() == nullptr || !circuit.propagate(stdout)) {
    ADD_FAILURE() << "cannot time:\n" << text;
    return "";
  }
  return gate2dot::drawCircuit(circuit, fileName);
}

// The graph's opening lines, up to the node lines, for the given title.
std::string head(const std::string& label) {
  return "digraph circuit {\n  label=\"" + label +
         "\";\n  labelloc=t;\n  rankdir=LR;\n  node [shape=box];\n  edge [color=gray60];\n";
}

struct DrawingCase {
  const char* name;
  std::string text;
  std::string fileName;
  std::string dot;
};

void PrintTo(const DrawingCase& c, std::ostream* out) {
  *out << c.name;
}

class DotDrawingCases : public testing::TestWithParam<DrawingCase> {};

TEST_P(DotDrawingCases, WholeGraph) {
  const DrawingCase& c = GetParam();
  EXPECT_EQ(drawing(c.text, c.fileName), c.dot);
}

const DrawingCase kDrawingCases[] = {
    // Both paths are one: every node and path edge in purple, edges with both times.
    {"OnePathIsBoth", "IN 1\n2 INV 1\nOUT 2\n", "inv.gate",
     head("inv.gate: longest delay 2 (red), shortest delay 2 (blue), purple on both") +
         "  \"0\" [label=\"0\\nOutput\", shape=doubleoctagon, color=purple, penwidth=2];\n"
         "  \"1\" [label=\"1\\nInput\", shape=ellipse, color=purple, penwidth=2];\n"
         "  \"2\" [label=\"2\\nINV, delay 2\", color=purple, penwidth=2];\n"
         "  \"1\" -> \"2\" [label=\"0 / 0\", color=purple, fontcolor=purple, penwidth=2];\n"
         "  \"2\" -> \"0\" [label=\"2 / 2\", color=purple, fontcolor=purple, penwidth=2];\n"
         "}\n"},
    // Gate 5 waits for gate 4: the longest path runs through 3 and 4 in red,
    // the shortest goes straight from 1 to 5 in blue; input 2 is on neither.
    {"SeparatePaths", "IN 1 2\n3 INV 1\n4 AND 3 2\n5 OR 4 1\nOUT 5\n", "waiting.gate",
     head("waiting.gate: longest delay 8 (red), shortest delay 3 (blue), purple on both") +
         "  \"0\" [label=\"0\\nOutput\", shape=doubleoctagon, color=purple, penwidth=2];\n"
         "  \"1\" [label=\"1\\nInput\", shape=ellipse, color=purple, penwidth=2];\n"
         "  \"2\" [label=\"2\\nInput\", shape=ellipse];\n"
         "  \"3\" [label=\"3\\nINV, delay 2\", color=red, penwidth=2];\n"
         "  \"4\" [label=\"4\\nAND, delay 3\", color=red, penwidth=2];\n"
         "  \"5\" [label=\"5\\nOR, delay 3\", color=purple, penwidth=2];\n"
         "  \"1\" -> \"3\" [label=\"0\", color=red, fontcolor=red, penwidth=2];\n"
         "  \"1\" -> \"5\" [label=\"0\", color=blue, fontcolor=blue, penwidth=2];\n"
         "  \"2\" -> \"4\";\n"
         "  \"3\" -> \"4\" [label=\"2\", color=red, fontcolor=red, penwidth=2];\n"
         "  \"4\" -> \"5\" [label=\"5\", color=red, fontcolor=red, penwidth=2];\n"
         "  \"5\" -> \"0\" [label=\"8 / 3\", color=purple, fontcolor=purple, penwidth=2];\n"
         "}\n"},
    // The title is the file's base name, quotes and backslashes escaped, other
    // bytes outside printable ASCII shown as '?'.
    {"TitleIsTheEscapedBaseName", "IN 1\nOUT 1\n", "dir/sub/a\"b\\c\x01.gate",
     head("a\\\"b\\\\c?.gate: longest delay 0 (red), shortest delay 0 (blue), purple on both") +
         "  \"0\" [label=\"0\\nOutput\", shape=doubleoctagon, color=purple, penwidth=2];\n"
         "  \"1\" [label=\"1\\nInput\", shape=ellipse, color=purple, penwidth=2];\n"
         "  \"1\" -> \"0\" [label=\"0 / 0\", color=purple, fontcolor=purple, penwidth=2];\n"
         "}\n"},
    // Input node 0 serves as the output node: it has no path, nothing is coloured.
    {"OutputNodeIsAnInput", "IN 0 1\n2 INV 0\n", "standard input",
     head("standard input: longest delay 0 (red), shortest delay 0 (blue), purple on both") +
         "  \"0\" [label=\"0\\nInput\", shape=ellipse];\n"
         "  \"1\" [label=\"1\\nInput\", shape=ellipse];\n"
         "  \"2\" [label=\"2\\nINV, delay 1\"];\n"
         "  \"0\" -> \"2\";\n"
         "}\n"},
    // OUT naming 0 feeds the output node from itself: a plain edge, the path ends.
    {"OutputFeedsItself", "IN 5\nOUT 5 0\n", "cycle.gate",
     head("cycle.gate: longest delay 0 (red), shortest delay 0 (blue), purple on both") +
         "  \"0\" [label=\"0\\nOutput\", shape=doubleoctagon, color=purple, penwidth=2];\n"
         "  \"5\" [label=\"5\\nInput\", shape=ellipse, color=purple, penwidth=2];\n"
         "  \"0\" -> \"0\";\n"
         "  \"5\" -> \"0\" [label=\"0 / 0\", color=purple, fontcolor=purple, penwidth=2];\n"
         "}\n"},
    // Of two edges between the same nodes only the first carries the path.
    {"RepeatedEdgeDrawnOnceOnThePath", "IN 1 2\n3 AND 1 2\nOUT 3 3\n", "twice.gate",
     head("twice.gate: longest delay 4 (red), shortest delay 4 (blue), purple on both") +
         "  \"0\" [label=\"0\\nOutput\", shape=doubleoctagon, color=purple, penwidth=2];\n"
         "  \"1\" [label=\"1\\nInput\", shape=ellipse, color=purple, penwidth=2];\n"
         "  \"2\" [label=\"2\\nInput\", shape=ellipse];\n"
         "  \"3\" [label=\"3\\nAND, delay 4\", color=purple, penwidth=2];\n"
         "  \"1\" -> \"3\" [label=\"0 / 0\", color=purple, fontcolor=purple, penwidth=2];\n"
         "  \"2\" -> \"3\";\n"
         "  \"3\" -> \"0\" [label=\"4 / 4\", color=purple, fontcolor=purple, penwidth=2];\n"
         "  \"3\" -> \"0\";\n"
         "}\n"},
};
INSTANTIATE_TEST_SUITE_P(DotDrawing, DotDrawingCases, testing::ValuesIn(kDrawingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Gate 4 on both paths, input 2 feeding it, input 3 and gate 5 on the side,
// and unused inputs up to `records` records in all (the output node included).
std::string circuitOfRecords(int records) {
  std::string text = "IN 1 2 3\n4 AND 1 2\n5 INV 3\nOUT 4\n";
  for (int id = 6; id < records; ++id) text += "IN " + std::to_string(id) + "\n";
  return text;
}

int nodeLines(const std::string& dot) {
  static const std::regex node(R"(\n  "-?[0-9]+" \[label=)");
  return static_cast<int>(
      std::distance(std::sregex_iterator(dot.begin(), dot.end(), node), std::sregex_iterator()));
}

TEST(DotDrawing, WholeUpToTheLimit) {
  const std::string dot = drawing(circuitOfRecords(gate2dot::kFullGraphLimit), "x.gate");
  EXPECT_EQ(
      dot.rfind(head("x.gate: longest delay 3 (red), shortest delay 3 (blue), purple on both"), 0),
      0u);
  EXPECT_EQ(nodeLines(dot), static_cast<int>(gate2dot::kFullGraphLimit));
  EXPECT_NE(dot.find("  \"3\" -> \"5\";\n"), std::string::npos);
}

// One record more: only the path nodes and those feeding them, with their edges into the paths.
TEST(DotDrawing, CutDownAboveTheLimit) {
  const int records = static_cast<int>(gate2dot::kFullGraphLimit) + 1;
  EXPECT_EQ(drawing(circuitOfRecords(records), "x.gate"),
            head("x.gate: longest delay 3 (red), shortest delay 3 (blue), purple on both"
                 "\\nonly the paths and the direct fan-ins of their nodes: 4 of " +
                 std::to_string(records) + " nodes") +
                "  \"0\" [label=\"0\\nOutput\", shape=doubleoctagon, color=purple, penwidth=2];\n"
                "  \"1\" [label=\"1\\nInput\", shape=ellipse, color=purple, penwidth=2];\n"
                "  \"2\" [label=\"2\\nInput\", shape=ellipse];\n"
                "  \"4\" [label=\"4\\nAND, delay 3\", color=purple, penwidth=2];\n"
                "  \"1\" -> \"4\" [label=\"0 / 0\", color=purple, fontcolor=purple, penwidth=2];\n"
                "  \"2\" -> \"4\";\n"
                "  \"4\" -> \"0\" [label=\"3 / 3\", color=purple, fontcolor=purple, penwidth=2];\n"
                "}\n");
}

}  // namespace
