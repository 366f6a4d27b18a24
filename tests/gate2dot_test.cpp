// gate2dot end to end: the paths it highlights are the paths pathspan
// reports, large circuits are cut down to the paths, errors read as
// pathspan's, and Graphviz accepts what it writes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

// Runs gate2dot on example, generated and shared circuits and checks the DOT text, the messages
// and the exit status it returns. Most tests pass a command line through runGate2dot, then compare
// the whole output or reduce it with nodeColors, pathEdges or drawnNodes, whose regular
// expressions follow the exact layout of the written lines; a change of layout therefore has to be
// made in the expressions as well as in the expected texts. Generated circuits go through
// temporary files that the tests remove. Where a drawing is also to be laid out, findDot looks for
// Graphviz, and without it the test is skipped or leaves that step out.
RunResult runGate2dot(const std::vector<std::string>& args) {
  return runProgram(GATE2DOT_EXE, args);
}

// Node id -> path colour ("" when the node is on neither path).
std::map<std::string, std::string> nodeColors(const std::string& dot) {
  // The whole line has to match. The colour group is optional, so a plain node matches too, while
  // an edge line fails at its arrow. A node with a further attribute after penwidth, such as
  // style=dashed, does not match and is missing from the map.
  static const std::regex node(
      R"re(  "(-?[0-9]+)" \[label="[^"]*"(?:, shape=\w+)?(?:, color=(\w+), penwidth=2)?\];)re");
  std::map<std::string, std::string> colors;
  std::istringstream in(dot);
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    // For a node without a colour the second group took no part in the match and converts to "".
    // The node still gets an entry, so comparing whole maps also finds nodes that are missing or
    // surplus.
    if (std::regex_match(line, match, node)) colors[match[1]] = match[2];
  }
  return colors;
}

// "from->to" -> "label colour" for the highlighted edges.
std::map<std::string, std::string> pathEdges(const std::string& dot) {
  // A plain edge such as "1" -> "4"; has no attributes and does not match, so it is absent from
  // the map rather than present with an empty value. An edge with style=dashed at its end is left
  // out as well.
  static const std::regex edge(
      R"re(  "(-?[0-9]+)" -> "(-?[0-9]+)" \[label="([^"]*)", color=(\w+), fontcolor=\w+, penwidth=2\];)re");
  std::map<std::string, std::string> edges;
  std::istringstream in(dot);
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (std::regex_match(line, match, edge)) {
      // The line for "5" -> "0" with label 4 in blue becomes the entry "5->0" with the value "4
      // blue". The groups are turned into strings first because a sub_match has no operator+.
      edges[std::string(match[1]) + "->" + std::string(match[2])] =
          std::string(match[3]) + " " + std::string(match[4]);
    }
  }
  return edges;
}

// A gate's delay here is its inputs plus its fan-outs: gate 4 has 2 + 1 = 3, gate 5 has 2 + 2 = 4
// and gate 6 has 2 + 1 = 3. An edge on a path carries the delay reached at its source, so 5 -> 6
// shows 4 and 6 -> 0 shows 4 + 3 = 7. An edge on both paths shows longest / shortest, as in "0 /
// 0".
const char kWorkedDot[] =
    "digraph circuit {\n"
    "  label=\"worked.gate: longest delay 7 (red), shortest delay 4 (blue), purple on both\";\n"
    "  labelloc=t;\n"
    "  rankdir=LR;\n"
    "  node [shape=box];\n"
    "  edge [color=gray60];\n"
    "  \"0\" [label=\"0\\nOutput\", shape=doubleoctagon, color=purple, penwidth=2];\n"
    "  \"1\" [label=\"1\\nInput\", shape=ellipse];\n"
    "  \"2\" [label=\"2\\nInput\", shape=ellipse, color=purple, penwidth=2];\n"
    "  \"3\" [label=\"3\\nInput\", shape=ellipse];\n"
    "  \"4\" [label=\"4\\nAND, delay 3\"];\n"
    "  \"5\" [label=\"5\\nNOR, delay 4\", color=purple, penwidth=2];\n"
    "  \"6\" [label=\"6\\nXOR, delay 3\", color=red, penwidth=2];\n"
    "  \"1\" -> \"4\";\n"
    "  \"2\" -> \"4\";\n"
    "  \"2\" -> \"5\" [label=\"0 / 0\", color=purple, fontcolor=purple, penwidth=2];\n"
    "  \"3\" -> \"5\";\n"
    "  \"4\" -> \"6\";\n"
    "  \"5\" -> \"6\" [label=\"4\", color=red, fontcolor=red, penwidth=2];\n"
    "  \"5\" -> \"0\" [label=\"4\", color=blue, fontcolor=blue, penwidth=2];\n"
    "  \"6\" -> \"0\" [label=\"7\", color=red, fontcolor=red, penwidth=2];\n"
    "}\n";

