// verilog2gate: the gates of Yosys's JSON netlist rebuilt as the source wrote
// them (tables of small netlists, no Yosys needed), names that never become
// commands, refused inputs and outputs, a fatal signal that ends Yosys and
// removes the work folder, and whole designs through Yosys: golden gate
// files, RTL proven with ABC against Yosys's own reading, and ISCAS-89's
// Verilog against its .bench.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "netlist_proof.h"
#include "tool_support.h"
#include "tools/netlist/gate_file_writer.h"
#include "tools/verilog2gate/flow.h"
#include "tools/verilog2gate/yosys_json.h"
#include "tools/verilog2gate/yosys_run.h"

namespace {

// Checks the converter at two levels. Small hand-made JSON netlists go in process through the
// parser, the reader and the gate-file writer, and the log helpers are called directly; the rest
// starts the built executable and compares standard output, standard error and status, mostly word
// for word. Tests that need Yosys look for it on PATH and skip without it, and the equivalence
// proofs need ABC as well. Files are made in fresh temporary places that each test clears itself.
// The usage text here is expected whole after a bad command line and as the start of --help.
const std::string kUsage =
    "Usage: verilog2gate DESIGN.v... [--top-module MODULE] [--flop MODULE[:DATA:OUTPUT]]... "
    "[--liberty LIB]... [-o OUT.gate]\n";

// verilog2gate with `env` (NAME=VALUE words) set first.
RunResult runVerilog2gate(const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {},
                          const RunOptions& options = {}) {
  // env takes leading NAME=VALUE words as settings and the first other word as the program, so the
  // settings must come before the executable. They reach that child alone; the test process keeps
  // its own environment.
  std::vector<std::string> all = env;
  all.push_back(VERILOG2GATE_EXE);
  all.insert(all.end(), args.begin(), args.end());
  return runProgram("/usr/bin/env", all, options);
}

// Walks PATH from left to right and returns the first yosys that may be executed, or "" when no
// folder has one.
std::string yosysPath() {
  const char* path = std::getenv("PATH");
  // A string must not be built from a null pointer, so an unset PATH becomes an empty one and the
  // loop ends at once.
  std::istringstream dirs(path == nullptr ? "" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (access((dir + "/yosys").c_str(), X_OK) == 0) return dir + "/yosys";
  }
  return "";
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would go on.
#define SKIP_WITHOUT_YOSYS() \
  if (yosysPath().empty()) GTEST_SKIP() << "Yosys absent: install yosys to run verilog2gate"

// A fresh empty folder.
std::string freshFolder() {
  // mkdtemp replaces the six X in place, so it needs a writable buffer; afterwards the same string
  // holds the new folder's name.
  std::string pattern = "/tmp/pathspan-test-v2g.XXXXXX";
  return mkdtemp(pattern.data()) == nullptr ? "" : pattern;
}

// Names come in readdir's order, which is unspecified, so sort before comparing several. A folder
// that cannot be opened gives the same empty list as an empty one.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Goes one level deep: a subfolder that still has entries survives, and then rmdir fails too. The
// names are collected before the first removal, so deleting does not disturb the directory read.
void removeFolder(const std::string& folder) {
  for (const std::string& name : entriesOf(folder)) std::remove((folder + "/" + name).c_str());
  rmdir(folder.c_str());
}

// ---- Yosys's JSON netlist back into gates -------------------------------

// A top module `t` with inputs a, b, c (bits 2, 3, 4), output y (bit 9) and
// `cells`, each "TYPE PORT=BIT ...", a BIT of 0 or 1 a constant; `named`
// bits get a net name of their own.
std::string moduleJson(const std::vector<std::string>& cells,
                       const std::vector<std::pair<std::string, int>>& named = {}) {
  // The fixed part holds a body-less module dff on bits 20 to 22, for the flip-flop module tests,
  // and opens t up to its cells. Inner nets of t may use any other number from 5 up except 9; 0
  // and 1 cannot be nets here because they stand for constants.
  std::string json =
      R"({"modules":{"dff":{"attributes":{"blackbox":"1"},"ports":{"CK":{"direction":"input","bits":[20]},"D":{"direction":"input","bits":[21]},"Q":{"direction":"output","bits":[22]}},"cells":{},"netnames":{}},)"
      R"("t":{"attributes":{"top":"1","src":"t.v:1.1-9.10"},"ports":{"a":{"direction":"input","bits":[2]},"b":{"direction":"input","bits":[3]},"c":{"direction":"input","bits":[4]},"y":{"direction":"output","bits":[9]}},"cells":{)";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    std::istringstream words(cells[i]);
    std::string type;
    words >> type;
    // Cell i is named c<i> and placed on source line i + 2, so a message about the first cell must
    // read "t.v:2: ... 'c0'".
    json += (i == 0 ? "" : ",") + std::string("\"c") + std::to_string(i) + "\":{\"type\":\"" +
            type + "\",\"attributes\":{\"src\":\"t.v:" + std::to_string(i + 2) +
            ".3-4.5\"},\"connections\":{";
    bool first = true;
    for (std::string connection; words >> connection; first = false) {
      const std::size_t equals = connection.find('=');
      const std::string bit = connection.substr(equals + 1);
      // Net bits are written as JSON numbers and constants as strings: "A=2" becomes "A":[2] and
      // "B=1" becomes "B":["1"]. The comma goes before each connection but the first.
      json += (first ? "\"" : ",\"") + connection.substr(0, equals) + "\":[" +
              (bit == "0" || bit == "1" ? "\"" + bit + "\"" : bit) + "]";
    }
    json += "}}";
  }
  json += R"(},"netnames":{)";
  for (std::size_t i = 0; i < named.size(); ++i) {
    // hide_name 0 marks a name as one from the source. Leaving a bit out of `named` is how a row
    // says that Yosys invented the net.
    json += (i == 0 ? "\"" : ",\"") + named[i].first + "\":{\"hide_name\":0,\"bits\":[" +
            std::to_string(named[i].second) + "]}";
  }
  // The four braces close netnames, module t, modules and the document.
  return json + "}}}}";
}

// The gate file's lines after its comment blocks, or the messages.
std::string convertJson(const std::string& json,
                        const std::vector<verilog2gate::FlopModule>& flops = {}) {
  // Follows the program's path without a process: parse, read into a circuit, write the gate file.
  // Malformed JSON is a mistake in the test, so parsing is an expectation and not a result.
  netlist::Netlist circuit;
  netlist::Diagnostics diagnostics("t.v", "verilog2gate", nullptr);
  verilog2gate::JsonOptions options;
  options.flops = flops;
  options.sourceFile = "t.v";
  std::string top;
  verilog2gate::YosysNetlist yosys;
  EXPECT_TRUE(verilog2gate::parseYosysJson(json, yosys));
  std::string gateFile;
  // The writer runs only when the reader succeeded. A failure of either gives the messages alone,
  // with no part of a gate file.
  if (!verilog2gate::readYosysJson(yosys, options, circuit, top, diagnostics) ||
      !netlist::writeGateFile(circuit, {"verilog2gate", "t.v"}, gateFile, diagnostics)) {
    return diagnostics.text();
  }
  std::string body;
  std::istringstream lines(gateFile);
  for (std::string line; std::getline(lines, line);) {
    // Of the lines that begin with '!', those for names, cuts and constants stay; the heading with
    // the counts is among those dropped, so rows need not repeat it.
    if (line.rfind("! names:", 0) == 0 || line.rfind("! cut", 0) == 0 ||
        line.rfind("! constant", 0) == 0 || line[0] != '!') {
      body += line + "\n";
    }
  }
  // Messages stand before the body, so a row that expects just a body also checks that nothing was
  // reported.
  return diagnostics.text() + body;
}

// In the expected texts the inputs a, b, c take numbers 1 to 3, cut flip-flop outputs follow, and
// gates are numbered after them. A gate merges into its reader only when its net has no source
// name and no other reader, which neighbouring rows check from both sides.
TEST(Verilog2gateJson, GatesAreRebuiltAsTheSourceWroteThem) {
  struct Row {
    const char* what;
    std::vector<std::string> cells;
    std::vector<std::pair<std::string, int>> named;
    std::string out;
  };
  // Shared start of the rows whose circuit shrinks to a single gate: with three inputs numbered, y
  // is 4.
  const std::string abc = "! names: a=1 b=2 c=3 y=4\nIN 1 2 3\n";
  // Folding, traced: AND(0, a) is 0, its inverter gives 1, and AND(1, b) is b, so y is net 2 and
  // no gate is left. The multiplexer picks A when S is 0: 5 is a AND NOT c, 6 is b AND c, 7 is
  // their OR. In the cut rows q becomes input 4, and the NAND that feeds the flip-flop, 5, is
  // listed in OUT after the real output 6. XOR 4 4 counts as two reads of net 4, so nothing is
  // merged there.
  const Row rows[] = {
      {"an INV after a gate Yosys made is a NAND",
       {"$_AND_ A=2 B=3 Y=5", "$_NOT_ A=5 Y=9"},
       {},
       abc + "4 NAND 1 2\nOUT 4\n"},
      {"after a named net it stays two gates",
       {"$_AND_ A=2 B=3 Y=5", "$_NOT_ A=5 Y=9"},
       {{"n", 5}},
       "! names: a=1 b=2 c=3 n=4 y=5\nIN 1 2 3\n4 AND 1 2\n5 INV 4\nOUT 5\n"},
      {"a chain Yosys made of one wide gate is one gate",
       {"$_OR_ A=2 B=3 Y=5", "$_OR_ A=5 B=4 Y=6", "$_NOT_ A=6 Y=9"},
       {},
       abc + "4 NOR 1 2 3\nOUT 4\n"},
      {"a gate that feeds two stays",
       {"$_XOR_ A=2 B=3 Y=5", "$_XOR_ A=5 B=5 Y=9"},
       {},
       "! names: a=1 b=2 c=3 y=5\nIN 1 2 3\n4 XOR 1 2\n5 XOR 4 4\nOUT 5\n"},
      {"a one folds away",
       {"$_AND_ A=2 B=1 Y=9"},
       {},
       "! names: a=1 b=2 c=3 y=1\nIN 1 2 3\nOUT 1\n"},
      {"an XOR with a one is an INV", {"$_XOR_ A=1 B=3 Y=9"}, {}, abc + "4 INV 2\nOUT 4\n"},
      {"a design whose only output is constant is refused",
       {"$_OR_ A=2 B=1 Y=9"},
       {},
       "t.v: every output of the netlist is constant\n"},
      {"constants fold through a chain",
       {"$_AND_ A=0 B=2 Y=5", "$_NOT_ A=5 Y=6", "$_AND_ A=6 B=3 Y=9"},
       {},
       "! names: a=1 b=2 c=3 y=2\nIN 1 2 3\nOUT 2\n"},
      {"a multiplexer is made of gates",
       {"$_MUX_ A=2 B=3 S=4 Y=9"},
       {},
       "! names: a=1 b=2 c=3 y=7\nIN 1 2 3\n4 INV 3\n5 AND 1 4\n6 AND 2 3\n7 OR 5 6\nOUT 7\n"},
      {"a multiplexer of constants is its select",
       {"$_MUX_ A=0 B=1 S=4 Y=9"},
       {},
       "! names: a=1 b=2 c=3 y=3\nIN 1 2 3\nOUT 3\n"},
      {"a flip-flop is cut",
       {"$_DFF_P_ C=2 D=6 Q=5", "$_NAND_ A=5 B=3 Y=6", "$_NOT_ A=5 Y=9"},
       {{"q", 5}},
       "! names: a=1 b=2 c=3 q=4 y=6\n! cut inputs: 4\n! cut outputs: 5\nIN 1 2 3 4\n5 NAND 4 "
       "2\n6 INV 4\nOUT 6 5\n"},
      {"an undriven net is named",
       {"$_AND_ A=2 B=7 Y=9"},
       {{"ghost", 7}},
       "t.v:2: undefined signal 'ghost'\n"},
      {"a cell that is no gate is named",
       {"$add A=2 B=3 Y=9"},
       {},
       "t.v:2: cell 'c0' of type '$add' is a Yosys cell that maps to no gate\n"},
      {"a memory left unmapped is named as one",
       {"$meminit_v2 A=2 Y=9"},
       {},
       "t.v:2: cell 'c0' of type '$meminit_v2' is a memory that Yosys could not turn into "
       "flip-flops and logic (an array with a write or read it cannot map)\n"},
      {"Yosys's flip-flop of the global clock is cut as any flip-flop",
       {"$_FF_ D=6 Q=5", "$_NAND_ A=5 B=3 Y=6", "$_NOT_ A=5 Y=9"},
       {{"q", 5}},
       "! names: a=1 b=2 c=3 q=4 y=6\n! cut inputs: 4\n! cut outputs: 5\nIN 1 2 3 4\n5 NAND 4 "
       "2\n6 INV 4\nOUT 6 5\n"},
      {"an inverter that feeds nothing leaves its input to its other reader",
       {"$_OR_ A=2 B=3 Y=7", "$_NOT_ A=7 Y=8", "$_AND_ A=7 B=4 Y=9"},
       {},
       "! names: a=1 b=2 c=3 y=5\nIN 1 2 3\n4 OR 1 2\n5 AND 4 3\nOUT 5\n"},
  };
  for (const Row& row : rows) {
    // Puts the row's description into a failure; the expectation does not stop the loop, so later
    // rows still run.
    SCOPED_TRACE(row.what);
    EXPECT_EQ(convertJson(moduleJson(row.cells, row.named)), row.out);
  }
}

TEST(Verilog2gateJson, FlipFlopModulesHaveTheirPortsFoundOrGiven) {
  // The same circuit as the flip-flop row of the table above, with module dff in place of Yosys's
  // own cell, so the same cut is expected.
  const std::string json =
      moduleJson({"dff CK=2 D=6 Q=5", "$_NAND_ A=5 B=3 Y=6", "$_NOT_ A=5 Y=9"}, {{"q", 5}});
  const std::string cut =
      "! names: a=1 b=2 c=3 q=4 y=6\n! cut inputs: 4\n! cut outputs: 5\nIN 1 2 3 4\n5 NAND 4 "
      "2\n6 INV 4\nOUT 6 5\n";
  // Empty port names leave the reader to find them. It has to choose D and not the other input CK:
  // the cut output is 5, the NAND on D's bit 6.
  EXPECT_EQ(convertJson(json, {{"dff", "", ""}}), cut);
  EXPECT_EQ(convertJson(json, {{"dff", "D", "Q"}}), cut);
  // A port that does not exist is refused with the module's real ports listed, in the order of the
  // JSON.
  EXPECT_EQ(convertJson(json, {{"dff", "E", "Q"}}),
            "verilog2gate: flip-flop module 'dff' has no input 'E' or no output 'Q' (ports CK, D, "
            "Q)\n");
  // Without a flop entry a module that has no body cannot be turned into gates, and the cell that
  // uses it is reported.
  EXPECT_EQ(convertJson(json),
            "t.v:2: cell 'c0' of type 'dff' is a module without a body (a flip-flop module is "
            "named by --flop)\n");
}

TEST(Verilog2gateRun, MessagesNameTheUsersFiles) {
  // Each pair is the name the user gave and the plain name that stands in Yosys's log. "-" is to
  // be shown as standard input, and the byte 0xff as an escape.
  const std::vector<verilog2gate::Design> designs = {
      {"my design.v", "design1.v"}, {"-", "design2.v"}, {"x\xff.v", "design10.v"}};
  struct Row {
    std::string log;
    std::string shown;
  };
  // Only a whole file name is replaced: in the fourth row mydesign1.v and design1.vh both contain
  // "design1.v" and must stay, while the separate word changes. The last row shows that
  // unprintable bytes of the log itself are escaped too.
  const Row rows[] = {
      {"design1.v:2: ERROR: syntax error\n", "my design.v:2: ERROR: syntax error\n"},
      {"design2.v:3: Warning: x\n", "standard input:3: Warning: x\n"},
      {"design10.v:1: ERROR\n", "x\\xff.v:1: ERROR\n"},
      {"mydesign1.v design1.vh design1.v\n", "mydesign1.v design1.vh my design.v\n"},
      {"odd \x01 byte\n", "odd \\x01 byte\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(verilog2gate::userMessages(row.log, designs), row.shown);
  }
  // A letter or '_' may start a name; digits and '$' may only follow. The bad list has an empty
  // name, a leading digit, and a separator, space, backslash, hyphen or line feed, the last at the
  // very end of the name.
  for (const char* good : {"top", "_m", "a$b", "s27"})
    EXPECT_TRUE(verilog2gate::isIdentifier(good));
  for (const char* bad : {"", "1m", "m;x", "m x", "\\m", "m-x", "m\n"}) {
    EXPECT_FALSE(verilog2gate::isIdentifier(bad)) << bad;
  }
}

// ---- The program -----------------------------------------------------------

TEST(Verilog2gateRun, YosysLogsAreReadForTheUser) {
  // A log with two warnings, of which just the one about the source is for the user, and two
  // "Executing" lines, of which just the second is a pass.
  const std::string log =
      "1. Executing Verilog-2005 frontend: design1.v\n"
      "Warning: Selection \"dff\" did not match any module.\n"
      "design1.v:3: Warning: wire 'x' is assigned in a block\n"
      "2.1. Executing OPT_EXPR pass (perform const folding).\n";
  // The warning about a selection that matched nothing contains "Warning:" as well, yet it must be
  // left out.
  EXPECT_EQ(verilog2gate::linesWith(log, "Warning:"),
            "design1.v:3: Warning: wire 'x' is assigned in a block\n");
  // The step number and the remark in brackets are cut off.
  EXPECT_EQ(verilog2gate::lastPass(log), "OPT_EXPR pass");
  // The later line, 3.1, runs a frontend and not a pass, so the answer stays with the TECHMAP line
  // before it.
  EXPECT_EQ(verilog2gate::lastPass("3. Executing TECHMAP pass (map to technology primitives).\n"
                                   "3.1. Executing Verilog-2005 frontend: <techmap.v>\n"),
            "TECHMAP pass");
  EXPECT_EQ(verilog2gate::lastPass("nothing yet"), "");
  // Status 128 + SIGKILL counts without any text, since a killed process cannot explain itself.
  // 134 is 128 + 6, an abort, and is judged by std::bad_alloc in the log. An ordinary error is no
  // memory failure, nor is that text beside status 0.
  EXPECT_TRUE(verilog2gate::ranOutOfMemory(128 + SIGKILL, ""));
  EXPECT_TRUE(verilog2gate::ranOutOfMemory(
      134,
      "terminate called after throwing an instance of 'std::bad_alloc'\n  what():  "
      "std::bad_alloc\n"));
  EXPECT_FALSE(verilog2gate::ranOutOfMemory(1, "design1.v:2: ERROR: syntax error\n"));
  EXPECT_FALSE(verilog2gate::ranOutOfMemory(0, "std::bad_alloc"));
}

// There is no skip here: all these command lines are refused before Yosys is needed, so the test
// also runs where it is not installed.
TEST(Verilog2gate, CommandLineAndRefusedInputs) {
  const std::string folder = freshFolder();
  const std::string target = folder + "/never.gate";
  const std::string design = dataPath("verilog/keeps.v");
  const std::string empty = folder + "/empty.v";
  const std::string blank = folder + "/blank.v";
  // Opening for writing and closing at once leaves a file of zero bytes; blank.v below has white
  // space only, and both must give the same message.
  std::fclose(std::fopen(empty.c_str(), "w"));
  std::FILE* b = std::fopen(blank.c_str(), "w");
  std::fputs(" \n\t\n", b);
  std::fclose(b);
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string err;
  };
  // The rows cover options, names and files in turn. The deprecated --top is still checked like
  // --top-module, with its warning printed first, and an output equal to the input is refused
  // before the design could be overwritten. The last row points YOSYS at a program that does not
  // exist.
  const Row rows[] = {
      {{}, {}, kUsage},
      {{"-q", design}, {}, "verilog2gate: unknown option '-q'\n" + kUsage},
      {{design, "-o"}, {}, "verilog2gate: -o: 1 required TEXT missing\n" + kUsage},
      {{"--top-module", "m; exec -- touch " + target, design},
       {},
       "verilog2gate: --top-module 'm; exec -- touch " + target +
           "' is not a Verilog identifier (letters, digits, '_' and '$')\n"},
      {{"--top", "m; exec -- touch " + target, design},
       {},
       "verilog2gate: warning: --top MODULE is deprecated: give --top-module MODULE (--top is "
       "a count of paths in gatepaths and gate2dot)\nverilog2gate: --top 'm; exec -- touch " +
           target + "' is not a Verilog identifier (letters, digits, '_' and '$')\n"},
      {{"--flop", "dff:D", design},
       {},
       "verilog2gate: --flop 'dff:D' is not MODULE or MODULE:DATA:OUTPUT of Verilog "
       "identifiers\n"},
      {{"/nonexistent/x.v", "-o", target},
       {},
       "verilog2gate: cannot open '/nonexistent/x.v': No such file or directory\n"},
      {{empty, "-o", target}, {}, empty + ": empty file, no module to read\n"},
      {{blank, "-o", target}, {}, blank + ": empty file, no module to read\n"},
      {{folder, "-o", target}, {}, folder + ": is a folder, not a Verilog file\n"},
      {{design, "-o", design},
       {},
       "verilog2gate: cannot write '" + design + "': it is the input '" + design +
           "'; give another output\n"},
      {{design, "-o", target},
       {"YOSYS=/nonexistent/yosys"},
       "verilog2gate: yosys not found: install the Debian package 'yosys' (apt-get install "
       "yosys)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    const RunResult run = runVerilog2gate(row.args, row.env);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(target), "") << "an output file was written";
  }
  // The lambda is needed because default arguments are no part of a function's type:
  // runVerilog2gate itself takes three parameters and does not fit Runner.
  expectHelpAndVersion([](const std::vector<std::string>& args) { return runVerilog2gate(args); },
                       "verilog2gate", kUsage);
  removeFolder(folder);
}

TEST(Verilog2gate, GatePrimitivesAndNetsAsWritten) {
  SKIP_WITHOUT_YOSYS();
  expectRun(runVerilog2gate({dataPath("verilog/keeps.v")}),
            "! verilog2gate from keeps.v, top keeps: 4 inputs, 5 gates, 3 outputs\n"
            "! names: a=1 b=2 c=3 d=4 n1=5 n2=6 y=7 w=8 z=9\n"
            "IN 1 2 3 4\n"
            "5 NAND 1 2 3\n"
            "6 NOR 5 4\n"
            "7 XNOR 6 1\n"
            "8 INV 5\n"
            "9 AND 5 6 4\n"
            "OUT 7 9 8\n",
            0);
  // A ring of two flip-flops. q0 and q1 become inputs 3 and 4 after CK and a. OUT lists y, then
  // the two data nets: d0, which is 6, and q0 itself, since the second flip-flop reads the first.
  // Net 3 is therefore both an input and an output.
  const std::string ring =
      "! verilog2gate from ring.v, top ring: 2 inputs, 2 gates, 1 output; 2 flip-flops cut\n"
      "! names: CK=1 a=2 q0=3 q1=4 y=5 d0=6\n"
      "! cut inputs: 3 4\n"
      "! cut outputs: 6 3\n"
      "IN 1 2 3 4\n"
      "5 INV 4\n"
      "6 NAND 2 4\n"
      "OUT 5 6 3\n";
  // Ports found and ports given must produce the same bytes, with the option before or after the
  // design.
  expectRun(runVerilog2gate({"--flop", "dff", dataPath("verilog/ring.v")}), ring, 0);
  expectRun(runVerilog2gate({dataPath("verilog/ring.v"), "--flop", "dff:D:Q"}), ring, 0);
  // A byte-order mark before the first module is skipped, as the other front ends skip it.
  const std::string marked =
      temporaryFile("\xef\xbb\xbfmodule m(input a, output y);\nassign y = ~a;\nendmodule\n", ".v");
  const RunResult bom = runVerilog2gate({marked});
  EXPECT_EQ(bom.status, 0) << bom.err;
  // Only the gate lines are searched for, because the heading contains the random name of the
  // temporary file.
  EXPECT_NE(bom.out.find("\n2 INV 1\nOUT 2\n"), std::string::npos) << bom.out;
  std::remove(marked.c_str());
  // CK exists but is an input, so it cannot serve as the output. The ports are listed in the order
  // of the module's header.
  const RunResult wrong = runVerilog2gate({"--flop", "dff:D:CK", dataPath("verilog/ring.v")});
  EXPECT_EQ(wrong.err,
            "verilog2gate: flip-flop module 'dff' has no input 'D' or no output 'CK' (ports CK, "
            "Q, D)\n");
  EXPECT_EQ(wrong.status, 1);
}

// Bytes above 0x7f in an escaped name come through Yosys's JSON as they
// were written, as netlist2gate reads them from the same source.
TEST(Verilog2gate, OddBytesInNamesAreKept) {
  SKIP_WITHOUT_YOSYS();
  // In Verilog an escaped name runs from the backslash to the next white space, so the blank after
  // each name is part of the syntax. In the C++ literals that blank, or the z, also ends the hex
  // escape.
  const std::string source = temporaryFile(
      "module m(a, y);\n input a;\n output y;\n wire \\caf\xe9 , \\\xff\x80z ;\n"
      " assign \\caf\xe9 = ~a;\n assign \\\xff\x80z = ~\\caf\xe9 ;\n"
      " assign y = ~\\\xff\x80z ;\nendmodule\n",
      ".v");
  const RunResult run = runVerilog2gate({source});
  ASSERT_EQ(run.status, 0) << run.err;
  // Three inverters in a row, a to y through the two odd names, give the numbers 2, 3 and 4; the
  // named nets between them keep the inverters from being folded.
  EXPECT_NE(run.out.find("! names: a=1 caf\xe9=2 \xff\x80z=3 y=4\n"), std::string::npos) << run.out;
  const RunResult direct = runProgram(NETLIST2GATE_EXE, {source});
  ASSERT_EQ(direct.status, 0) << direct.err;
  // The first lines differ by the program they name; everything after them must agree byte for
  // byte. Both statuses are asserted earlier, as substr would throw on an output without a line
  // feed.
  EXPECT_EQ(run.out.substr(run.out.find('\n')), direct.out.substr(direct.out.find('\n')));
  std::remove(source.c_str());
}

// Any name a shell can make is a file name and nothing else; '-' is
// standard input.
TEST(Verilog2gate, NamesAreData) {
  SKIP_WITHOUT_YOSYS();
  const std::string folder = freshFolder();
  // A command hidden in a name would make F where it ran: here, or in the
  // folder of the design or of Yosys's work.
  const std::string source = readFile(dataPath("verilog/keeps.v"));
  // The names cover what a shell or a Yosys script could split or interpret: blanks, semicolons,
  // both kinds of command substitution, quotes, a leading dash, a line feed and backslashes. One
  // has no .v ending.
  for (const std::string& name : std::vector<std::string>{
           "my design.v", "x ; exec -- touch F ; y.v", "$(touch F).v", "`touch F`.v", "q\"uote'd.v",
           "-dash.v", "line\nbreak.v", "semi;colon", "\\e\\sc\\aped.v"}) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(source.c_str(), file);
    std::fclose(file);
    const std::string output = folder + "/" + name + ".gate";
    // "--" ends the options, and TMPDIR puts the work folder inside the folder that is searched
    // for F afterwards.
    const RunResult run = runVerilog2gate({"-o", output, "--", path}, {"TMPDIR=" + folder});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(output).find("IN 1 2 3 4\n5 NAND 1 2 3\n") != std::string::npos, true);
    EXPECT_NE(access((folder + "/F").c_str(), F_OK), 0) << "a name ran a command";
    EXPECT_NE(access("F", F_OK), 0) << "a name ran a command";
    std::remove(path.c_str());
    std::remove(output.c_str());
  }
  // For "-" the design arrives on standard input, and the heading must say so in place of a file
  // name.
  RunOptions fromStdin;
  fromStdin.stdinPath = dataPath("verilog/keeps.v");
  const RunResult piped = runVerilog2gate({"-"}, {}, fromStdin);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out.substr(0, piped.out.find('\n')),
            "! verilog2gate from standard input, top keeps: 4 inputs, 5 gates, 3 outputs");
  removeFolder(folder);
}

