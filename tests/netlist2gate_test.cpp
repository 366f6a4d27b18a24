// netlist2gate end to end: the format from the extension or --format, a file
// in another format than it says, and the .bench conversion shared with
// bench2gate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_support.h"

namespace {

// Leaves the run options at their defaults and is itself passed to expectHelpAndVersion in
// CommandLine. Rows that feed standard input need their own options, so they call runProgram
// directly.
RunResult runNetlist2gate(const std::vector<std::string>& args) {
  return runProgram(NETLIST2GATE_EXE, args);
}

TEST(Netlist2gate, ConvertsBenchAsBench2gateDoes) {
  for (const char* name : {"dff", "gates", "names", "unordered"}) {
    SCOPED_TRACE(name);
    // The golden files are written for bench2gate, so just the tool name at the start is swapped;
    // everything after those 12 characters must match byte for byte. A golden file therefore has
    // to begin with exactly that prefix.
    std::string golden = readFile(dataPath(std::string("bench/") + name + ".gate"));
    golden.replace(0, std::string("! bench2gate").size(), "! netlist2gate");
    const RunResult run = runNetlist2gate({dataPath(std::string("bench/") + name + ".bench")});
    expectRun(run, golden, 0);
  }
}

TEST(Netlist2gate, ReplacesTheOutputOnlyWhenTheConversionWorks) {
  // The target starts with known text, so a failed run that truncated or removed it would show up
  // in the comparison below.
  const std::string target = temporaryFile("stale contents\n");
  const RunResult failed = runNetlist2gate({dataPath("bench/loop.bench"), target});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(readFile(target), "stale contents\n");
  const RunResult done = runNetlist2gate({dataPath("bench/dff.bench"), target});
  EXPECT_EQ(done.status, 0);
  // Given an output path, the program prints nothing; the file must hold the same bytes that a run
  // without a path sends to standard output.
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(readFile(target), runNetlist2gate({dataPath("bench/dff.bench")}).out);
  // The folder is missing, so the open fails whatever rights the test runs with, and the message
  // ends in the system's text for that error.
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
    // Node 1 is a and node 2 is its inverse b, so OUT 1 2 shows that a is listed once despite
    // three declarations. Only this part is searched for because the two programs put different
    // names in the opening comment.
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
  // A fixed path that the rows share; it must not exist after any of them has run.
  const std::string target = "/tmp/pathspan-test-never-written.gate";
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  // The first two rows show that the contents are checked against the format whether it comes from
  // the extension or from --format. The others fail earlier, on an unknown extension, a bad format
  // name, a missing file or a wrong command line. An error in the command line adds the usage line
  // to the message; one about a file does not.
  const Row rows[] = {
      {{verilog, target}, verilog + ":1: the file looks like Verilog, not .bench\n"},
      {{"--format", "bench", verilog, target},
       verilog + ":1: the file looks like Verilog, not .bench\n"},
      {{odd, target},
       "netlist2gate: cannot tell the format of '" + odd +
           "' from its extension; give --format NAME (bench, blif, aag, aig, verilog)\n"},
      {{"--format", "edif", odd, target},
       "netlist2gate: --format: edif not in {bench,blif,aag,aig,verilog}\n"
       "Usage: netlist2gate IN [OUT.gate]\n"},
      {{"/nonexistent/x.bench"},
       "netlist2gate: cannot open '/nonexistent/x.bench': No such file or directory\n"},
      {{}, "Usage: netlist2gate IN [OUT.gate]\n"},
      {{"-q", odd}, "netlist2gate: unknown option '-q'\nUsage: netlist2gate IN [OUT.gate]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    // Removed before each run, so that a file left by an earlier row or an earlier test run is not
    // blamed on this one.
    std::remove(target.c_str());
    const RunResult run = runNetlist2gate(row.args);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
    // A missing file reads as an empty string here, so the check catches an output file with any
    // contents.
    EXPECT_EQ(readFile(target), "") << "an output file was written";
  }
  // bench2gate names a Verilog file as such too.
  const RunResult bench = runProgram(BENCH2GATE_EXE, {verilog});
  EXPECT_EQ(bench.err, verilog + ":1: the file looks like Verilog, not .bench\n");
  EXPECT_EQ(bench.status, 1);
  for (const std::string& path : {verilog, blif, odd}) std::remove(path.c_str());
}

// Nothing is no circuit: an input without outputs is an error in every
// front end, on standard input too; a byte-order mark and old Mac line ends
// read as if they were not there, and odd bytes in names show as escapes.
TEST(Netlist2gate, RefusesNothingAndReadsOddBytes) {
  struct Row {
    const char* extension;  // of the input file; "" for standard input
    // Placed ahead of the input argument on the command line.
    std::vector<std::string> options;
    // Built from a string literal, which ends at the first zero byte; a row with binary AIGER
    // bytes would need an explicit length.
    std::string bytes;
    std::string err;  // "FILE" stands for the input's name in messages
    std::string out;  // the gate lines after the comment blocks
  };
  // In the .aag row with an AND gate, literal 3 is the inverse of input literal 2, so an INV node
  // 2 appears before the AND node 3. The byte-order mark there is a separate literal because a hex
  // escape swallows every hex digit after it, and the "a" of "aag" is one. Rows with a bare \r
  // check that it ends a line by itself.
  const Row rows[] = {
      {".bench", {}, "", "FILE: the netlist has no outputs\n", ""},
      {".blif", {}, "", "FILE: the netlist has no outputs\n", ""},
      {".blif", {}, ".model m\n.inputs a\n.end\n", "FILE: the netlist has no outputs\n", ""},
      {".aag", {}, "aag 1 1 0 0 0\n2\n", "FILE: the netlist has no outputs\n", ""},
      {".aig", {}, "aig 1 1 0 0 0\n", "FILE: the netlist has no outputs\n", ""},
      {".v", {}, "module m(a); input a; endmodule\n", "FILE: the netlist has no outputs\n", ""},
      {"", {}, "", "standard input: the netlist has no outputs\n", ""},
      {"", {"--format", "bench"}, "", "standard input: the netlist has no outputs\n", ""},
      {"",
       {},
       "hello there\n",
       "netlist2gate: cannot tell the format of standard input; give --format NAME (bench, blif, "
       "aag, aig, verilog)\n",
       ""},
      // Outputs that all fold to constants leave no OUT entry either.
      {".bench",
       {},
       "INPUT(a)\nOUTPUT(y)\ny = gnd\n",
       "FILE:2: warning: output 'y' is constant 0; left out\n"
       "FILE: every output of the netlist is constant\n",
       ""},
      {".blif",
       {},
       ".model m\n.inputs a\n.outputs y z\n.names y\n1\n.names a n\n1 1\n.names n z\n.end\n",
       "FILE:3: warning: output 'y' is constant 1; left out\n"
       "FILE:3: warning: output 'z' is constant 0; left out\n"
       "FILE: every output of the netlist is constant\n",
       ""},
      {".aag",
       {},
       "aag 1 1 0 1 0\n2\n1\n",
       "FILE:3: warning: output 'o0' is constant 1; left out\n"
       "FILE: every output of the netlist is constant\n",
       ""},
      {".v",
       {},
       "module m(a, y); input a; output y; and (y, a, 1'b0); endmodule\n",
       "FILE:1: warning: output 'y' is constant 0; left out\n"
       "FILE: every output of the netlist is constant\n",
       ""},
      // A latch's data input is still an output.
      {".blif",
       {},
       ".model m\n.inputs a\n.outputs y q\n.latch a q 0\n.names y\n.end\n",
       "FILE:3: warning: output 'y' is constant 0; left out\n",
       "IN 1 2\nOUT 2 1\n"},
      {".blif",
       {},
       "\xEF\xBB\xBF.model m\r.inputs a\r.outputs y\r.names a y\r0 1\r.end\r",
       "",
       "IN 1\n2 INV 1\nOUT 2\n"},
      {".v",
       {},
       "\xEF\xBB\xBFmodule m(a, y);\rinput a;\routput y;\rnot (y, a);\rendmodule\r",
       "",
       "IN 1\n2 INV 1\nOUT 2\n"},
      {"", {}, "\xEF\xBB\xBFINPUT(a)\rOUTPUT(y)\ry = NOT(a)\r", "", "IN 1\n2 INV 1\nOUT 2\n"},
      {".aag",
       {},
       "\xEF\xBB\xBF"
       "aag 2 1 0 1 1\r2\r4\r4 3 2\r",
       "",
       "IN 1\n2 INV 1\n3 AND 1 2\nOUT 3\n"},
      {".blif",
       {},
       ".model m\n.inputs a\n.outputs y\n.names a\x7f y\n1 1\n",
       "FILE:4: unexpected control character (code 127)\n",
       ""},
      {".blif",
       {"--strict"},
       ".model m\n.outputs y\n.names caf\xe9 y\n1 1\n",
       "FILE:3: undefined signal 'caf\\xe9'\n",
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    // Rows for standard input also need a file to hold their bytes; its ".in" ending plays no
    // part, since the program never sees the name.
    const std::string input = temporaryFile(row.bytes, *row.extension ? row.extension : ".in");
    std::vector<std::string> args = row.options;
    RunOptions options;
    if (*row.extension) {
      args.push_back(input);
    } else {
      // A lone "-" in place of IN means standard input, which is redirected from the temporary
      // file.
      args.push_back("-");
      options.stdinPath = input;
    }
    const RunResult run = runProgram(NETLIST2GATE_EXE, args, options);
    std::string err = row.err;
    // Each search restarts at the front, so the path put in must not contain "FILE" itself or the
    // loop would never end.
    for (std::size_t at; (at = err.find("FILE")) != std::string::npos;) err.replace(at, 4, input);
    EXPECT_EQ(run.err, err);
    std::string body;
    // Collects the lines that do not start with "!", each with its newline. Text after the last
    // newline is not collected, so a gate file lacking its final newline would fail the
    // comparison.
    for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      if (run.out[start] != '!') body += run.out.substr(start, end - start + 1);
    }
    EXPECT_EQ(body, row.out);
    // The expected status follows from the gate lines: a row with none must fail. Warnings alone
    // do not change it, as the latch row shows by leaving out y and still ending with 0.
    EXPECT_EQ(run.status, row.out.empty() ? 1 : 0);
    std::remove(input.c_str());
  }
  // bench2gate refuses an empty file with the same message.
  const std::string empty = temporaryFile("", ".bench");
  const RunResult bench = runProgram(BENCH2GATE_EXE, {empty});
  EXPECT_EQ(bench.err, empty + ": the netlist has no outputs\n");
  EXPECT_EQ(bench.status, 1);
  std::remove(empty.c_str());
}

TEST(Netlist2gate, CommandLine) {
  expectHelpAndVersion(runNetlist2gate, "netlist2gate", "Usage: netlist2gate IN [OUT.gate]\n");
  // Looks for the one line about --format, so the rest of the help can change without touching
  // this test.
  EXPECT_NE(
      runNetlist2gate({"--help"})
          .out.find("  --format NAME        read IN as NAME: bench, blif, aag, aig, verilog\n"),
      std::string::npos);
}

}  // namespace