TEST(Gate2dot, WorkedExampleWhole) {
  const RunResult run = runGate2dot({examplePath("worked.gate")});
  EXPECT_EQ(run.out, kWorkedDot);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);

  // With a second argument the same text has to go to that file and nothing to standard output.
  const std::string target = temporaryFile("", ".dot");
  const RunResult toFile = runGate2dot({examplePath("worked.gate"), target});
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(readFile(target), kWorkedDot);
  std::remove(target.c_str());

  // From standard input the graph is titled so.
  RunOptions fromStdin;
  fromStdin.stdinPath = examplePath("worked.gate");
  std::string titled = kWorkedDot;
  // 11 is the length of "worked.gate", which stands once in the text, in the title. All else has
  // to stay the same when the circuit comes from standard input.
  titled.replace(titled.find("worked.gate"), 11, "standard input");
  expectRun(runProgram(GATE2DOT_EXE, {"-"}, fromStdin), titled, 0);
}

// The expected results of nodeColors and pathEdges for one example file.
struct Highlight {
  const char* example;
  std::map<std::string, std::string> colors;
  std::map<std::string, std::string> edges;
};

// An OUT entry named apart from its node (a register pin, a port that is
// another name of a net) carries its name at the head of its edge.
TEST(Gate2dot, EntriesShowTheirPortsAndRegisterPins) {
  const RunResult run = runGate2dot({dataPath("gatepaths/registers.gate")});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* edge : {"\"5\" -> \"0\" [style=dashed, headlabel=\"r3/D\"];\n",
                           "\"6\" -> \"0\" [headlabel=\"z\"];\n",
                           "\"7\" -> \"0\" [style=dashed, headlabel=\"r1/D\"];\n"}) {
    EXPECT_NE(run.out.find(edge), std::string::npos) << edge << run.out;
  }
}

// In waiting.gate the last edge reads "8 / 3": gate 5 has delay 3, so the longest path arrives at
// 5 and leaves at 8, and the shortest arrives at 0 and leaves at 3. The nodes 1, 5 and 0 lie on
// both paths and are purple, yet the edges 1->3 and 1->5 each belong to one path and keep its
// colour.
TEST(Gate2dot, HighlightsThePathsPathspanReports) {
  // worked: longest 2, 5, 6; shortest 2, 5. waiting: longest 1, 3, 4, 5;
  // shortest 1, 5 (gate 5 waits a wave for gate 4).
  const Highlight cases[] = {
      {"worked.gate",
       {{"0", "purple"},
        {"1", ""},
        {"2", "purple"},
        {"3", ""},
        {"4", ""},
        {"5", "purple"},
        {"6", "red"}},
       {{"2->5", "0 / 0 purple"}, {"5->6", "4 red"}, {"5->0", "4 blue"}, {"6->0", "7 red"}}},
      {"waiting.gate",
       {{"0", "purple"}, {"1", "purple"}, {"2", ""}, {"3", "red"}, {"4", "red"}, {"5", "purple"}},
       {{"1->3", "0 red"},
        {"1->5", "0 blue"},
        {"3->4", "2 red"},
        {"4->5", "5 red"},
        {"5->0", "8 / 3 purple"}}},
  };
  // Both maps are compared whole, so a highlighted edge too many fails as surely as a missing one.
  for (const Highlight& row : cases) {
    SCOPED_TRACE(row.example);
    const RunResult run = runGate2dot({examplePath(row.example)});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(nodeColors(run.out), row.colors);
    EXPECT_EQ(pathEdges(run.out), row.edges);
  }
}

