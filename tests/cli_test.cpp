// End-to-end runs of the built pathspan: whole stdout and exit status.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

const char kWorkedReport[] =
    "\nLongest delay = 7, the path is:\n   Input 2\n   Gate  5\n   Gate  6\n"
    "\nShortest delay = 4, the path is:\n   Input 2\n   Gate  5\n\n";

TEST(Cli, WorkedExampleReport) {
  const RunResult run = runPathspan({dataPath("../../examples/worked.gate")});
  EXPECT_EQ(run.out, kWorkedReport);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
