// netlist2gate --prove: ABC's cec between a source and the gate file written
// from it, through the library the suite's own proofs use. A wrong gate file
// fails the proof, a source ABC cannot read is no proof, and a source ABC
// does not read is refused before anything is converted.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "netlist_proof.h"
#include "test_support.h"
#include "tools/netlist2gate/conversion_proof.h"

namespace {

using netlist2gate::Proof;

#define SKIP_WITHOUT_ABC() \
  if (abcPath().empty()) GTEST_SKIP() << "ABC absent: install berkeley-abc to prove conversions"

const std::string kBench =
    "INPUT(a)\nINPUT(b)\nINPUT(c)\nOUTPUT(y)\nOUTPUT(z)\nq = DFF(y)\n"
    "t = NAND(a, b)\ny = NOR(t, q)\nz = XOR(t, c)\n";

RunResult netlist2gateWith(const std::vector<std::string>& env,
                           const std::vector<std::string>& args) {
  std::vector<std::string> all = env;
  all.push_back(NETLIST2GATE_EXE);
  all.insert(all.end(), args.begin(), args.end());
  return runProgram("/usr/bin/env", all);
}

TEST(ConversionProof, AWrongGateFileFailsTheProof) {
  SKIP_WITHOUT_ABC();
  const std::string bench = temporaryFile(kBench, ".bench");
  const RunResult run = runProgram(NETLIST2GATE_EXE, {bench});
  ASSERT_EQ(run.status, 0) << run.err;
  const Proof right = netlist2gate::proveConversion(abcPath(), kBench, "bench", run.out);
  EXPECT_EQ(right.verdict, Proof::Verdict::Equivalent) << right.said;
  // One gate of another type, and two outputs swapped by name.
  std::string changed = run.out;
  changed.replace(changed.find(" NAND "), 6, " AND ");
  const Proof wrong = netlist2gate::proveConversion(abcPath(), kBench, "bench", changed);
  EXPECT_EQ(wrong.verdict, Proof::Verdict::Different) << wrong.said;
  std::string swapped = run.out;
  const std::size_t y = swapped.find("y=");
  const std::size_t z = swapped.find("z=");
  ASSERT_NE(y, std::string::npos);
  ASSERT_NE(z, std::string::npos);
  swapped[y] = 'z';
  swapped[z] = 'y';
  EXPECT_EQ(netlist2gate::proveConversion(abcPath(), kBench, "bench", swapped).verdict,
            Proof::Verdict::Different);
  // What ABC cannot read proves nothing.
  const Proof unread =
      netlist2gate::proveConversion(abcPath(), "not a netlist (\n", "bench", run.out);
  EXPECT_EQ(unread.verdict, Proof::Verdict::Failed) << unread.said;
  std::remove(bench.c_str());
}

// --prove writes the gate file as without it, then says ABC's verdict on
// standard error; names that ABC's command parser would split are only file
// contents to it.
TEST(ConversionProof, Netlist2gateProvesWhatItWrote) {
  SKIP_WITHOUT_ABC();
  const std::string bench = temporaryFile(kBench, ".bench");
  const std::string odd = temporaryFile(kBench, "; echo x; .bench");
  const std::string blif = dataPath("blif/gates.blif");
  for (const std::string& source : {bench, odd, blif}) {
    SCOPED_TRACE(source);
    const RunResult plain = runProgram(NETLIST2GATE_EXE, {source});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const RunResult proved = runProgram(NETLIST2GATE_EXE, {"--prove", source});
    EXPECT_EQ(proved.out, plain.out);
    EXPECT_EQ(proved.err, "netlist2gate: proved: the gate file is equivalent to '" + source +
                              "' (ABC's cec)\n");
    EXPECT_EQ(proved.status, 0);
  }
  std::remove(bench.c_str());
  std::remove(odd.c_str());
}

// A proof that fails is status 2, after ABC's words and the tool's; the gate
// file stays written, for a look at what differs. ABC here is a stand-in
// that finds any two circuits apart.
TEST(ConversionProof, AFailedProofIsStatusTwo) {
  const std::string bench = temporaryFile(kBench, ".bench");
  const std::string target = temporaryFile("old\n", ".gate");
  const std::string abc = temporaryFile("#!/bin/sh\necho 'Networks are NOT EQUIVALENT.'\n", ".sh");
  ASSERT_EQ(chmod(abc.c_str(), 0700), 0);
  const RunResult run = netlist2gateWith({"ABC=" + abc}, {"--prove", bench, "-o", target});
  EXPECT_EQ(run.err,
            "Networks are NOT EQUIVALENT.\nnetlist2gate: the gate file is NOT equivalent to '" +
                bench + "' (ABC's cec)\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(readFile(target), runProgram(NETLIST2GATE_EXE, {bench}).out);
  for (const std::string& path : {bench, target, abc}) std::remove(path.c_str());
}

TEST(ConversionProof, WhatCannotBeProvedIsSaid) {
  const std::string bench = temporaryFile(kBench, ".bench");
  const std::string aag = temporaryFile("aag 1 1 0 1 0\n2\n2\n", ".aag");
  const std::string target = temporaryFile("old\n", ".gate");
  struct Row {
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string err;
    std::string out;  ///< what the gate file then holds
  };
  const Row rows[] = {
      {{},
       {"--prove", aag, target},
       "netlist2gate: --prove reads IN with ABC, which reads .bench, BLIF and binary AIGER, not "
       "ASCII AIGER (aag)\n",
       "old\n"},
      {{},
       {"--prove", "--liberty", dataPath("cells/small.lib"), bench, target},
       "netlist2gate: --prove takes no --liberty: ABC reads no cell netlist\n",
       "old\n"},
      {{"ABC=/nonexistent/berkeley-abc"},
       {"--prove", bench, target},
       "netlist2gate: cannot run /nonexistent/berkeley-abc: No such file or directory\n"
       "netlist2gate: ABC could not compare the gate file with '" +
           bench + "'\n",
       runProgram(NETLIST2GATE_EXE, {bench}).out},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    const RunResult run = netlist2gateWith(row.env, row.args);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(target), row.out);
  }
  for (const std::string& path : {bench, aag, target}) std::remove(path.c_str());
}

}  // namespace