// A chain of 400 inverters from input 1, joined with input 2 by gate 404;
// input 3 drives gate 405, which feeds nothing on a path.
std::string longChain() {
  // Gate 4 is the first inverter and the loop adds 399 more, 5 to 403, each fed by the one before.
  // The order matters, because the reader refuses a gate whose input is not yet declared.
  std::string file = "IN 1 2 3\n4 INV 1\n";
  for (int id = 5; id <= 403; ++id) {
    file += std::to_string(id) + " INV " + std::to_string(id - 1) + "\n";
  }
  return file + "404 AND 403 2\n405 INV 3\nOUT 404\n";
}

TEST(Gate2dot, LargeCircuitsShowOnlyThePathsAndTheirFeeders) {
  const std::string gate = temporaryFile(longChain());
  const RunResult run = runGate2dot({gate});
  std::remove(gate.c_str());
  ASSERT_EQ(run.status, 0);
  // The file makes 406 nodes: 3 inputs, 400 inverters, gates 404 and 405, and the output node 0.
  // Input 3 and gate 405 are on no path and feed none, which leaves 404.
  EXPECT_NE(run.out.find("only the paths and the direct fan-ins of their nodes: 404 of 406 nodes"),
            std::string::npos);
  const auto colors = nodeColors(run.out);
  EXPECT_EQ(colors.size(), 404u);
  EXPECT_EQ(colors.count("3"), 0u);
  EXPECT_EQ(colors.count("405"), 0u);
  // An edge from a node left out would make Graphviz create that node again, so the edge has to go
  // as well.
  EXPECT_EQ(run.out.find("\"3\" -> "), std::string::npos);
  EXPECT_EQ(colors.at("1"), "red");
  EXPECT_EQ(colors.at("200"), "red");
  // Input 2 reaches gate 404 directly, which is the shortest path; the chain from input 1 is the
  // longest. They meet in gate 404 and node 0, hence purple there.
  EXPECT_EQ(colors.at("2"), "blue");
  EXPECT_EQ(colors.at("404"), "purple");
  EXPECT_EQ(colors.at("0"), "purple");
  // The longest value grows by 2 per inverter (1 input, 1 fan-out).
  EXPECT_EQ(pathEdges(run.out).at("403->404"), "800 red");
}

TEST(Gate2dot, ErrorsReadAsPathspanPrintsThem) {
  const std::string badType = temporaryFile("IN 1\n7 and 1\n");
  const std::string oddBytes = temporaryFile("IN 1\ncaf\xe9\xe2\x80\xae 2\n");
  const std::string noOutput = temporaryFile("IN 1\n2 INV 1\n");
  const std::string usage = "Usage: gate2dot Gate_file [Dot_file]\n";
  const std::vector<Rejection> cases = {
      {{}, usage},
      {{"a", "b", "c"}, usage},
      {{"-x"}, "gate2dot: unknown option '-x'\n" + usage},
      {{"/nonexistent.gate"},
       "gate2dot: cannot open '/nonexistent.gate': No such file or directory\n"},
      {{"/tmp"}, "gate2dot: cannot read '/tmp': Is a directory\n"},
      // '-' is standard input, here empty.
      {{"-"}, "No output node!!\n"},
      {{badType}, badType + ":2: Unknown gate type `and` !!\nError on reading file !!\n"},
      // The reader quotes the file's bytes; they are shown by the one rule.
      {{oddBytes},
       oddBytes + ":2: Unknown keyword `caf\\xe9\\xe2\\x80\\xae` !!\nError on reading file !!\n"},
      {{noOutput}, "No output node!!\n"},
      {{examplePath("worked.gate"), "/nonexistent/out.dot"},
       "gate2dot: cannot open '/nonexistent/out.dot': No such file or directory\n"},
      {{"--top", "0", examplePath("worked.gate")},
       "gate2dot: --top: K must be a number from 1 to 1000: '0'\n" + usage},
      {{"--top", "1001", examplePath("worked.gate")},
       "gate2dot: --top: K must be a number from 1 to 1000: '1001'\n" + usage},
      {{"--max-nodes", "19", examplePath("worked.gate")},
       "gate2dot: --max-nodes: N must be a number from 20 to 1000000: '19'\n" + usage},
      {{"--from", "1", "--through", "n\xe9*", examplePath("worked.gate")},
       "gate2dot: --through 'n\\xe9*' names no node\n" + usage},
      {{"--max-nodes", "many", examplePath("worked.gate")},
       "gate2dot: --max-nodes: N must be a number from 20 to 1000000: 'many'\n" + usage},
  };
  expectRejections(runGate2dot, cases);
  std::remove(badType.c_str());
  std::remove(oddBytes.c_str());
  std::remove(noOutput.c_str());

  expectHelpAndVersion(runGate2dot, "gate2dot", usage);
}

