// The BLIF front end and the LUT form of .bench: bytes in, gate file or
// message out; whole runs of netlist2gate on the fixtures under tests/data/blif;
// and the proof with ABC's cec that each gate file is its source's circuit,
// ports matched by name through the comment blocks, on the fixtures and the
// shared EPFL BLIF files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "circuit/gate.h"
#include "netlist_proof.h"
#include "test_support.h"
#include "tools/netlist/bench_reader.h"
#include "tools/netlist/blif_reader.h"
#include "tools/netlist/cover.h"
#include "tools/netlist/gate_file_writer.h"

namespace {

using netlist::Diagnostics;
using netlist::Netlist;

struct Converted {
  bool ok = false;
  std::string gateFile;
  std::string messages;
};

Converted convert(const std::string& text, bool bench = false,
                  const netlist::ReadOptions& read = {}) {
  Netlist n;
  Diagnostics diagnostics("f", "t", nullptr);
  netlist::WriteOptions options;
  options.tool = "netlist2gate";
  options.source = "f";
  options.flipFlopOne = bench ? "DFF" : "latch";
  options.flipFlopMany = bench ? "DFF" : "latches";
  Converted result;
  result.ok = (bench ? netlist::readBench(text, n, diagnostics, read)
                     : netlist::readBlif(text, n, diagnostics, read)) &&
              netlist::writeGateFile(n, options, result.gateFile, diagnostics);
  result.messages = diagnostics.text();
  return result;
}

// The gate lines (and IN/OUT lines) of a conversion, without its comments.
std::string body(const std::string& gateFile) {
  std::string text;
  std::istringstream lines(gateFile);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '!') text += line + "\n";
  }
  return text;
}

TEST(CoverRecognition, OneGateForms) {
  struct Row {
    std::size_t width;
    std::vector<std::string> rows;
    bool onSet;
    const char* gate;  // "" when the cover is no single gate
  };
  const Row rows[] = {
      {2, {"11"}, true, "AND"},
      {2, {"11"}, false, "NAND"},
      {2, {"00"}, true, "NOR"},
      {2, {"00"}, false, "OR"},
      {1, {"1"}, true, "AND"},
      {1, {"0"}, true, "INV"},
      {1, {"1"}, false, "INV"},
      {1, {"0"}, false, "AND"},
      {3, {"--1", "1--", "-1-"}, true, "OR"},
      {2, {"0-", "-0"}, true, "NAND"},
      {2, {"1-", "-1"}, false, "NOR"},
      {2, {"0-", "-0"}, false, "AND"},
      {2, {"10", "01"}, true, "XOR"},
      {2, {"10", "01"}, false, "XNOR"},
      {3, {"000", "011", "101", "110"}, true, "XNOR"},
      {3, {"000", "011", "101", "110", "011"}, false, "XOR"},
      {2, {"10"}, true, ""},
      {2, {"1-", "-0"}, true, ""},
      {2, {"1-", "1-"}, true, ""},
      {3, {"100", "010", "001"}, true, ""},
      {3, {"100", "010", "001", "11-"}, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rows.front() + " x" + std::to_string(row.rows.size()));
    const netlist::CoverGate gate = netlist::recogniseCover(row.width, row.rows, row.onSet);
    EXPECT_EQ(gate.isGate ? gateTypeWord(gate.type) : "", std::string(row.gate));
  }
}

