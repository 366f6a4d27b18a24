// Structural Verilog into gate files: a table of small modules with their gate
// files or messages, proofs with Yosys and ABC that converted circuits (our
// fixtures, the EPFL and ISCAS-85 Verilog sources) are their sources, and the
// ISCAS-85 circuits timed the same from their Verilog as from their .bench.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gate_conversion.h"
#include "netlist_proof.h"
#include "test_support.h"
#include "tools/netlist/verilog_reader.h"

namespace {

// Messages, then the gate file or "failed"; "f" is the file name.
std::string convert(const std::string& text) {
  // A fresh netlist and a fresh message collector for each call, so no signal or message from one
  // table row can leak into the next.
  netlist::Netlist n;
  // The two names reach the expected text: "f" stands before each line number, as in "f:2:", and
  // the header of a written gate file reads "! t from f".
  netlist::Diagnostics diagnostics("f", "t", nullptr);
  const bool read = netlist::readVerilog(text, n, diagnostics);
  // The outcome of the read is passed on rather than asserted here, so a refused module comes back
  // as ordinary text, its messages followed by "failed", and can be compared like a converted one.
  return writtenOrFailed(read, n, diagnostics);
}

// One row of the table: a module and the complete text convert() must return for it, compared
// character for character.
struct Case {
  // Messages count lines from 1 in this string, so adding or removing a newline shifts the line
  // numbers expected in the result.
  const char* verilog;
  // Warnings and errors come first in the order they were reported, then the gate file or
  // "failed". A row with a warning can still end in a gate file, as the constant output 'k' shows.
  const char* result;
};

const Case kModules[] = {
    // Named and unnamed primitives, one gate line each, inputs in order.
    {"module m(a, b, y);\n input a, b;\n output y;\n nand g1 (y, a, b);\nendmodule\n",
     "! t from f: 2 inputs, 1 gate, 1 output\n! names: a=1 b=2 y=3\nIN 1 2\n3 NAND 1 2\nOUT 3\n"},
    // Wide primitives, several instances in one statement, not/buf with two outputs.
    {"module m(a,b,c,y,z,w);input a,b,c;output y,z,w;\n"
     "xor (y, a, b, c), (p, a, b);\nnot (z, w, p);\nbuf (q, y);\nendmodule",
     "! t from f: 3 inputs, 5 gates, 3 outputs\n! names: a=1 b=2 c=3 y=4 p=5 z=6 w=7 q=8\n"
     "IN 1 2 3\n4 XOR 1 2 3\n5 XOR 1 2\n6 INV 5\n7 INV 5\n8 AND 4\nOUT 4 6 7\n"},
    // A chain of one operator is one gate; parentheses and ~ make their own.
    {"module m(a,b,c,y,z);input a,b,c;output y,z;\n"
     "assign y = a & b & c;\nassign z = (a | b) | ~c;\nendmodule\n",
     "! t from f: 3 inputs, 4 gates, 2 outputs\n! names: a=1 b=2 c=3 y=4 z=7\n"
     "IN 1 2 3\n4 AND 1 2 3\n5 OR 1 2\n6 INV 3\n7 OR 5 6\nOUT 4 7\n"},
    // Precedence: & before ^ before |.
    {"module m(a,b,c,d,y);input a,b,c,d;output y;assign y = a | b ^ c & d;endmodule\n",
     "! t from f: 4 inputs, 3 gates, 1 output\n! names: a=1 b=2 c=3 d=4 y=7\n"
     "IN 1 2 3 4\n5 AND 3 4\n6 XOR 2 5\n7 OR 1 6\nOUT 7\n"},
    // Constants fold: AND with 1, XOR with 1, OR with 1; constant outputs are left out.
    {"module m(a,b,y,z,k);input a,b;output y,z,k;\n"
     "assign y = a & b & 1'b1;\nassign z = a ^ 1'b1;\nassign k = b | 1'b1;\nendmodule\n",
     "f:1: warning: output 'k' is constant 1; left out\n"
     "! t from f: 2 inputs, 2 gates, 2 outputs\n! names: a=1 b=2 y=3 z=4\n"
     "! constant outputs: k=1\nIN 1 2\n3 AND 1 2\n4 INV 1\nOUT 3 4\n"},
    // An assign of a bare signal is a connection; statements in any order.
    {"module m(a,y,z);input a;output y,z;assign z = w;assign y = a;not (w, a);endmodule\n",
     "! t from f: 1 input, 1 gate, 2 outputs\n! names: a=1 w=2 y=1 z=2\n! output ports: y=1 "
     "z=2\nIN 1\n2 INV 1\nOUT 1 2\n"},
    // Ranges, escaped identifiers, an ANSI header, comments, a wire with '='.
    {"`timescale 1ns/1ps\n/* a\nblock */ module \\m$1 (input [1:0] a, output \\y[0] );\n"
     "  wire w = a[1] & a[0]; // the AND\n  assign \\y[0]  = ~w;\nendmodule\n",
     "! t from f: 2 inputs, 2 gates, 1 output\n! names: a[1]=1 a[0]=2 w=3 y[0]=4\n"
     "IN 1 2\n3 AND 1 2\n4 INV 3\nOUT 4\n"},
    // Refused constructs name the Yosys route.
    {"module m(a); input a;\nalways @(a) b = a;\nendmodule\n",
     "f:2: 'always' is not read; only structural gate-level Verilog is read here: convert other "
     "designs with verilog2gate (Yosys)\nfailed\n"},
    {"module m(a, y); input a; output y;\nsub u1 (a, y);\nendmodule\n",
     "f:2: an instance of module 'sub' is not read; a standard-cell netlist is read with its "
     "cell library, given by --liberty LIB; other designs convert with verilog2gate "
     "(Yosys)\nfailed\n"},
    // Attributes are skipped wherever they stand; `@(*)` opens none.
    {"(* top = 1 *) module m(a, y);\n(* src = \"f.v:2\" *) input a; (* keep *) output y;\n"
     "(* a = \"*)\" *)\nassign y = ~a;\nendmodule\n",
     "! t from f: 1 input, 1 gate, 1 output\n! names: a=1 y=2\nIN 1\n2 INV 1\nOUT 2\n"},
    {"module m(a, y); input a; output y;\n(* src = 1\nassign y = a;\nendmodule\n",
     "f:2: a '(*' attribute that is never closed\nfailed\n"},
    {"module m(a); input a;\nalways @(*) b = a;\nendmodule\n",
     "f:2: 'always' is not read; only structural gate-level Verilog is read here: convert other "
     "designs with verilog2gate (Yosys)\nfailed\n"},
    {"module m(a, y); input a; output y;\nassign y = a + 1'b1;\nendmodule\n",
     "f:2: the operator '+' is not read; only structural gate-level Verilog is read here: convert "
     "other designs with verilog2gate (Yosys)\nfailed\n"},
    {"module m(a, y); input [3:0] a; output y;\nassign y = a;\nendmodule\n",
     "f:2: vector 'a' used whole; name one bit (a[0]); only structural gate-level Verilog is read "
     "here: convert other designs with verilog2gate (Yosys)\nfailed\n"},
    {"module m(a, y); input a; output y;\nassign y = a & 1'bx;\nendmodule\n",
     "f:2: the constant '1'bx' is not read (only 1'b0 and 1'b1); only structural gate-level "
     "Verilog is read here: convert other designs with verilog2gate (Yosys)\nfailed\n"},
    {"module m(a); input a; endmodule\nmodule n(b); input b; endmodule\n",
     "f:2: a second module; one flat module is read (flatten the hierarchy first); only "
     "structural gate-level Verilog is read here: convert other designs with verilog2gate "
     "(Yosys)\nfailed\n"},
    // Faults in the netlist.
    {"module m(a, y); input a; output y;\nassign y = b;\nendmodule\n",
     "f:2: undefined signal 'b'\nfailed\n"},
    {"module m(a, y); input a; output y;\nassign y = a;\nnot (y, a);\nendmodule\n",
     "f:3: signal 'y' defined twice (first on line 2)\nfailed\n"},
    {"module m(a, y); input a; output y;\nassign a = 1'b0;\nendmodule\n",
     "f:2: signal 'a' defined twice (first on line 1)\nfailed\n"},
    {"module m(a, y); input a; output y;\nand (y, a, z);\nor (z, y, a);\nendmodule\n",
     "f:2: combinational loop: y -> z -> y\nfailed\n"},
    {"module m(y); output y;\nassign y = w;\nassign w = y;\nendmodule\n",
     "f:2: combinational loop through 'y'\nfailed\n"},
    {"module m(a, y); input [1:0] a; output y;\nassign y = a[2];\nendmodule\n",
     "f:2: bit 2 is outside 'a[1:0]'\nfailed\n"},
    {"module m(a, b);\ninput [200000:0] a;\noutput [0:99999] b;\nendmodule\n",
     "f:3: more than 262144 input and output bits in vectors\nfailed\n"},
    {"module m(y); output y;\nwire [999999:0] w;\nassign y = w[7];\nassign w[7] = "
     "1'b1;\nendmodule\n",
     "f:1: warning: output 'y' is constant 1; left out\n"
     "f: every output of the netlist is constant\nfailed\n"},
    {"module m(a, y); input a;\nendmodule\n",
     "f:1: port 'y' is declared neither input nor output\nfailed\n"},
    {"module m(a); input a;\n/* never closed\n",
     "f:2: a '/*' comment that is never closed\nfailed\n"},
    {"module m(a); input a;\n", "f:2: 'endmodule' missing at end of file\nfailed\n"},
    {"module m(a, y); input a; output y;\nassign y = a\nendmodule\n",
     "f:3: expected ';' after the assignment, found 'endmodule'\nfailed\n"},
    {"module m(a); input a; and (a);\n", "f:1: a gate needs an output and an input\nfailed\n"},
    {"module m(a); input \x01;", "f:1: unexpected character (code 1)\nfailed\n"},
    {"", "f:1: no module in the file\nfailed\n"},
    {"module m(a, y); input a; output y;\nand (y, a, );\nendmodule\n",
     "f:2: expected a signal, found ')'\nfailed\n"},
    {"module m(y);\noutput y;\noutput y;\nassign y = 1'b0;\nendmodule\n",
     "f:2: warning: output 'y' is constant 0; left out\n"
     "f:3: warning: output 'y' declared again (first on line 2); the repeat is ignored\n"
     "f: every output of the netlist is constant\nfailed\n"},
};

TEST(VerilogReader, ReadsEachConstructOrNamesTheFault) {
  for (const Case& row : kModules) {
    // Rows carry no name, so a failure is identified by printing the Verilog itself.
    SCOPED_TRACE(row.verilog);
    // EXPECT rather than ASSERT, so one wrong row does not hide the results of those after it.
    EXPECT_EQ(convert(row.verilog), row.result);
  }
}

// Bounds the nesting limit from both sides without fixing its value: 5000 parentheses must give a
// message instead of exhausting the stack, while 200 tildes must still convert.
TEST(VerilogReader, DeepExpressionsStopWithAMessage) {
  const std::string deep =
      "module m(a, y); input a; output y;\nassign y = " + std::string(5000, '(') + "a" +
      std::string(5000, ')') + ";\nendmodule\n";
  EXPECT_EQ(convert(deep), "f:2: expression nested too deeply\nfailed\n");
  // Each ~ becomes its own inverter and pairs are not cancelled, so 200 of them around one input
  // must give exactly 200 gates.
  const std::string tilde =
      "module m(a, y); input a; output y;\nassign y = " + std::string(200, '~') + "a;\nendmodule\n";
  // rfind with position 0 can match at the very start alone, which makes this a prefix test; the
  // 200 gate lines after the header are not compared.
  EXPECT_EQ(convert(tilde).rfind("! t from f: 1 input, 200 gates, 1 output\n", 0), 0u);
}

// ---------------------------------------------------------------------------
// End to end and proofs.

std::string onPath(const char* program) {
  const char* path = std::getenv("PATH");
  // An unset PATH gives a null pointer, which a string stream must not be built from; the empty
  // text yields no directories and the search ends with "".
  std::istringstream dirs(path == nullptr ? "" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + program;
    // Directories are tried in PATH order and the first match wins.
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Returns the reason to skip, or "" when both tools are present. Tests must ask this before
// calling prove(), which runs Yosys by the path found here. If both are absent, ABC is the one
// named.
std::string missingTools() {
  if (abcPath().empty()) return "ABC absent: install berkeley-abc to prove conversions";
  if (onPath("yosys").empty()) return "Yosys absent: install yosys to prove Verilog conversions";
  return "";
}

// The source as BLIF for ABC, which cannot read named gate instances itself.
std::string sourceAsBlif(const std::string& verilog) {
  // Reserves a unique path for Yosys to write over. The file outlives this function, and the
  // caller removes it.
  const std::string blif = temporaryFile("", ".blif");
  // The passes run in this order: proc turns always blocks into plain logic, flatten dissolves the
  // hierarchy, and techmap breaks word-level cells into gates, so that write_blif has simple logic
  // to write.
  const RunResult run = runProgram(
      onPath("yosys"),
      {"-q", "-p", "read_verilog " + verilog + "; proc; flatten; techmap; write_blif " + blif});
  // ASSERT cannot be used here because it returns without a value, and this function returns a
  // string. On failure the path is still returned, so the caller can remove the file.
  EXPECT_EQ(run.status, 0) << run.err;
  return blif;
}

// Converts the file with netlist2gate, turns the same source into BLIF by way of Yosys, and has
// the two compared. Yosys reads the source independently of our reader, so a misreading on our
// side shows up as a difference. withTeeth also checks that the comparison can fail.
void prove(const std::string& verilog, bool withTeeth = false) {
  SCOPED_TRACE(verilog);
  const RunResult run = runProgram(NETLIST2GATE_EXE, {verilog});
  // Leaves prove() but not the calling test, so a loop over files goes on. It stands before the
  // BLIF file is created, so nothing is left behind.
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string blif = sourceAsBlif(verilog);
  // An empty string means the circuits are equivalent; otherwise the text gives the reason and
  // becomes part of the failure.
  EXPECT_EQ(equivalenceFailure(blif, run.out), "") << run.out;
  if (withTeeth) {
    std::string changed = run.out;
    // Turns the first AND gate into an OR, so "4 AND 1 2 3" becomes "4 OR 1 2 3". The spaces in
    // the pattern keep it from matching inside NAND. The output must contain an AND gate, since
    // replace() throws when find() returns npos, and the change must be visible at an output.
    changed.replace(changed.find(" AND "), 5, " OR ");
    EXPECT_NE(equivalenceFailure(blif, changed), "");
  }
  std::remove(blif.c_str());
}

std::vector<std::string> verilogFilesIn(const std::string& folder) {
  std::vector<std::string> files;
  // A folder that cannot be opened gives an empty list, not a failure.
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      // Copied at once, because the next readdir() may overwrite the entry.
      const std::string name = entry->d_name;
      // The length test keeps the subtraction from wrapping below zero on a one-letter name, and
      // also drops a file called just ".v".
      if (name.size() > 2 && name.compare(name.size() - 2, 2, ".v") == 0) {
        files.push_back(folder + "/" + name);
      }
    }
    closedir(dir);
  }
  // readdir() promises no order; sorting keeps the runs and their output repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(VerilogReader, OwnFixturesAreEquivalentToTheirSources) {
  if (!missingTools().empty()) GTEST_SKIP() << missingTools();
  for (const char* name : {"constructs.v", "expressions.v", "primitives.v"}) {
    // With teeth, so a fixture added to this list needs an AND gate in its converted form.
    prove(dataPath(std::string("verilog/") + name), true);
  }
}

TEST(VerilogReader, SharedVerilogCircuitsAreEquivalentToTheirSources) {
  if (!missingTools().empty()) GTEST_SKIP() << missingTools();
  std::vector<std::string> files;
  for (const char* folder : {"epfl-src", "iscas85-verilog"}) {
    const std::string path = sharedCircuitPath(folder);
    // A missing folder is passed over here and shows up as a wrong total below.
    if (path.empty()) continue;
    for (const std::string& file : verilogFilesIn(path)) files.push_back(file);
  }
  // The total over both folders must be exactly 18. Any other number skips the test instead of
  // failing it, so adding or removing a circuit there means changing this figure too.
  if (files.size() != 18u) GTEST_SKIP() << "needs ../shared/circuits beside the checkout";
  for (const std::string& file : files) prove(file);
}

// "TYPE/inputs" of every gate line, sorted: the gates without their numbering.
std::vector<std::string> gateKinds(const std::string& gateFile) {
  std::vector<std::string> kinds;
  std::istringstream lines(gateFile);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, type, input;
    words >> number >> type;
    // Gate lines are the ones that begin with a node number; this drops "!" comments, IN and OUT.
    // The empty check must come first, as a blank line leaves nothing to index.
    if (number.empty() || number[0] < '0' || number[0] > '9') continue;
    int inputs = 0;
    while (words >> input) ++inputs;
    // "4 XOR 1 2 3" becomes "XOR/3".
    kinds.push_back(type + "/" + std::to_string(inputs));
  }
  // Sorted with duplicates kept, two lists are equal exactly when both files hold the same number
  // of gates of each kind, whatever their order.
  std::sort(kinds.begin(), kinds.end());
  return kinds;
}