// --from, --through and --to choose the paths drawn: through gate 4 the
// longest and the shortest path are both 1, 4, 6 (delay 6), and the drawing
// is cut down to them even on a small circuit.
TEST(Gate2dot, ChosenPaths) {
  // Gates 4 and 6 have delay 3 each, which gives 3 + 3 = 6. Node 2 stays as a feeder of gate 4,
  // and node 5 as a feeder of gate 6. Input 3 feeds just gate 5, which is on no chosen path, so it
  // is left out and 6 of 7 nodes remain. The edge from 5 to 0 is not drawn either, although both
  // its ends are.
  expectRun(runGate2dot({"--through", "4", examplePath("worked.gate")}),
            "digraph circuit {\n"
            "  label=\"worked.gate: of the paths chosen, longest delay 6 (red), shortest delay 6 "
            "(blue), purple on both\\nonly the paths and the direct fan-ins of their nodes: 6 of 7 "
            "nodes\";\n"
            "  labelloc=t;\n"
            "  rankdir=LR;\n"
            "  node [shape=box];\n"
            "  edge [color=gray60];\n"
            "  \"0\" [label=\"0\\nOutput\", shape=doubleoctagon, color=purple, penwidth=2];\n"
            "  \"1\" [label=\"1\\nInput\", shape=ellipse, color=purple, penwidth=2];\n"
            "  \"2\" [label=\"2\\nInput\", shape=ellipse];\n"
            "  \"4\" [label=\"4\\nAND, delay 3\", color=purple, penwidth=2];\n"
            "  \"5\" [label=\"5\\nNOR, delay 4\"];\n"
            "  \"6\" [label=\"6\\nXOR, delay 3\", color=purple, penwidth=2];\n"
            "  \"1\" -> \"4\" [label=\"0 / 0\", color=purple, fontcolor=purple, penwidth=2];\n"
            "  \"2\" -> \"4\";\n"
            "  \"4\" -> \"6\" [label=\"3 / 3\", color=purple, fontcolor=purple, penwidth=2];\n"
            "  \"5\" -> \"6\";\n"
            "  \"6\" -> \"0\" [label=\"6 / 6\", color=purple, fontcolor=purple, penwidth=2];\n"
            "}\n",
            0);
  // A path that ends where --to says has no edge into the output node; a
  // query that no path meets draws no path and says so.
  const RunResult to = runGate2dot({"--to", "5", "--top", "2", examplePath("worked.gate")});
  EXPECT_EQ(to.status, 0);
  EXPECT_NE(to.out.find("  \"2\" -> \"5\" [label=\"0 / 0\", color=purple"), std::string::npos)
      << to.out;
  EXPECT_NE(to.out.find("  \"3\" -> \"5\" [label=\"0\", color=orange"), std::string::npos);
  EXPECT_EQ(to.out.find("\"5\" -> \"0\" [label"), std::string::npos);
  // Nodes 3 and 1 are both inputs, so no path leads from one to the other. That is a valid answer
  // and not an error: the status stays 0 and the title says it.
  const RunResult none = runGate2dot({"--from", "3", "--to", "1", examplePath("worked.gate")});
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.out.find("worked.gate: no path is chosen\\n"), std::string::npos);
}