TEST(Verilog2gate, YosysMessagesNameTheUsersFileAndNothingIsWritten) {
  SKIP_WITHOUT_YOSYS();
  const std::string folder = freshFolder();
  const std::string bad = folder + "/bad design.v";
  const std::string odd = folder + "/odd.v";
  const std::string warned = folder + "/warned.v";
  // Writes by length and in binary mode, so the bytes 0xff and 0xfe reach the file unchanged.
  const auto write = [](const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  };
  write(bad, "module m(input a, output y);\n  assign y = a +;\nendmodule\n");
  write(odd, "module m(input a, output y);\n  assign y = a \xff\xfe;\nendmodule\n");
  write(warned, "module m(input a, output y);\n  assign y = a & b;\nendmodule\n");
  const std::string comment = folder + "/comment.v";
  const std::string hollow = folder + "/hollow.v";
  write(comment, "// no module here\n");
  write(hollow, "module m(input a);\nendmodule\n");
  const std::string target = folder + "/out.gate";
  // The output exists beforehand with known contents, so a failed run that truncates, replaces or
  // deletes it is noticed.
  write(target, "old\n");
  const std::string failed = "verilog2gate: Yosys could not read or map the design\n";
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  // The line `failed` follows where Yosys itself stopped. The last design passes Yosys with a
  // warning about the undeclared b and is refused later, because nothing drives b; both messages
  // carry the user's path and `failed` is absent.
  const Row rows[] = {
      {{bad, "-o", target}, bad + ":2: ERROR: syntax error, unexpected ';'\n" + failed},
      {{odd, "-o", target}, odd + ":2: ERROR: syntax error, unexpected end of file\n" + failed},
      {{dataPath("verilog/keeps.v"), "--top-module", "nope", "-o", target},
       "ERROR: Module `nope' not found!\n" + failed},
      {{comment, "-o", target}, comment + ": no module to read\n"},
      {{hollow, "-o", target}, hollow + ": no module with anything in it to convert\n"},
      {{warned, "-o", target},
       warned + ":2: Warning: Identifier `\\b' is implicitly declared.\n" + warned +
           ":2: undefined signal 'b'\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    // With TMPDIR set to this folder, a work folder left behind would show up in the listing after
    // the loop.
    const RunResult run = runVerilog2gate(row.args, {"TMPDIR=" + folder});
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(target), "old\n");
  }
  std::vector<std::string> left = entriesOf(folder);
  // Sorted because readdir promises no order; the expected list is in byte order.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bad design.v", "comment.v", "hollow.v", "odd.v",
                                            "out.gate", "warned.v"}))
      << "the work folder is removed";
  removeFolder(folder);
}

