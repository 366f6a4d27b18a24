// The DOT drawing library in-process: whole graphs for small circuits that
// each show one drawing rule (colours, edge times, title, cycles, repeated
// edges), and the size at which a drawing is cut down to the paths.
#include "tools/gate2dot/dot_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <random>
#include <regex>
#include <string>

#include "test_support.h"
#include "tools/common/gate_file_notes.h"
#include "tools/common/loaded_circuit.h"

namespace {

// The drawing of the circuit in `text`, read and timed; "" after a test
// failure when it does not read or has no output node.
std::string drawing(const std::string& text, const std::string& fileName,
                    const gate2dot::DrawOptions& options = {}) {
  tools::LoadedCircuit circuit;
  std::FILE* file = streamOf(text);
  const bool read = circuit.read(file, stdout);
  std::fclose(file);
  if (!read || circuit.outputNode() == nullptr || !circuit.propagate(stdout)) {
    ADD_FAILURE() << "cannot time:\n" << text;
    return "";
  }
  return gate2dot::drawCircuit(circuit, fileName, options);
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
    // The title is the file's base name, bytes that do not print as \xHH,
    // quotes and backslashes escaped for DOT, `&` as an entity.
    {"TitleIsTheEscapedBaseName", "IN 1\nOUT 1\n", "dir/sub/a\"b\\c\x01&\xe9.gate",
     head("a\\\"b\\\\c\\\\x01&amp;\\\\xe9.gate: longest delay 0 (red), shortest delay 0 (blue), "
          "purple on both") +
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

// No name can leave its label: quotes, backslashes, line feeds, DOT's own
// escapes (\N), HTML-like text and entities all show as themselves.
TEST(DotDrawing, HostileNamesStayInsideTheirLabels) {
  tools::GateFileNotes notes;
  notes.names[1] = "q\"u\\o\n<t>&lt;{x|y}\\N";
  notes.names[2] = "caf\xe9";
  notes.names[3] = "\x1b[31m";
  gate2dot::DrawOptions options;
  options.notes = &notes;
  const std::string dot = drawing("IN 1 2\n3 AND 1 2\nOUT 3\n", "h.gate", options);
  for (const char* line :
       {"  \"1\" [label=\"q\\\"u\\\\o\\\\x0a<t>&amp;lt;{x|y}\\\\N\\nInput\", shape=ellipse, "
        "color=purple, penwidth=2];\n",
        "  \"2\" [label=\"caf\\\\xe9\\nInput\", shape=ellipse];\n",
        "  \"3\" [label=\"\\\\x1b[31m\\nAND, delay 3\", color=purple, penwidth=2];\n"}) {
    EXPECT_NE(dot.find(line), std::string::npos) << line << "\nin\n" << dot;
  }
}

// A chain of 28 inverters between input a and gate y, drawn in at most 20
// nodes: the ends of the longest path stay, its middle is one dashed node
// whose edges carry the times into and out of the stretch; y shows its cell.
TEST(DotDrawing, FoldsTheMiddleOfALongPath) {
  std::string text = "IN 1 2\n3 INV 1\n";
  for (int id = 4; id <= 30; ++id) {
    text += std::to_string(id) + " INV " + std::to_string(id - 1) + "\n";
  }
  text += "31 AND 30 2\nOUT 31\n";
  tools::GateFileNotes notes =
      tools::parseGateFileNotes("! names: a=1 b=2 y=31\n! cells: u31:AND2_X1=31\n");
  gate2dot::DrawOptions options;
  options.notes = &notes;
  options.maxNodes = 20;
  std::string inverters;
  for (int id = 3; id <= 30; ++id) {
    if (id == 11) id = 24;
    inverters += "  \"" + std::to_string(id) + "\" [label=\"" + std::to_string(id) +
                 "\\nINV, delay 2\", color=red, penwidth=2];\n";
  }
  std::string chain;
  for (int id = 3; id <= 30; ++id) {
    if (id == 10) id = 24;
    chain += "  \"" + std::to_string(id) + "\" -> \"" + std::to_string(id + 1) + "\" [label=\"" +
             std::to_string(2 * (id - 2)) + "\", color=red, fontcolor=red, penwidth=2];\n";
  }
  EXPECT_EQ(
      drawing(text, "chain.gate", options),
      head("chain.gate: longest delay 59 (red), shortest delay 3 (blue), purple on both"
           "\\nonly the paths and the direct fan-ins of their nodes: 19 of 32 nodes, 13 more "
           "path nodes folded into 1 (dashed)") +
          "  \"0\" [label=\"0\\nOutput\", shape=doubleoctagon, color=purple, penwidth=2];\n"
          "  \"1\" [label=\"a\\nInput\", shape=ellipse, color=red, penwidth=2];\n"
          "  \"2\" [label=\"b\\nInput\", shape=ellipse, color=blue, penwidth=2];\n" +
          inverters +
          "  \"31\" [label=\"y\\nu31:AND2_X1, delay 3\", color=purple, penwidth=2];\n"
          "  \"fold1\" [label=\"13 nodes folded\", style=dashed, color=red, penwidth=2];\n"
          "  \"1\" -> \"3\" [label=\"0\", color=red, fontcolor=red, penwidth=2];\n"
          "  \"2\" -> \"31\" [label=\"0\", color=blue, fontcolor=blue, penwidth=2];\n" +
          chain +
          "  \"31\" -> \"0\" [label=\"59 / 3\", color=purple, fontcolor=purple, penwidth=2];\n"
          "  \"10\" -> \"fold1\" [label=\"16\", color=red, fontcolor=red, penwidth=2];\n"
          "  \"fold1\" -> \"24\" [label=\"42\", color=red, fontcolor=red, penwidth=2];\n"
          "}\n");
}

// Deep random circuits: `width` inputs, then gates fed by the node just
// before and one picked from the `spread` nodes before that, so that long
// paths with many side inputs arise; every tenth of the last gates on OUT.
std::string deepCircuit(int width, int gates, int spread, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;  // lines stay under the reader's 255 characters
  for (int id = 1; id <= width; ++id) text += "IN " + std::to_string(id) + "\n";
  const int last = width + gates;
  for (int id = width + 1; id <= last; ++id) {
    std::uniform_int_distribution<int> from(std::max(1, id - spread), id - 1);
    text += std::to_string(id) + (id % 3 == 0 ? " NAND " : " XOR ") + std::to_string(id - 1) + " " +
            std::to_string(from(random)) + "\n";
  }
  for (int id = last - gates / 10; id <= last; id += 10) text += "OUT " + std::to_string(id) + "\n";
  return text;
}

// Whatever the circuit and the paths asked for, a drawing never has more
// nodes than allowed; each folded stretch has one edge in and one out, and
// the stretches hold as many nodes as the title says.
TEST(DotDrawing, NeverMoreNodesThanAllowed) {
  static const std::regex anyNode(R"re(\n  "[^"]+" \[label=)re");
  static const std::regex fold(R"re(\n  "fold([0-9]+)" \[label="([0-9]+) nodes folded")re");
  static const std::regex title(R"(([0-9]+) more path nodes folded into ([0-9]+))");
  const std::string circuits[] = {deepCircuit(8, 3000, 4, 1), deepCircuit(64, 3000, 200, 2),
                                  deepCircuit(200, 1000, 1000, 3)};
  for (const std::string& text : circuits) {
    for (const std::size_t most : {std::size_t{20}, std::size_t{57}, std::size_t{400}}) {
      for (const std::size_t top : {std::size_t{1}, std::size_t{8}}) {
        SCOPED_TRACE(text.substr(0, 20) + " at most " + std::to_string(most) + ", top " +
                     std::to_string(top));
        gate2dot::DrawOptions options;
        options.maxNodes = most;
        options.top = top;
        const std::string dot = drawing(text, "deep.gate", options);
        const auto nodes = static_cast<std::size_t>(std::distance(
            std::sregex_iterator(dot.begin(), dot.end(), anyNode), std::sregex_iterator()));
        EXPECT_LE(nodes, most);
        std::size_t folded = 0;
        std::size_t stretches = 0;
        for (auto it = std::sregex_iterator(dot.begin(), dot.end(), fold);
             it != std::sregex_iterator(); ++it) {
          ++stretches;
          folded += std::stoul((*it)[2]);
          const std::string id = "\"fold" + std::string((*it)[1]) + "\"";
          const std::string into = "-> " + id + " [";
          std::size_t edgesIn = 0;
          for (std::size_t at = dot.find(into); at != std::string::npos;
               at = dot.find(into, at + 1)) {
            ++edgesIn;
          }
          EXPECT_EQ(edgesIn, 1u);
          EXPECT_NE(dot.find("  " + id + " -> \""), std::string::npos);
        }
        std::smatch said;
        if (std::regex_search(dot, said, title)) {
          EXPECT_EQ(std::stoul(said[1]), folded);
          EXPECT_EQ(std::stoul(said[2]), stretches);
        } else {
          EXPECT_EQ(stretches, 0u);
        }
      }
    }
  }
}

}  // namespace