// Longest and shortest delay lines of pathspan's report on a gate file.
std::string delays(const std::string& gateFile) {
  const std::string path = temporaryFile(gateFile);
  const RunResult run = runPathspan({path});
  std::remove(path.c_str());
  std::string lines;
  std::istringstream report(run.out);
  for (std::string line; std::getline(report, line);) {
    // Cuts each delay line at its first comma, leaving "Longest delay = 57" without the details
    // after it. A line with no comma is kept whole, since substr() accepts npos as a length.
    if (line.find(" delay = ") != std::string::npos) lines += line.substr(0, line.find(',')) + "\n";
  }
  return lines;
}

TEST(VerilogReaderShared, Iscas85TimesAsItsBench) {
  const std::string verilog = sharedCircuitPath("iscas85-verilog");
  const std::string bench = sharedCircuitPath("iscas85-bench");
  if (verilog.empty() || bench.empty()) {
    GTEST_SKIP() << "needs ../shared/circuits beside the checkout";
  }
  // The same gates and delays, except that the Verilog copies of c2670 and
  // c7552 put a buffer where the .bench files feed an output straight from an
  // input (76 and 1 of them).
  struct Row {
    const char* circuit;
    // Null when both sources must give the same delays and gates; otherwise the shortest delay
    // expected from the Verilog, where the .bench gives 0.
    const char* shortestFromVerilog;
  };
  const Row rows[] = {{"c17", nullptr},   {"c432", nullptr},  {"c499", nullptr}, {"c880", nullptr},
                      {"c1355", nullptr}, {"c1908", nullptr}, {"c2670", "2"},    {"c3540", nullptr},
                      {"c5315", nullptr}, {"c6288", nullptr}, {"c7552", "2"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.circuit);
    const RunResult fromVerilog =
        runProgram(NETLIST2GATE_EXE, {verilog + "/" + row.circuit + ".v"});
    const RunResult fromBench = runProgram(BENCH2GATE_EXE, {bench + "/" + row.circuit + ".bench"});
    // Inside the test body ASSERT ends the whole test, so the circuits after a failed conversion
    // are not tried.
    ASSERT_EQ(fromVerilog.status, 0) << fromVerilog.err;
    ASSERT_EQ(fromBench.status, 0) << fromBench.err;
    std::string expected = delays(fromBench.out);
    if (row.shortestFromVerilog != nullptr) {
      // An output fed straight from an input has delay 0, and the buffer in the Verilog copy
      // raises that to 2. rfind() picks the last "= 0", which is in the shortest line because that
      // follows the longest. If the .bench gave no 0, replace() would throw.
      expected.replace(expected.rfind("= 0"), 3, std::string("= ") + row.shortestFromVerilog);
    }
    EXPECT_EQ(delays(fromVerilog.out), expected);
    // The two circuits with added buffers have extra gates in their Verilog, so the lists of kinds
    // are compared for the others alone.
    if (row.shortestFromVerilog == nullptr) {
      EXPECT_EQ(gateKinds(fromVerilog.out), gateKinds(fromBench.out));
    }
  }
  // c499: the same gates as its .bench, so 57/3.
  const RunResult c499 = runProgram(NETLIST2GATE_EXE, {verilog + "/c499.v"});
  EXPECT_EQ(c499.out.substr(0, c499.out.find('\n')),
            "! netlist2gate from c499.v: 41 inputs, 202 gates, 32 outputs");
  EXPECT_EQ(delays(c499.out), "Longest delay = 57\nShortest delay = 3\n");
  // Checks the gate lines themselves against the count given in the header.
  EXPECT_EQ(gateKinds(c499.out).size(), 202u);
}

TEST(VerilogReader, Netlist2gateWritesNothingOnAFault) {
  const std::string source =
      temporaryFile("module m(a, y);\n input a;\n output y;\n always y = a;\nendmodule\n", ".v");
  // The target already has content, so the test can tell a file left alone from one that was
  // emptied or rewritten.
  const std::string target = temporaryFile("old\n");
  const RunResult run = runProgram(NETLIST2GATE_EXE, {source, target});
  EXPECT_EQ(run.err, source +
                         ":4: 'always' is not read; only structural gate-level Verilog is read "
                         "here: convert other designs with verilog2gate (Yosys)\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(readFile(target), "old\n");
  // The counterpart to the fault: with no output operand the gate file goes to standard output,
  // and standard error stays empty.
  const RunResult good = runProgram(NETLIST2GATE_EXE, {dataPath("verilog/primitives.v")});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(good.out.substr(0, good.out.find('\n')),
            "! netlist2gate from primitives.v: 4 inputs, 10 gates, 4 outputs");
  std::remove(source.c_str());
  std::remove(target.c_str());
}

}  // namespace