// The same mistake is worded the same by every tool that counts paths.
TEST(Gate2dot, BadCountsWordedAsGatepathsWordsThem) {
  for (const char* value : {"0", "-3", "x", ""}) {
    SCOPED_TRACE(value);
    const RunResult drawn = runGate2dot({"--top", value, examplePath("worked.gate")});
    const RunResult listed =
        runProgram(GATEPATHS_EXE, {"--top", value, examplePath("worked.gate")});
    // Checks how the line begins and returns the part from the quoted value on, for example ":
    // '0'". The tool's name and the upper bound are cut off before the two lines are compared, so
    // the tools may differ in these.
    const auto firstLine = [](const std::string& err, const std::string& tool) {
      const std::string line = err.substr(0, err.find('\n'));
      // rfind with position 0 looks at the start of the line alone, so this asks whether the line
      // begins with the text.
      EXPECT_EQ(line.rfind(tool + ": --top: K must be a number from 1 to ", 0), 0u) << line;
      return line.substr(line.find(": '"));
    };
    EXPECT_EQ(firstLine(drawn.err, "gate2dot"), firstLine(listed.err, "gatepaths"));
    EXPECT_EQ(drawn.status, 1);
    EXPECT_EQ(listed.status, 1);
  }
}

// Cycles through number 0 end the propagation early; the chains walked from
// the output node must still end.
TEST(Gate2dot, CyclesThroughZeroEnd) {
  // In the first file node 0 is its own fan-in. In the second node 0 is an input that feeds gate
  // 2, which feeds node 0 again. In the third node 0 is both input and output and feeds itself
  // twice.
  for (const char* file : {"IN 5\nOUT 5 0\n", "IN 0 1\n2 AND 0 1\nOUT 2\n", "IN 0\nOUT 0 0\n"}) {
    SCOPED_TRACE(file);
    const std::string gate = temporaryFile(file);
    const RunResult run = runGate2dot({gate});
    std::remove(gate.c_str());
    EXPECT_EQ(run.status, 0);
    // How such a cycle is drawn is left open; the test asks that the program ends with status 0
    // and that a graph was begun.
    EXPECT_EQ(run.out.rfind("digraph circuit {\n", 0), 0u);
  }
}

std::string findDot() {
  // getenv returns null when PATH is not set, and a stream cannot be built from null, so one usual
  // directory is searched instead.
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "/usr/bin" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/dot";
    // The first executable match wins, as in a shell's own search.
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  // Callers test for the empty string to learn that Graphviz is not there.
  return "";
}

TEST(Gate2dot, GraphvizReadsTheGraphs) {
  const std::string dot = findDot();
  if (dot.empty())
    GTEST_SKIP() << "needs Graphviz's dot on the PATH (Debian: apt-get install graphviz)";
  const std::string chain = temporaryFile(longChain());
  const std::string cycle = temporaryFile("IN 0 1\n2 AND 0 1\nOUT 2\n");
  // The comment line gives names to inputs 1 and 2. The first name holds what DOT, HTML-like
  // labels, record shapes and SVG treat specially; \N in a DOT label would be replaced by the
  // node's name if its backslash were not escaped. The second name holds a byte that is not valid
  // UTF-8.
  const std::string hostile =
      temporaryFile("! names: q\"u\\o<t>&amp;e{x|y}\\N=1 caf\xe9=2\nIN 1 2\n3 AND 1 2\nOUT 3\n");
  for (const std::string& gate : {examplePath("worked.gate"), examplePath("waiting.gate"),
                                  examplePath("adder8.gate"), chain, cycle, hostile}) {
    SCOPED_TRACE(gate);
    const std::string graph = temporaryFile("", ".dot");
    ASSERT_EQ(runGate2dot({gate, graph}).status, 0);
    const RunResult svg = runProgram(dot, {"-Tsvg", graph});
    std::remove(graph.c_str());
    EXPECT_EQ(svg.status, 0);
    // Graphviz reports doubtful input as warnings with status 0, so an empty standard error is
    // asked for as well.
    EXPECT_EQ(svg.err, "");
    EXPECT_NE(svg.out.find("<svg"), std::string::npos);
    if (gate == hostile) {
      // Each name is one text of its node, shown as it is written.
      EXPECT_NE(svg.out.find(">q&quot;u\\o&lt;t&gt;&amp;amp;e{x|y}\\N</text>"), std::string::npos)
          << svg.out;
      // The byte 0xE9 appears as the four characters \xe9, the same rule as in the error messages.
      EXPECT_NE(svg.out.find(">caf\\xe9</text>"), std::string::npos);
    }
  }
  std::remove(hostile.c_str());
  std::remove(chain.c_str());
  std::remove(cycle.c_str());
}

}  // namespace

