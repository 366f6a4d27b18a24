// The command line every companion shares, seen through each program: what
// --help and --version print is output like any report, so a standard
// output that cannot take it is said on standard error with status 1.
#include <gtest/gtest.h>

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

}  // namespace
