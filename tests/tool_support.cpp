// Helpers for the companions' tests.
#include "tool_support.h"

#include <gtest/gtest.h>

// Runs companion programs as child processes and checks their output and exit status; the checking
// helpers receive the run itself as a function, so they are tied to no one program.
RunResult runGatepaths(const std::vector<std::string>& args) {
  return runProgram(GATEPATHS_EXE, args);
}

void expectHelpAndVersion(const Runner& run, const std::string& name, const std::string& usage) {
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  const RunResult version = run({"--version"});
  EXPECT_EQ(version.out.rfind(name + " (pathspan) ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
}

void expectRejections(const Runner& run, const std::vector<Rejection>& cases) {
  for (const auto& [args, err] : cases) {
    // A failure is labelled by the first argument; front() on an empty list is undefined, hence
    // the test before it.
    SCOPED_TRACE(args.empty() ? "(none)" : args.front());
    const RunResult rejected = run(args);
    EXPECT_EQ(rejected.err, err);
    EXPECT_EQ(rejected.out, "");
    EXPECT_EQ(rejected.status, 1);
  }
}