TEST(BlifReader, BuildsGates) {
  const std::pair<const char*, const char*> cases[] = {
      // continuation, comments, a cover defined before its inputs
      {".model m # x\n.inputs a \\\n b\n.outputs y\n.names t b y\n11 1\n.names a t\n0 1\n",
       "IN 1 2\n3 INV 1\n4 AND 3 2\nOUT 4\n"},
      // no .model, no .end; shared INV of a literal
      {".inputs a b\n.outputs y z\n.names a b y\n01 1\n.names a b z\n0- 1\n-1 1\n",
       "IN 1 2\n3 INV 1\n4 AND 3 2\n5 OR 3 2\nOUT 4 5\n"},
      // off-set cover of two cubes: NOR over the cube ANDs
      {".inputs a b c\n.outputs y\n.names a b c y\n11- 0\n0-1 0\n",
       "IN 1 2 3\n4 AND 1 2\n5 INV 1\n6 AND 5 3\n7 NOR 4 6\nOUT 7\n"},
      // a constant input removes a column; a constant latch input
      {".inputs a b\n.outputs y\n.names one\n1\n.names a one b y\n1-1 1\n-01 1\n",
       "IN 1 2\n3 AND 1 2\nOUT 3\n"},
      // an output that is an input; a repeated input list
      {".inputs a\n.inputs b\n.outputs a y\n.names a b y\n11 1\n", "IN 1 2\n3 AND 1 2\nOUT 1 3\n"},
      // a wide XOR written as its minterms
      {".inputs a b c d\n.outputs y\n.names a b c d y\n1000 1\n0100 1\n0010 1\n0001 1\n"
       "1110 1\n1101 1\n1011 1\n0111 1\n",
       "IN 1 2 3 4\n5 XOR 1 2 3 4\nOUT 5\n"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const Converted result = convert(text);
    EXPECT_TRUE(result.ok) << result.messages;
    EXPECT_EQ(body(result.gateFile), expected);
  }
  // Yosys's constant nets without a definition.
  const Converted yosys = convert(
      ".inputs a b\n.outputs y\n.names a $true $false b $undef y\n11-1- 1\n--1-- 1\n"
      "----1 1\n");
  EXPECT_EQ(body(yosys.gateFile), "IN 1 2\n3 AND 1 2\nOUT 3\n");
  EXPECT_EQ(yosys.messages, "f:3: warning: '$undef' is taken as 0\n");
}

TEST(BlifReader, StopsAtTheFirstErrorWithOneMessage) {
  const std::pair<const char*, const char*> cases[] = {
      {".inputs a\n.outputs y\n.names a y\n1 1\n0 0\n",
       "f:5: cover of 'y' mixes on-set (1) and off-set (0) rows\n"},
      {".inputs a b\n.names a b y\n1 1\n",
       "f:3: cover row of width 1 for 'y', which has 2 inputs\n"},
      {".inputs a b\n.names a b y\n11\n", "f:3: cover row of 'y' has no output value\n"},
      {".names y\n1 1\n", "f:2: cover row of width 1 for 'y', which has 0 inputs\n"},
      {".inputs a\n.names a y\n2 1\n", "f:3: unexpected '2' in a cover row (expected 0, 1 or -)\n"},
      {".inputs a\n.names a y\n1 x\n",
       "f:3: expected the output value 0 or 1 in a cover row, found 'x'\n"},
      {"11 1\n", "f:1: unexpected '11' outside a .names cover\n"},
      {".inputs a\n.names a a\n1 1\n", "f:2: signal 'a' defined twice (first on line 1)\n"},
      {".names a y\n1 1\n.inputs y\n", "f:3: signal 'y' defined twice (first on line 1)\n"},
      {".inputs a\n.outputs y\n.names a z y\n11 1\n.names y z\n1 1\n",
       "f:3: combinational loop: y -> z -> y\n"},
      {".outputs n0\n.names n1 n0\n1 1\n.names n2 n1\n1 1\n.names n3 n2\n1 1\n.names n4 n3\n1 1\n"
       ".names n5 n4\n1 1\n.names n6 n5\n1 1\n.names n7 n6\n1 1\n.names n8 n7\n1 1\n"
       ".names n9 n8\n1 1\n.names n0 n9\n1 1\n",
       "f:2: combinational loop: n0 -> n9 -> n8 -> n7 -> n6 -> n5 -> n4 -> n3 -> n2 -> ...\n"},
      {".names\n", "f:1: .names needs an output signal\n"},
      {".inputs a\n.latch a\n",
       "f:2: .latch takes an input, an output and optionally a trigger, its control and an "
       "initial value\n"},
      {".inputs a\n.latch a q xx clk 0\n",
       "f:2: unknown latch trigger 'xx' (expected fe, re, ah, al or as)\n"},
      {".inputs a\n.latch a q 5\n",
       "f:2: unknown latch initial value '5' (expected 0, 1, 2 or 3)\n"},
      {".model m\n.subckt and2 x=a y=b z=t\n",
       "f:2: '.subckt' of 'and2', a model that the file does not define\n"},
      {".model m\n.subckt n\n.end\n.model n\n.subckt m\n", "f:5: model 'm' instantiates itself\n"},
      {".model m\n.subckt n q=a\n.end\n.model n\n.inputs x\n", "f:2: model 'n' has no port 'q'\n"},
      {".model m\n.subckt n x\n.model n\n.inputs x\n",
       "f:2: expected FORMAL=ACTUAL in '.subckt', found 'x'\n"},
      {".subckt\n", "f:1: '.subckt' needs a model name\n"},
      {".gate AND2 a=a b=b O=t\n",
       "f:1: '.gate' (a library cell) is not read; unmap the cells first, for example with "
       "berkeley-abc -c 'read_library CELLS.genlib; read_blif IN.blif; unmap; write_blif "
       "PLAIN.blif'\n"},
      {".mlatch DF a=a O=y y 0\n",
       "f:1: '.mlatch' (a library latch) is not read; write it as '.latch IN OUT' first\n"},
      {".inputs a\x01\n", "f:1: unexpected control character (code 1)\n"},
      {".inputs a\n.inputs \\\nb\x02\n", "f:3: unexpected control character (code 2)\n"},
  };
  for (const auto& [text, messages] : cases) {
    SCOPED_TRACE(text);
    const Converted result = convert(text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages, messages);
  }
  const std::string longName(netlist::kMaxNameLength + 1, 'n');
  EXPECT_EQ(convert(".inputs " + longName + "\n").messages,
            "f:1: signal name longer than 180 characters\n");
}

// A hierarchy too deep, or one that doubles at every level, ends with one
// message rather than with the stack or the memory.
TEST(BlifReader, BoundsTheFlattenedHierarchy) {
  std::string deep = ".model m0\n.inputs a\n.outputs y\n.subckt m1 x=a z=y\n.end\n";
  for (int i = 1; i < 300; ++i) {
    deep += ".model m" + std::to_string(i) + "\n.inputs x\n.outputs z\n.subckt m" +
            std::to_string(i + 1) + " x=x z=z\n.end\n";
  }
  deep += ".model m300\n.inputs x\n.outputs z\n.names x z\n1 1\n.end\n";
  EXPECT_EQ(convert(deep).messages, "f:1004: the model hierarchy is nested too deeply\n");

  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDE";
  std::string doubling = ".model top\n.inputs a\n.outputs y\n.subckt a x=a z=y\n.end\n";
  for (std::size_t i = 0; i + 1 < letters.size(); ++i) {
    doubling += std::string(".model ") + letters[i] + "\n.inputs x\n.outputs z\n.subckt " +
                letters[i + 1] + " x=x z=t\n.subckt " + letters[i + 1] + " x=t z=z\n.end\n";
  }
  doubling += ".model E\n.inputs x\n.outputs z\n.names x z\n1 1\n.end\n";
  // Its names, prefixed by every level, reach the bound on bytes first.
  EXPECT_EQ(convert(doubling).messages,
            "f:189: the flattened hierarchy is too large (over 67251904 bytes of words)\n");
}

// What SIS and ABC write beside the logic, and what ABC reads past: timing
// and load directives (one warning per kind), an .exdc network, signals
// that nothing drives (input nodes, listed), and a hierarchy of models.
TEST(BlifReader, ReadsBlifAsToolsWriteIt) {
  struct Case {
    const char* text;
    const char* gateFile;
    const char* messages;
  };
  const Case cases[] = {
      {".model s\n.inputs a b\n.outputs y\n.wire_load_slope 0.00\n.input_arrival a 1 1\n"
       ".input_arrival b 2 2\n.default_output_required 3 3\n.area 4\n.names a b y\n11 1\n"
       ".exdc\n.inputs a b\n.names a b y\n00 1\n.end\n",
       "! netlist2gate from f: 2 inputs, 1 gate, 1 output\n! names: a=1 b=2 y=3\n"
       "IN 1 2\n3 AND 1 2\nOUT 3\n",
       "f:4: warning: '.wire_load_slope' (a timing or load directive) is skipped, here and after\n"
       "f:5: warning: '.input_arrival' (a timing or load directive) is skipped, here and after\n"
       "f:7: warning: '.default_output_required' (a timing or load directive) is skipped, here "
       "and after\n"
       "f:8: warning: '.area' (a timing or load directive) is skipped, here and after\n"
       "f:11: warning: the external don't-care network ('.exdc') is skipped\n"},
      {".model b\n.inputs a\n.outputs y z\n.names a late y\n11 1\n.names early z\n0 1\n"
       ".names early late w\n11 1\n",
       "! netlist2gate from f: 3 inputs, 3 gates, 2 outputs\n"
       "! names: a=1 late=2 early=3 y=4 z=5 w=6\n! undriven inputs: 2 3\n"
       "IN 1 2 3\n4 AND 1 2\n5 INV 3\n6 AND 3 2\nOUT 4 5\n",
       "f:4: warning: signal 'late' is used but never driven; it is an input node\n"
       "f:6: warning: signal 'early' is used but never driven; it is an input node\n"},
      // Two instances of one model, one inside another; an unbound input
      // of an instance is undriven, an unbound output unused.
      {".model top\n.inputs a b c\n.outputs y\n.subckt and2 x=a y=b z=t\n"
       ".subckt or2 p=t q=c r=y\n.end\n"
       ".model or2\n.inputs p q\n.outputs r\n.subckt and2 x=p z=u\n.names u q r\n1- 1\n-1 1\n"
       ".end\n.model and2\n.inputs x y\n.outputs z\n.names x y z\n11 1\n.end\n",
       "! netlist2gate from f: 4 inputs, 3 gates, 1 output\n"
       "! names: a=1 b=2 c=3 or2_0/and2_0/y=4 t=5 or2_0/u=6 y=7\n! undriven inputs: 4\n"
       "IN 1 2 3 4\n5 AND 1 2\n6 AND 5 4\n7 OR 6 3\nOUT 7\n",
       "f:18: warning: signal 'or2_0/and2_0/y' is used but never driven; it is an input node\n"},
      // Directives inside instances warn once, whichever instance meets them.
      {".model top\n.inputs a\n.outputs y\n.subckt buf i=a o=t\n.subckt buf i=t o=y\n.end\n"
       ".model buf\n.inputs i\n.outputs o\n.area 2\n.delay i NONINV 1 1 1 1 1 1\n.names i o\n1 1\n"
       ".end\n",
       "! netlist2gate from f: 1 input, 2 gates, 1 output\n! names: a=1 t=2 y=3\n"
       "IN 1\n2 AND 1\n3 AND 2\nOUT 3\n",
       "f:10: warning: '.area' (a timing or load directive) is skipped, here and after\n"
       "f:11: warning: '.delay' (a timing or load directive) is skipped, here and after\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    const Converted result = convert(row.text);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.gateFile, row.gateFile);
    EXPECT_EQ(result.messages, row.messages);
  }
  Netlist n;
  Diagnostics diagnostics("f", "t", nullptr);
  netlist::ReadOptions strict;
  strict.strict = true;
  EXPECT_FALSE(netlist::readBlif(".outputs y\n.names z y\n1 1\n", n, diagnostics, strict));
  EXPECT_EQ(diagnostics.text(), "f:2: undefined signal 'z'\n");
}

TEST(LutBench, ReadsTheLutForm) {
  const std::pair<const char*, const char*> good[] = {
      {"INPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = LUT 0x2 ( a, b )\n",
       "IN 1 2\n3 INV 2\n4 AND 1 3\nOUT 4\n"},
      {"INPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = LUT 0x7 ( a, b )\n", "IN 1 2\n3 NAND 1 2\nOUT 3\n"},
      {"INPUT(a)\nOUTPUT(y)\ny = LUT 0x1 (a)\n", "IN 1\n2 INV 1\nOUT 2\n"},
      {"INPUT(a)\nOUTPUT(y)\nOUTPUT(k)\ny = LUT 0x8 (a, k)\nk = vdd\n", "IN 1\n2 AND 1\nOUT 2\n"},
  };
  for (const auto& [text, expected] : good) {
    SCOPED_TRACE(text);
    const Converted result = convert(text, true);
    EXPECT_TRUE(result.ok) << result.messages;
    EXPECT_EQ(body(result.gateFile), expected);
  }
  const std::pair<const char*, const char*> bad[] = {
      {"y = LUT (a)\n", "f:1: expected a truth table such as 0x8 after 'LUT', found '('\n"},
      {"y = LUT 0x8 a\n", "f:1: expected '(' after '0x8', found 'a'\n"},
      {"y = LUT 0x1g (a)\n", "f:1: unexpected 'g' in '0x1g'\n"},
      {"y = LUT 0x10 (a, b)\n",
       "f:1: truth table '0x10' has more than 4 bits for the 2 inputs of 'y'\n"},
      {"y = LUT 0x8 (a b)\n", "f:1: expected ',' or ')' after 'a', found 'b'\n"},
      {"INPUT(a)\nk = gnd\ny = AND(a, k)\n",
       "f:3: gate 'y' is fed by the constant 'k'; only LUTs take constants\n"},
      {"k = gnd\nk = vdd\n", "f:2: signal 'k' defined twice (first on line 1)\n"},
  };
  for (const auto& [text, messages] : bad) {
    SCOPED_TRACE(text);
    const Converted result = convert(text, true);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages, messages);
  }
}

// With keepCells a cover or a LUT that is not one gate is one stand-in AND
// with its function; one that is a gate (or a buffer) stays that gate, and
// constant inputs are folded out of the pins first.
TEST(KeepCells, OneNodePerCoverAndLut) {
  netlist::ReadOptions keep;
  keep.keepCells = true;
  struct Case {
    const char* text;
    bool bench;
    const char* gateFile;
  };
  const Case cases[] = {
      {".inputs a b c\n.outputs y z w\n.names a b c y\n1-0 1\n-11 1\n.names a b z\n01 1\n"
       ".names a w\n1 1\n",
       false,
       "! netlist2gate from f: 3 inputs, 3 gates, 3 outputs\n! names: a=1 b=2 c=3 y=4 z=5 w=6\n"
       "! functions: i0,i1,i2:i2&i1|!i2&i0=4 i0,i1:!i0&i1=5\n"
       "IN 1 2 3\n4 AND 1 2 3\n5 AND 1 2\n6 AND 1\nOUT 4 5 6\n"},
      {".inputs a b\n.outputs y\n.names a b y\n00 0\n11 0\n", false,
       "! netlist2gate from f: 2 inputs, 1 gate, 1 output\n! names: a=1 b=2 y=3\n"
       "IN 1 2\n3 XOR 1 2\nOUT 3\n"},
      {"INPUT(a)\nINPUT(b)\nINPUT(c)\nOUTPUT(m)\nOUTPUT(f)\nm = LUT 0xca (a, b, c)\n"
       "f = LUT 0xe4 (a, one, b)\none = vdd\n",
       true,
       "! netlist2gate from f: 3 inputs, 2 gates, 2 outputs\n! names: a=1 b=2 c=3 m=4 f=5\n"
       "! functions: i0,i1,i2:i2&i1|!i2&i0=4 i0,i1:!i0|i1=5\n"
       "IN 1 2 3\n4 AND 1 2 3\n5 AND 1 2\nOUT 4 5\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    const Converted result = convert(row.text, row.bench, keep);
    EXPECT_TRUE(result.ok) << result.messages;
    EXPECT_EQ(result.gateFile, row.gateFile);
    EXPECT_EQ(result.messages, "");
  }
  // A LUT whose sum of products and Shannon splits run past a comment line
  // still fits once it is split by XOR: one node.
  const Converted lut = convert(
      "INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\nINPUT(e)\nINPUT(f)\nOUTPUT(y)\n"
      "y = LUT 0x76d874a3714b9ad2 (a, b, c, d, e, f)\n",
      true, keep);
  EXPECT_TRUE(lut.ok);
  EXPECT_EQ(lut.messages, "");
  EXPECT_NE(lut.gateFile.find("\n7 AND 1 2 3 4 5 6\nOUT 7\n"), std::string::npos) << lut.gateFile;
  // An entry too long for a comment line: that cover is written as gates.
  const Converted wide = convert(
      ".inputs a b c d e f g\n.outputs y\n.names a b c d e f g y\n1111111 1\n0000000 1\n"
      "1010101 1\n0101010 1\n1100110 1\n0011001 1\n1110001 1\n0001110 1\n",
      false, keep);
  EXPECT_TRUE(wide.ok);
  EXPECT_EQ(
      wide.messages,
      "f:3: warning: the function of 'y' is too long to keep as one node; written as gates\n");
  EXPECT_EQ(wide.gateFile.find("! functions:"), std::string::npos);
  // A cover too wide for one gate line is written as gates too.
  std::string inputs = ".inputs";
  std::string names = ".names";
  for (int i = 0; i < 17; ++i) {
    inputs += " x" + std::to_string(i);
    names += " x" + std::to_string(i);
  }
  const Converted broad =
      convert(inputs + "\n.outputs y\n" + names + " y\n" + std::string(16, '1') + "- 1\n" +
                  std::string(17, '0') + " 1\n",
              false, keep);
  EXPECT_TRUE(broad.ok) << broad.messages;
  EXPECT_EQ(broad.messages,
            "f:3: warning: 'y' has 17 inputs, too many to keep as one node; written as gates\n");
}

// Whole runs on the fixtures: gate file and warnings byte for byte.
TEST(BlifReader, ConvertsTheFixtures) {
  struct Row {
    const char* source;
    std::vector<std::string> warnings;  // after "PATH:"
  };
  const Row rows[] = {
      {"gates.blif", {}},
      {"covers.blif",
       {"35: warning: '$undef' is taken as 0", "9: warning: output 'zero' is constant 0; left out",
        "9: warning: output 'one' is constant 1; left out",
        "9: warning: output 'false_out' is constant 0; left out",
        "9: warning: output 'true_out' is constant 1; left out"}},
      {"latches.blif",
       {"9: warning: latch 'q5' has the constant next state 1; its output is an input node"}},
      {"models.blif",
       {"8: warning: the file holds several models; only the first, 'first', is read"}},
      {"luts.bench",
       {"9: warning: output 'one' is constant 1; left out",
        "10: warning: output 'zero' is constant 0; left out"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    const std::string source = dataPath(std::string("blif/") + row.source);
    std::string stem = source.substr(0, source.rfind('.'));
    const RunResult run = runProgram(NETLIST2GATE_EXE, {source});
    std::string err;
    for (const std::string& warning : row.warnings) err += source + ":" + warning + "\n";
    EXPECT_EQ(run.out, readFile(stem + ".gate"));
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, 0);
  }
}

// --- The proof: the gate file written back as BLIF under the source's names.

void proveEquivalent(const std::string& source) {
  SCOPED_TRACE(source);
  const RunResult run = runProgram(NETLIST2GATE_EXE, {source});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(equivalenceFailure(source, run.out), "");
}

TEST(BlifProof, FixturesAreTheirSourcesCircuits) {
  const std::string abc = abcPath();
  if (abc.empty()) GTEST_SKIP() << "needs berkeley-abc (Debian package berkeley-abc) on PATH";
  for (const char* name :
       {"gates.blif", "covers.blif", "latches.blif", "models.blif", "luts.bench"}) {
    proveEquivalent(dataPath(std::string("blif/") + name));
  }
  // The proof can fail: one gate changed is found.
  std::string wrong = readFile(dataPath("blif/gates.gate"));
  wrong.replace(wrong.find("5 AND 1 2 3"), 11, "5 OR 1 2 3");
  EXPECT_NE(equivalenceFailure(dataPath("blif/gates.blif"), wrong), "");
}

// A hierarchy flattened by the converter is the circuit ABC flattens.
TEST(BlifProof, FlattenedHierarchyIsTheSourcesCircuit) {
  const std::string abc = abcPath();
  if (abc.empty()) GTEST_SKIP() << "needs berkeley-abc (Debian package berkeley-abc) on PATH";
  const std::string hierarchy = temporaryFile(
      ".model top\n.inputs a b c\n.outputs y v\n.subckt and2 x=a y=b z=t\n"
      ".subckt mux s=c d0=t d1=a o=y\n.subckt mux s=a d0=c d1=t o=v\n.end\n"
      ".model mux\n.inputs s d0 d1\n.outputs o\n.subckt and2 x=s y=d1 z=h\n"
      ".names s d0 l\n01 1\n.names h l o\n1- 1\n-1 1\n.end\n"
      ".model and2\n.inputs x y\n.outputs z\n.names x y z\n11 1\n.end\n",
      ".blif");
  proveEquivalent(hierarchy);
  std::remove(hierarchy.c_str());
}

TEST(BlifProofShared, EpflBlifFilesAreTheirSourcesCircuits) {
  const std::string abc = abcPath();
  if (abc.empty()) GTEST_SKIP() << "needs berkeley-abc (Debian package berkeley-abc) on PATH";
  if (sharedCircuitPath("").empty()) {
    GTEST_SKIP() << "needs ../shared/circuits/epfl-src beside the checkout";
  }
  for (const char* name : {"cavlc", "ctrl", "dec", "i2c", "int2float", "priority", "router"}) {
    const std::string source = sharedCircuitPath(std::string("epfl-src/") + name + ".blif");
    if (readFile(source).empty()) {
      ADD_FAILURE() << "missing " << source;
      continue;
    }
    proveEquivalent(source);
  }
}

// `source` converted with its cells kept, checked to be the source's circuit.
std::string keep(const std::string& source) {
  SCOPED_TRACE(source);
  const RunResult run = runProgram(NETLIST2GATE_EXE, {"--keep-cells", source});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(equivalenceFailure(source, run.out), "");
  return run.out;
}

// Kept cells rebuilt from their `! functions:` entries are the source's
// circuit.
TEST(BlifProof, KeptCellsAreTheirSourcesCircuits) {
  if (abcPath().empty()) GTEST_SKIP() << "needs berkeley-abc (Debian package berkeley-abc) on PATH";
  for (const char* name : {"covers.blif", "latches.blif"}) {
    keep(dataPath(std::string("blif/") + name));
  }
  // LUTs that fit one line only when split by XOR.
  EXPECT_EQ(keep(dataPath("blif/wide_luts.bench")).find("6 inputs, 4 gates, 4 outputs\n"),
            sizeof("! netlist2gate from wide_luts.bench: ") - 1);
  // The proof reads the functions: one operator changed is found.
  std::string wrong = keep(dataPath("blif/luts.bench"));
  const std::size_t entry = wrong.find("! functions:");
  ASSERT_NE(entry, std::string::npos);
  const std::size_t operation = wrong.find('&', entry);
  ASSERT_NE(operation, std::string::npos);
  wrong[operation] = '|';
  EXPECT_NE(equivalenceFailure(dataPath("blif/luts.bench"), wrong), "");
}

// LUT-6 netlists that ABC maps from EPFL circuits keep one node per LUT and
// ABC's count of LUT levels.
TEST(BlifProofShared, KeptCellsOfLutNetlistsAreTheirSourcesCircuits) {
  const std::string abc = abcPath();
  if (abc.empty()) GTEST_SKIP() << "needs berkeley-abc (Debian package berkeley-abc) on PATH";
  if (sharedCircuitPath("").empty()) GTEST_SKIP() << "needs ../shared/circuits beside the checkout";
  for (const char* name : {"i2c", "int2float", "router"}) {
    const std::string lut = temporaryFile("", ".bench");
    const RunResult map = runProgram(
        abc, {"-c", "read " + sharedCircuitPath(std::string("epfl-src/") + name + ".aig") +
                        "; strash; if -K 6; print_stats; write_bench " + lut});
    const std::size_t level = map.out.find("lev =");
    ASSERT_NE(level, std::string::npos) << map.out;
    const std::string gateFile = keep(lut);
    const std::string text = readFile(lut);
    std::size_t luts = 0;
    for (std::size_t at = text.find("= LUT"); at != std::string::npos;
         at = text.find("= LUT", at + 1)) {
      ++luts;
    }
    // Gates and the longest chain of gates, from the gate lines in order.
    std::map<std::string, int> depth;
    std::size_t gates = 0;
    int deepest = 0;
    std::istringstream lines(gateFile);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '!' || line.rfind("IN ", 0) == 0 ||
          line.rfind("OUT ", 0) == 0) {
        continue;
      }
      std::istringstream words(line);
      std::string number, type;
      words >> number >> type;
      int d = 0;
      for (std::string source; words >> source;) d = std::max(d, depth[source]);
      depth[number] = d + 1;
      deepest = std::max(deepest, d + 1);
      ++gates;
    }
    EXPECT_EQ(gates, luts) << name;
    EXPECT_EQ(deepest, std::stoi(map.out.substr(level + 5))) << name;
    std::remove(lut.c_str());
  }
}

// IWLS05's ISCAS-89 BLIF files as SIS wrote them (timing directives, some
// with signals that nothing drives): each converts, and is its source's
// circuit with the undriven signals as free inputs.
TEST(BlifProofMirror, Iwls05FilesAreTheirSourcesCircuits) {
  const std::string abc = abcPath();
  if (abc.empty()) GTEST_SKIP() << "needs berkeley-abc (Debian package berkeley-abc) on PATH";
  const std::vector<std::string> files =
      mirroredFiles("ispras/hdl-benchmarks", "iwls05/iscas/blif", ".blif");
  if (files.empty())
    GTEST_SKIP() << "needs the mirror of ispras/hdl-benchmarks beside the checkout";
  for (const std::string& source : files) {
    proveEquivalent(source);
    std::remove(source.c_str());
    rmdir(source.substr(0, source.rfind('/')).c_str());
  }
}

// ITC-99's optimised BLIF files: each uses one signal that nothing drives
// nor declares, an input node here; each converts and is proven.
TEST(BlifProofMirror, Itc99FilesAreTheirSourcesCircuits) {
  const std::string abc = abcPath();
  if (abc.empty()) GTEST_SKIP() << "needs berkeley-abc (Debian package berkeley-abc) on PATH";
  std::vector<std::string> files;
  for (const char* circuit :
       {"b01", "b02", "b03", "b04", "b07", "b12", "b13", "b14", "b15", "b20", "b21", "b22"}) {
    for (const std::string& file :
         mirroredFiles("AnmolSinghNarwariya/ITC99_benchmark_circuits", circuit, "_opt_C.blif")) {
      files.push_back(file);
    }
  }
  if (files.empty()) {
    GTEST_SKIP() << "needs the mirror of AnmolSinghNarwariya/ITC99_benchmark_circuits";
  }
  for (const std::string& source : files) {
    const RunResult run = runProgram(NETLIST2GATE_EXE, {source});
    EXPECT_NE(run.err.find(": warning: signal '"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\n! undriven inputs: "), std::string::npos) << source;
    proveEquivalent(source);
    std::remove(source.c_str());
    rmdir(source.substr(0, source.rfind('/')).c_str());
  }
}

}  // namespace