// verilog2gate is killed while its Yosys (here a stand-in that sleeps) runs:
// it ends that program, removes its work folder and dies by the signal.
TEST(Verilog2gate, AFatalSignalEndsYosysAndRemovesTheFolder) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string folder = freshFolder();
    // A folder of its own for TMPDIR, so that its one entry can only be verilog2gate's work folder
    // and not the script or the marker.
    const std::string work = folder + "/tmp";
    mkdir(work.c_str(), 0700);
    const std::string marker = folder + "/pid";
    const std::string fake = folder + "/yosys";
    std::FILE* script = std::fopen(fake.c_str(), "w");
    // The process number is written under another name and then renamed, so the marker is never
    // seen half written. exec keeps the process number, so the number noted by the shell is also
    // that of sleep.
    std::fprintf(script, "#!/bin/sh\necho $$ > '%s.part' && mv '%s.part' '%s'\nexec sleep 60\n",
                 marker.c_str(), marker.c_str(), marker.c_str());
    std::fclose(script);
    chmod(fake.c_str(), 0755);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      setenv("YOSYS", fake.c_str(), 1);
      setenv("TMPDIR", work.c_str(), 1);
      const std::string design = dataPath("verilog/keeps.v");
      execl(VERILOG2GATE_EXE, VERILOG2GATE_EXE, design.c_str(), "-o",
            (folder + "/out.gate").c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves without the exit handlers and buffered output
      // copied from the test process.
      _exit(127);
    }
    std::string pid;
    // Waits at most 500 times 10 ms, about five seconds; readFile gives "" until the marker
    // exists.
    for (int i = 0; i < 500 && (pid = readFile(marker)).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(pid.empty()) << "the stand-in never ran";
    // stol stops at the line feed that echo wrote after the number.
    const pid_t sleeper = static_cast<pid_t>(std::stol(pid));
    EXPECT_EQ(entriesOf(work).size(), 1u) << "the work folder exists while Yosys runs";
    // Yosys must be able to die by the signals that end verilog2gate. The
    // shell holds signals back while it waits for `mv`: read the mask of sleep.
    const std::string proc = "/proc/" + pid.substr(0, pid.find('\n'));
    // comm holds the program's name and a line feed. It changes when the shell has replaced itself
    // by sleep, and from then on the mask is the one to check.
    for (int i = 0; i < 500 && readFile(proc + "/comm") != "sleep\n"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string procStatus = readFile(proc + "/status");
    const std::size_t blocked = procStatus.find("SigBlk:");
    ASSERT_NE(blocked, std::string::npos);
    // The 7 skips "SigBlk:", and stoull passes over the white space and reads the mask as
    // hexadecimal.
    const unsigned long long mask = std::stoull(procStatus.substr(blocked + 7), nullptr, 16);
    for (const int held : {SIGINT, SIGTERM, SIGHUP}) {
      // Signal n is bit n - 1 of the mask: SIGTERM, 15 on Linux, is bit 14, or 0x4000.
      EXPECT_EQ(mask & (1ull << (held - 1)), 0u) << "Yosys starts with signal " << held << " held";
    }
    // Stops the test if the helper fails fatally, since the checks below hold only once
    // verilog2gate has ended. The folder must be gone by then, so it has to be removed before the
    // program dies.
    ASSERT_NO_FATAL_FAILURE(expectEndsBySignal(child, signal));
    EXPECT_EQ(entriesOf(work), std::vector<std::string>{});
    // Signal 0 delivers nothing and just asks whether the process exists. A process that has ended
    // but was not waited for still exists, so this also needs it to be reaped.
    EXPECT_NE(kill(sleeper, 0), 0) << "the stand-in still runs";
    kill(sleeper, SIGKILL);
    rmdir(work.c_str());
    removeFolder(folder);
  }
}