namespace {

// A circuit the size of ITC-99 b18 (about 73,000 nodes): 3,000 inputs and
// 70,000 two-input gates, each fed from the 3,000 nodes before it, and 3,300
// outputs. The old cut-down drew every output: node 0 is on both paths.
std::string b18Sized() {
  // The fixed start value repeats the circuit from run to run. The standard leaves the
  // distribution's method to the library, so another library may build other gates; the test
  // therefore checks limits and not exact counts.
  std::mt19937 random(18);
  std::string file;  // lines stay under the reader's 255 characters
  // Twenty numbers to a line: 1, 21, 41 and so on open it with IN, and 20, 40, 60 and so on close
  // it. 3000 is a multiple of 20, so the last line is closed too.
  for (int id = 1; id <= 3000; ++id)
    file += (id % 20 == 1 ? "IN " : " ") + std::to_string(id) + (id % 20 == 0 ? "\n" : "");
  const int last = 73000;
  for (int id = 3001; id <= last; ++id) {
    // The range ends at id - 1, so both inputs are already declared when the reader meets the
    // gate. For gate 3001 it is 1 to 3000, and for gate 73000 it is 70000 to 72999. One node may
    // be drawn for both inputs.
    std::uniform_int_distribution<int> from(std::max(1, id - 3000), id - 1);
    file += std::to_string(id) + " NAND " + std::to_string(from(random)) + " " +
            std::to_string(from(random)) + "\n";
  }
  // Starts at 69701 and writes 330 lines of ten numbers; the last holds 72991 to 73000.
  for (int id = last - 3299; id <= last; id += 10) {
    file += "OUT";
    for (int o = id; o < id + 10; ++o) file.append(" ").append(std::to_string(o));
    file += "\n";
  }
  return file;
}

// Returns the number of nodes the title claims, or -1 when the title has no cut-down note, which
// the caller's check for more than 0 then catches.
int drawnNodes(const std::string& dot) {
  static const std::regex count("direct fan-ins of their nodes: ([0-9]+) of ([0-9]+) nodes");
  std::smatch match;
  if (!std::regex_search(dot, match, count)) return -1;
  // The title's number has to agree with the node lines in the drawing. nodeColors does not count
  // dashed nodes, so this suits drawings without cut ports or folded paths.
  EXPECT_EQ(nodeColors(dot).size(), std::stoul(match[1]));
  return std::stoi(match[1]);
}

TEST(Gate2dot, CutDownStaysSmallOnALargeCircuit) {
  const std::string gate = temporaryFile(b18Sized());
  const std::string graph = temporaryFile("", ".dot");
  // The paths and their nodes' direct fan-ins: a few hundred nodes.
  const std::pair<const char*, int> cases[] = {{"1", 400}, {"5", 600}};
  for (const auto& [top, limit] : cases) {
    SCOPED_TRACE(top);
    const RunResult run = runGate2dot({"--top", top, gate, graph});
    ASSERT_EQ(run.status, 0) << run.err;
    const int drawn = drawnNodes(readFile(graph));
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, limit);
    const std::string dot = findDot();
    // Without Graphviz the sizes are still checked for both values; just the layout is left out.
    if (dot.empty()) continue;
    const RunResult svg = runProgram(dot, {"-Tsvg", graph});
    EXPECT_EQ(svg.status, 0);
  }
  std::remove(gate.c_str());
  std::remove(graph.c_str());
}

