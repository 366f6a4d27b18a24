// netlist2gate end to end: the format from the extension or --format, a file
// in another format than it says, and the .bench conversion shared with
// bench2gate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

RunResult runNetlist2gate(const std::vector<std::string>& args) {
  return runProgram(NETLIST2GATE_EXE, args);
}

TEST(Netlist2gate, ConvertsBenchAsBench2gateDoes) {
  for (const char* name : {"dff", "gates", "names", "unordered"}) {
    SCOPED_TRACE(name);
    std::string golden = readFile(dataPath(std::string("bench/") + name + ".gate"));
    golden.replace(0, std::string("! bench2gate").size(), "! netlist2gate");
    const RunResult run = runNetlist2gate({dataPath(std::string("bench/") + name + ".bench")});
    expectRun(run, golden, 0);
  }
}

TEST(Netlist2gate, ReplacesTheOutputOnlyWhenTheConversionWorks) {
  const std::string target = temporaryFile("stale contents\n");
  const RunResult failed = runNetlist2gate({dataPath("bench/loop.bench"), target});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(readFile(target), "stale contents\n");
  const RunResult done = runNetlist2gate({dataPath("bench/dff.bench"), target});
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(readFile(target), runNetlist2gate({dataPath("bench/dff.bench")}).out);
  const RunResult unwritable =
      runNetlist2gate({dataPath("bench/dff.bench"), "/nonexistent/out.gate"});
  EXPECT_EQ(unwritable.err,
            "netlist2gate: cannot open '/nonexistent/out.gate': No such file or directory\n");
  EXPECT_EQ(unwritable.status, 1);
  std::remove(target.c_str());
}

TEST(Netlist2gate, WarnsOnceForEachRepeatedOutput) {
  const std::string input =
      temporaryFile("INPUT(a)\nOUTPUT(a)\nOUTPUT(b)\nOUTPUT(a)\nb = NOT(a)\nOUTPUT(a)\n", ".bench");
  const std::string name = input.substr(input.rfind('/') + 1);
  for (const char* program : {NETLIST2GATE_EXE, BENCH2GATE_EXE}) {
    const RunResult run = runProgram(program, {input});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("IN 1\n2 INV 1\nOUT 1 2\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, input + ":4: warning: output 'a' declared again (first on line 2); " +
                           "the repeat is ignored\n" + input +
                           ":6: warning: output 'a' declared again (first on line 2); " +
                           "the repeat is ignored\n");
  }
  std::remove(input.c_str());
}

TEST(Netlist2gate, NamesTheFormatItCannotRead) {
  const std::string verilog = temporaryFile("// c17\nmodule c17 (a, y);\n", ".bench");
  const std::string blif = temporaryFile("# x\n.model m\n.inputs a\n", ".aag");
  const std::string odd = temporaryFile("INPUT(a)\n", ".txt");
  const std::string target = "/tmp/pathspan-test-never-written.gate";
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const Row rows[] = {
      {{verilog, target}, verilog + ":1: the file looks like Verilog, not .bench\n"},
      {{"--format", "bench", verilog, target},
       verilog + ":1: the file looks like Verilog, not .bench\n"},
      {{odd, target},
       "netlist2gate: cannot tell the format of '" + odd +
           "' from its extension; give --format NAME (bench, blif, aag, aig, verilog)\n"},
      {{"--format", "edif", odd, target},
       "netlist2gate: unknown format 'edif' (known: bench, blif, aag, aig, verilog)\n"},
      {{"/nonexistent/x.bench"},
       "netlist2gate: cannot open '/nonexistent/x.bench': No such file or directory\n"},
      {{}, "Usage: netlist2gate IN [OUT.gate]\n"},
      {{"-q", odd}, "netlist2gate: unknown option '-q'\nUsage: netlist2gate IN [OUT.gate]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    std::remove(target.c_str());
    const RunResult run = runNetlist2gate(row.args);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(target), "") << "an output file was written";
  }
  // bench2gate names a Verilog file as such too.
  const RunResult bench = runProgram(BENCH2GATE_EXE, {verilog});
  EXPECT_EQ(bench.err, verilog + ":1: the file looks like Verilog, not .bench\n");
  EXPECT_EQ(bench.status, 1);
  for (const std::string& path : {verilog, blif, odd}) std::remove(path.c_str());
}

TEST(Netlist2gate, CommandLine) {
  expectHelpAndVersion(runNetlist2gate, "netlist2gate", "Usage: netlist2gate IN [OUT.gate]\n");
  EXPECT_NE(runNetlist2gate({"--help"})
                .out.find("  --format NAME  read IN as NAME: bench, blif, aag, aig, verilog\n"),
            std::string::npos);
}

}  // namespace