// A cell netlist goes to netlist2gate --liberty as it is, with the libraries
// and --top.
TEST(Verilog2gate, CellNetlistsGoToNetlist2gateWithTheirLibraries) {
  const std::string library = examplePath("sky130_c17.lib");
  const std::string design = examplePath("c17_sky130.v");
  // Runs netlist2gate directly for the reference. Yosys plays no part on this route, hence no
  // skip.
  const RunResult direct = runProgram(NETLIST2GATE_EXE, {"--liberty", library, design});
  ASSERT_EQ(direct.status, 0) << direct.err;
  // The whole output has to match, the heading included.
  expectRun(runVerilog2gate({"--liberty", library, design}), direct.out, 0);
  // --top-module is passed on: the refusal comes from netlist2gate, under its name and with the
  // user's path. Two designs, in the next run, are refused by verilog2gate itself.
  const RunResult top = runVerilog2gate({"--liberty", library, "--top-module", "nope", design});
  EXPECT_EQ(top.err, "netlist2gate: no module 'nope' in '" + design + "'\n");
  EXPECT_EQ(top.status, 1);
  const RunResult two = runVerilog2gate({"--liberty", library, design, design});
  EXPECT_EQ(two.err, "verilog2gate: --liberty takes one DESIGN.v, a cell netlist\n");
  EXPECT_EQ(two.status, 1);
}