TEST(Gate2dot, NamesDelaysCutPortsAndMorePaths) {
  // The example has named nodes and cut flip-flops. Node 3 starts the orange path 2 and the
  // shortest path as well, and is expected in blue, so the shortest path's colour goes before that
  // of a further path.
  const RunResult run = runGate2dot({"--top", "3", dataPath("gatepaths/cut.gate")});
  ASSERT_EQ(run.status, 0);
  struct Line {
    const char* text;
  };
  const Line lines[] = {
      {"  \"1\" [label=\"a\\nInput\", shape=ellipse, color=red, penwidth=2];\n"},
      {"  \"3\" [label=\"q\\nInput\", shape=house, color=blue, penwidth=2, style=dashed];\n"},
      {"  \"4\" [label=\"n1\\nAND, delay 4\", color=red, penwidth=2];\n"},
      // path 2 starts at the cut flip-flop output q
      {"  \"3\" -> \"4\" [label=\"0\", color=orange, fontcolor=orange, penwidth=2];\n"},
      // the last OUT entry is the cut flip-flop input d
      {"  \"5\" -> \"0\" [label=\"8\", color=orange, fontcolor=orange, penwidth=2, "
       "style=dashed];\n"},
      {"  \"6\" -> \"0\" [label=\"11\", color=red, fontcolor=red, penwidth=2];\n"},
  };
  // Each line is searched for by itself, so their order is not checked. The expected texts end in
  // a line feed, so an attribute too many at the end of a line fails.
  for (const Line& line : lines) EXPECT_NE(run.out.find(line.text), std::string::npos) << line.text;
  // Nothing was left out of this circuit, yet the title still gives the count.
  EXPECT_NE(run.out.find("7 of 7 nodes"), std::string::npos);
}

// The deepest shared circuits, whose whole paths dot could not lay out in
// minutes, are drawn within the default bound, their long paths folded.
TEST(Gate2dot, DeepSharedCircuitsAreFolded) {
  const std::string epfl = sharedCircuitPath("epfl");
  if (epfl.empty()) GTEST_SKIP() << "needs ../shared/circuits beside the checkout";
  // nodeColors cannot count here, since it takes numeric ids and no dashed nodes. This takes any
  // id and needs [label= straight after it, which an edge's first id does not have.
  static const std::regex anyNode(R"re(\n  "[^"]+" \[label=)re");
  const std::string dot = findDot();
  for (const char* name : {"div", "sqrt"}) {
    SCOPED_TRACE(name);
    const std::string graph = temporaryFile("", ".dot");
    ASSERT_EQ(runGate2dot({epfl + "/" + name + ".gate", graph}).status, 0);
    const std::string text = readFile(graph);
    const auto nodes = std::distance(std::sregex_iterator(text.begin(), text.end(), anyNode),
                                     std::sregex_iterator());
    // The bound holds without --max-nodes on the command line, so this checks the default.
    EXPECT_LE(nodes, 600);
    // The dashed red node stands for a folded stretch of the longest path, and its label ends with
    // how many nodes it replaces.
    EXPECT_NE(text.find(" nodes folded\", style=dashed, color=red"), std::string::npos);
    // With splines=false Graphviz draws edges as straight lines and saves the costly routing of
    // curves.
    EXPECT_NE(text.find("  splines=false;\n"), std::string::npos);
    if (!dot.empty()) {
      // The picture is thrown away; what counts is that dot gets through the layout with status 0.
      EXPECT_EQ(runProgram(dot, {"-Tsvg", "-o", "/dev/null", graph}).status, 0);
    }
    std::remove(graph.c_str());
  }
}

}  // namespace
