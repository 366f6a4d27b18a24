// verilog2gate end to end: its command line and messages, and RTL designs
// through Yosys and netlist2gate's BLIF front end, proven with ABC against
// Yosys's own reading of the source.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "netlist_proof.h"
#include "test_support.h"

namespace {

const std::string kNetlist2gate = std::string("NETLIST2GATE=") + NETLIST2GATE_EXE;

// The script with NETLIST2GATE pointing at the built program, plus `env`.
RunResult runScript(const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}) {
  std::vector<std::string> all = {kNetlist2gate};
  all.insert(all.end(), env.begin(), env.end());
  all.push_back(VERILOG2GATE_SCRIPT);
  all.insert(all.end(), args.begin(), args.end());
  return runProgram("/usr/bin/env", all);
}

std::string yosysPath() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (access((dir + "/yosys").c_str(), X_OK) == 0) return dir + "/yosys";
  }
  return "";
}

// Why the Yosys route cannot run here, or "".
std::string skipReason() {
  if (yosysPath().empty()) return "Yosys absent: install yosys to run verilog2gate";
  if (abcPath().empty()) return "ABC absent: install berkeley-abc to prove conversions";
  const std::string blif =
      temporaryFile(".model m\n.inputs a\n.outputs y\n.names a y\n0 1\n.end\n", ".blif");
  const RunResult run = runProgram(NETLIST2GATE_EXE, {blif});
  std::remove(blif.c_str());
  if (run.err.find("not built yet") != std::string::npos) {
    return "netlist2gate's BLIF front end is not built yet";
  }
  return "";
}

TEST(Verilog2gate, CommandLineAndMessages) {
  const std::string target = "/tmp/pathspan-test-verilog2gate-never-written.gate";
  const std::string design = dataPath("verilog/rtl_alu.v");
  const std::string usage = "Usage: verilog2gate DESIGN.v... [--top NAME] [-o OUT.gate]\n";
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string err;
  };
  const Row rows[] = {
      {{}, {}, usage},
      {{"-q", design}, {}, "verilog2gate: unknown option '-q'\n" + usage},
      {{design, "-o"}, {}, "verilog2gate: -o needs a value\n" + usage},
      {{"/nonexistent/x.v", "-o", target},
       {},
       "verilog2gate: cannot open '/nonexistent/x.v': No such file or directory\n"},
      {{design, "-o", target},
       {"YOSYS=/nonexistent/yosys"},
       "verilog2gate: yosys not found: install the Debian package 'yosys' (apt-get install "
       "yosys)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    const RunResult run = runScript(row.args, row.env);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(target), "") << "an output file was written";
  }
  expectHelpAndVersion([](const std::vector<std::string>& args) { return runScript(args); },
                       "verilog2gate", usage);
}

TEST(Verilog2gate, YosysFaultsStopWithNothingWritten) {
  if (yosysPath().empty()) GTEST_SKIP() << "Yosys absent: install yosys to run verilog2gate";
  const std::string bad =
      temporaryFile("module m(input a, output y);\n  assign y = a +;\nendmodule\n", ".v");
  const std::string target = temporaryFile("old\n");
  RunResult run = runScript({bad, "-o", target});
  EXPECT_EQ(run.err, bad + ":2: ERROR: syntax error, unexpected ';'\n" +
                         "verilog2gate: Yosys could not read or map the design\n");
  EXPECT_EQ(run.status, 1);
  run = runScript({dataPath("verilog/rtl_alu.v"), "--top", "nope", "-o", target});
  EXPECT_EQ(run.err,
            "ERROR: Module `nope' not found!\n"
            "verilog2gate: Yosys could not read or map the design\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(readFile(target), "old\n");
  std::remove(bad.c_str());
  std::remove(target.c_str());
}

TEST(Verilog2gate, RtlDesignsAreEquivalentToTheirSources) {
  if (const std::string reason = skipReason(); !reason.empty()) GTEST_SKIP() << reason;
  struct Row {
    std::vector<std::string> args;
    std::string summary;
  };
  const Row rows[] = {
      {{dataPath("verilog/rtl_alu.v")},
       "! netlist2gate from rtl_alu.blif: 9 inputs, 40 gates, 8 outputs"},
      {{dataPath("verilog/rtl_alu.v"), "--top", "add4"},
       "! netlist2gate from rtl_alu.blif: 8 inputs, 21 gates, 5 outputs"},
      {{dataPath("verilog/primitives.v")},
       "! netlist2gate from primitives.blif: 4 inputs, 13 gates, 4 outputs"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.summary);
    const RunResult run = runScript(row.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), row.summary);
    const std::string reference = temporaryFile("", ".blif");
    const std::string top = row.args.size() > 1 ? "-top " + row.args[2] : "-auto-top";
    const RunResult yosys =
        runProgram(yosysPath(), {"-q", "-p",
                                 "read_verilog " + row.args[0] + "; hierarchy " + top +
                                     "; proc; flatten; techmap; write_blif " + reference});
    ASSERT_EQ(yosys.status, 0) << yosys.err;
    EXPECT_EQ(equivalenceFailure(reference, run.out), "") << run.out;
    std::remove(reference.c_str());
  }
}

TEST(Verilog2gate, FlipFlopsWithAnAsynchronousResetAreCut) {
  if (const std::string reason = skipReason(); !reason.empty()) GTEST_SKIP() << reason;
  const std::string target = temporaryFile("");
  const RunResult run = runScript({dataPath("verilog/rtl_counter.v"), "-o", target});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string gateFile = readFile(target);
  EXPECT_EQ(gateFile.substr(0, gateFile.find('\n')),
            "! netlist2gate from rtl_counter.blif: 3 inputs, 26 gates, 4 outputs; 3 latches cut");
  EXPECT_NE(gateFile.find("\n! cut inputs: 4 5 6\n"), std::string::npos) << gateFile;
  const RunResult timed = runPathspan({target});
  EXPECT_EQ(timed.status, 0) << timed.err;
  std::remove(target.c_str());
}

}  // namespace