// Why the Yosys route cannot be proven here, or "".
std::string proofSkipReason() {
  // Yosys is looked for first, so when both programs are absent its message is the one shown.
  if (yosysPath().empty()) return "Yosys absent: install yosys to run verilog2gate";
  if (abcPath().empty()) return "ABC absent: install berkeley-abc to prove conversions";
  return "";
}

TEST(Verilog2gate, RtlDesignsAreEquivalentToTheirSources) {
  if (const std::string reason = proofSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  struct Row {
    std::vector<std::string> args;
    std::string summary;
  };
  const Row rows[] = {
      {{dataPath("verilog/rtl_alu.v")},
       "! verilog2gate from rtl_alu.v, top alu: 9 inputs, 42 gates, 8 outputs"},
      {{dataPath("verilog/rtl_alu.v"), "--top-module", "add4"},
       "! verilog2gate from rtl_alu.v, top add4: 8 inputs, 18 gates, 5 outputs"},
      {{dataPath("verilog/primitives.v")},
       "! verilog2gate from primitives.v, top primitives: 4 inputs, 9 gates, 4 outputs"},
      {{dataPath("verilog/keeps.v")},
       "! verilog2gate from keeps.v, top keeps: 4 inputs, 5 gates, 3 outputs"},
      {{dataPath("verilog/rtl_compare.v")},
       "! verilog2gate from rtl_compare.v, top compare: 8 inputs, 1007 gates, 21 outputs"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.summary);
    const RunResult run = runVerilog2gate(row.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), row.summary);
    // The empty file reserves a unique path, which Yosys then overwrites with its own BLIF of the
    // design.
    const std::string reference = temporaryFile("", ".blif");
    // Rows with more than one argument have the module name third: {file, "--top-module", "add4"}
    // gives "-top add4". Otherwise Yosys chooses the top module itself.
    const std::string top = row.args.size() > 1 ? "-top " + row.args[2] : "-auto-top";
    const RunResult yosys =
        runProgram(yosysPath(), {"-q", "-p",
                                 "read_verilog " + row.args[0] + "; hierarchy " + top +
                                     "; proc; flatten; techmap; write_blif " + reference});
    ASSERT_EQ(yosys.status, 0) << yosys.err;
    // The result is "" when the two circuits are proven equal; on a failure the gate file is
    // printed beside the reason.
    EXPECT_EQ(equivalenceFailure(reference, run.out), "") << run.out;
    std::remove(reference.c_str());
  }
}

