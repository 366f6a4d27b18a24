// The command line every companion shares, seen through each program: what
// --help and --version print is output like any report, so a standard
// output that cannot take it is said on standard error with status 1; -o
// FILE takes the output in every program; the top module is --top-module,
// and --top still names it, after a warning, where it did.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct Tool {
  const char* name;
  const char* program;
};

const Tool kTools[] = {
    {"netlist2gate", NETLIST2GATE_EXE}, {"bench2gate", BENCH2GATE_EXE},
    {"verilog2gate", VERILOG2GATE_EXE}, {"gatepaths", GATEPATHS_EXE},
    {"gatecheck", GATECHECK_EXE},       {"gate2dot", GATE2DOT_EXE},
};

TEST(CommandLine, HelpAndVersionOnAFullStandardOutputSayWhy) {
  RunOptions full;
  full.out = RunOptions::Stdout::Path;
  full.stdoutPath = "/dev/full";
  for (const Tool& tool : kTools) {
    for (const char* flag : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(tool.name) + " " + flag);
      const RunResult run = runProgram(tool.program, {flag}, full);
      EXPECT_EQ(run.err, std::string(tool.name) +
                             ": cannot write standard output: No space left on device\n");
      EXPECT_EQ(run.status, 1);
    }
  }
}

const std::string kCells =
    "module top(a, b, y);\n  input a, b;\n  output y;\n  NAND2 g(.A(a), .B(b), .Y(y));\n"
    "endmodule\n";

// Every program writes to -o FILE exactly what it writes to standard output,
// with the same status (gatepaths' 3 for a negative slack included); an
// output operand still works where there was one, and both at once are
// refused.
TEST(CommandLine, DashOTakesTheOutputEverywhere) {
  const std::string bench = temporaryFile("INPUT(a)\nOUTPUT(y)\ny = NOT(a)\n", ".bench");
  const std::string gate = temporaryFile("IN 1 2\n3 NAND 1 2\nOUT 3\n", ".gate");
  const std::string cells = temporaryFile(kCells, ".v");
  const std::string library = dataPath("cells/small.lib");
  struct Row {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* usage;  ///< where an output operand is taken, the usage line; else null
    int status;
  };
  const Row rows[] = {
      {"netlist2gate", NETLIST2GATE_EXE, {bench}, "Usage: netlist2gate IN [OUT.gate]\n", 0},
      {"netlist2gate",
       NETLIST2GATE_EXE,
       {"--liberty", library, cells},
       "Usage: netlist2gate IN [OUT.gate]\n",
       0},
      {"bench2gate", BENCH2GATE_EXE, {bench}, "Usage: bench2gate IN.bench [OUT.gate]\n", 0},
      {"verilog2gate", VERILOG2GATE_EXE, {"--liberty", library, cells}, nullptr, 0},
      {"gatepaths", GATEPATHS_EXE, {"--top", "2", gate}, nullptr, 0},
      {"gatepaths", GATEPATHS_EXE, {"--required", "1", "--format", "json", gate}, nullptr, 3},
      {"gatecheck", GATECHECK_EXE, {gate}, nullptr, 0},
      {"gate2dot", GATE2DOT_EXE, {gate}, "Usage: gate2dot Gate_file [Dot_file]\n", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult standard = runProgram(row.program, row.args);
    EXPECT_EQ(standard.err, "");
    EXPECT_EQ(standard.status, row.status);
    ASSERT_FALSE(standard.out.empty());
    const std::string target = temporaryFile("old\n", ".out");
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"-o", target});
    expectRun(runProgram(row.program, args), "", row.status);
    EXPECT_EQ(readFile(target), standard.out);
    if (row.usage != nullptr) {
      std::remove(target.c_str());
      args = row.args;
      args.push_back(target);
      expectRun(runProgram(row.program, args), "", row.status);
      EXPECT_EQ(readFile(target), standard.out);
      args.insert(args.end(), {"-o", target});
      const RunResult twice = runProgram(row.program, args);
      EXPECT_EQ(twice.err, std::string(row.name) +
                               ": the output is given twice: by -o and as an operand\n" +
                               row.usage);
      EXPECT_EQ(twice.status, 1);
    }
    std::remove(target.c_str());
  }
  for (const std::string& path : {bench, gate, cells}) std::remove(path.c_str());
}

// --top-module names the top module; --top, its old spelling in the two
// converters, gives the same gate file after a warning; both at once are
// refused.
TEST(CommandLine, TopModuleAndItsOldSpelling) {
  const std::string cells = temporaryFile(kCells +
                                              "module other(a, y);\n  input a;\n"
                                              "  output y;\n  BUF g(.A(a), .Z(y));\n"
                                              "endmodule\n",
                                          ".v");
  const std::string library = dataPath("cells/small.lib");
  const std::string warning =
      ": warning: --top MODULE is deprecated: give --top-module MODULE (--top is a count of "
      "paths in gatepaths and gate2dot)\n";
  for (const auto& [name, program] :
       {std::pair{"netlist2gate", NETLIST2GATE_EXE}, std::pair{"verilog2gate", VERILOG2GATE_EXE}}) {
    SCOPED_TRACE(name);
    const RunResult chosen =
        runProgram(program, {"--liberty", library, "--top-module", "top", cells});
    EXPECT_EQ(chosen.err, "");
    EXPECT_EQ(chosen.status, 0);
    EXPECT_NE(chosen.out.find("NAND"), std::string::npos) << chosen.out;
    const RunResult old = runProgram(program, {"--liberty", library, "--top", "top", cells});
    EXPECT_EQ(old.err, name + warning);
    EXPECT_EQ(old.out, chosen.out);
    EXPECT_EQ(old.status, 0);
    const RunResult both =
        runProgram(program, {"--liberty", library, "--top", "top", "--top-module", "top", cells});
    EXPECT_EQ(both.err.substr(0, both.err.find('\n') + 1),
              std::string(name) +
                  ": --top and --top-module both name the top module: give --top-module\n");
    EXPECT_EQ(both.status, 1);
  }
  std::remove(cells.c_str());
}

}  // namespace