TEST(Verilog2gate, FlipFlopsWithAnAsynchronousResetAreCut) {
  if (const std::string reason = proofSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  const std::string target = temporaryFile("");
  const RunResult run = runVerilog2gate({dataPath("verilog/rtl_counter.v"), "-o", target});
  EXPECT_EQ(run.status, 0) << run.err;
  // With -o the gate file goes to the target, and standard output must stay empty.
  EXPECT_EQ(run.out, "");
  const std::string gateFile = readFile(target);
  EXPECT_EQ(gateFile.substr(0, gateFile.find('\n')),
            "! verilog2gate from rtl_counter.v, top counter: 3 inputs, 23 gates, 4 outputs; 3 "
            "flip-flops cut");
  // The three real inputs take 1 to 3, so the three flip-flop outputs are 4, 5 and 6.
  EXPECT_NE(gateFile.find("\n! cut inputs: 4 5 6\n"), std::string::npos) << gateFile;
  // pathspan has to accept the cut circuit as a gate file; its delays are not compared here.
  const RunResult timed = runPathspan({target});
  EXPECT_EQ(timed.status, 0) << timed.err;
  std::remove(target.c_str());
}

// RTL as designers write it: a case that names every state and has no
// default, memories (a ROM from an initial block, a RAM written on the
// clock), and 32-bit integers compared, divided and taken modulo powers of
// two. Each converts without a word on standard error.
TEST(Verilog2gate, RtlConstructsConvert) {
  SKIP_WITHOUT_YOSYS();
  struct Row {
    const char* file;
    std::string summary;
  };
  const Row rows[] = {
      {"verilog/rtl_fsm.v",
       "! verilog2gate from rtl_fsm.v, top fsm: 2 inputs, 15 gates, 1 output; 3 flip-flops cut"},
      {"verilog/rtl_memory.v",
       "! verilog2gate from rtl_memory.v, top memories: 8 inputs, 135 gates, 8 outputs; 16 "
       "flip-flops cut"},
      {"verilog/rtl_integers.v",
       "! verilog2gate from rtl_integers.v, top integers: 64 inputs, 80 gates, 6 outputs"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const RunResult run = runVerilog2gate({dataPath(row.file)});
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), row.summary);
    // pathspan is given a path, so the captured gate file is written out first. Only its
    // acceptance is checked.
    const std::string gateFile = temporaryFile(run.out);
    EXPECT_EQ(runPathspan({gateFile}).status, 0);
    std::remove(gateFile.c_str());
  }
}

// A flip-flop module given as a stub (ports, no body) in a file of its own
// is a black box already: Yosys's word about the selection stays unsaid.
TEST(Verilog2gate, AFlipFlopStubIsQuiet) {
  SKIP_WITHOUT_YOSYS();
  const std::string stub =
      temporaryFile("module dff(CK, Q, D);\ninput CK, D;\noutput Q;\nendmodule\n", ".v");
  const std::string design = temporaryFile(
      "module top(CK, a, y);\ninput CK, a;\noutput y;\nwire q;\n"
      "dff f(CK, q, y);\nnand g(y, a, q);\nendmodule\n",
      ".v");
  // The stub is passed as a second design file, and --flop names the module it declares; an empty
  // standard error is the point of the test.
  const RunResult run = runVerilog2gate({"--flop", "dff", design, stub});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("1 flip-flop cut"), std::string::npos) << run.out;
  std::remove(stub.c_str());
  std::remove(design.c_str());
}

// ISCAS-89 as Verilog (flip-flops as a `dff` module) and as .bench, from
// public repositories brought beside the checkout: the same flip-flops,
// gates and delays.
std::string mirroredFile(const std::string& repository, const std::string& path,
                         const std::string& suffix) {
  // Returns "" when the repository is absent, git fails or the file is empty, which the caller
  // takes as a reason to skip. Otherwise the caller owns the temporary file and removes it.
  const std::string gitDir = mirrorPath() + "/" + repository + "/repo";
  if (access(gitDir.c_str(), F_OK) != 0) return "";
  // git show reads the file straight from the repository's objects, so no checked-out copy is
  // needed.
  const RunResult shown =
      runProgram("/usr/bin/git", {"--git-dir=" + gitDir, "show", "HEAD:" + path});
  if (shown.status != 0 || shown.out.empty()) return "";
  return temporaryFile(shown.out, suffix);
}

// Gives the first bracketed group of the first match, or "". Two texts that both lack the pattern
// therefore compare equal.
std::string firstMatch(const std::string& text, const std::string& pattern) {
  std::smatch match;
  return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "";
}

TEST(Verilog2gateMirror, Iscas89VerilogGivesWhatItsBenchGives) {
  SKIP_WITHOUT_YOSYS();
  for (const char* circuit : {"s27", "s298", "s5378"}) {
    SCOPED_TRACE(circuit);
    const std::string verilog =
        mirroredFile("AUCOHL+Fault", std::string("Benchmarks/ISCAS_89/") + circuit + ".v", ".v");
    const std::string bench = mirroredFile(
        "Frathoso+atpg", std::string("benchmarks/ISCAS89/") + circuit + ".bench", ".bench");
    // One of the two may have been fetched already, so both are removed; for an empty name the
    // call merely fails. The skip leaves the whole test, not just this circuit.
    if (verilog.empty() || bench.empty()) {
      std::remove(verilog.c_str());
      std::remove(bench.c_str());
      GTEST_SKIP() << "ISCAS-89 sources absent: fetch AUCOHL/Fault and Frathoso/atpg into "
                   << mirrorPath();
    }
    const RunResult fromVerilog = runVerilog2gate({"--flop", "dff", verilog});
    const RunResult fromBench = runProgram(BENCH2GATE_EXE, {bench});
    ASSERT_EQ(fromVerilog.status, 0) << fromVerilog.err;
    ASSERT_EQ(fromBench.status, 0) << fromBench.err;
    EXPECT_EQ(fromVerilog.err, "");
    // The counts are taken from the first line of each output. The two programs word the flip-flop
    // count differently, hence the two patterns below.
    const std::string v = fromVerilog.out.substr(0, fromVerilog.out.find('\n'));
    const std::string b = fromBench.out.substr(0, fromBench.out.find('\n'));
    EXPECT_EQ(firstMatch(v, "(\\d+) gates"), firstMatch(b, "(\\d+) gates"));
    EXPECT_EQ(firstMatch(v, "(\\d+) flip-flops cut"), firstMatch(b, "(\\d+) DFF cut"));
    EXPECT_EQ(firstMatch(v, "(\\d+) outputs"), firstMatch(b, "(\\d+) outputs"));
    const std::string vGate = temporaryFile(fromVerilog.out);
    const std::string bGate = temporaryFile(fromBench.out);
    const std::string vReport = runPathspan({vGate}).out;
    const std::string bReport = runPathspan({bGate}).out;
    for (const char* delay : {"Longest delay = (\\d+)", "Shortest delay = (\\d+)"}) {
      EXPECT_EQ(firstMatch(vReport, delay), firstMatch(bReport, delay));
      // Equality alone would also hold if neither report had a delay, so a number is required.
      EXPECT_NE(firstMatch(vReport, delay), "");
    }
    for (const std::string& path : {verilog, bench, vGate, bGate}) std::remove(path.c_str());
  }
}

}  // namespace
