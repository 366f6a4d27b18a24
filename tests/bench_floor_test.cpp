// The floor program of bench/ must find pathspan's two delays, in file order
// and under the wave rule, or bench/run.sh compares pathspan with the wrong
// bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct FloorCase {
  const char* name;
  std::vector<std::string> generate;  // circuit_gen arguments before the file
};

// "Longest delay = L" and "Shortest delay = S" of a pathspan report, as "L S".
std::string delaysOf(const std::string& report) {
  int longest = 0;
  int shortest = 0;
  const auto at = report.find("Shortest delay = ");
  if (std::sscanf(report.c_str(), "\nLongest delay = %d", &longest) != 1 ||
      at == std::string::npos ||
      std::sscanf(report.c_str() + at, "Shortest delay = %d", &shortest) != 1)
    return "no delays in: " + report;
  return std::to_string(longest) + " " + std::to_string(shortest);
}

// The first two fields of the floor's line.
std::string delaysOfFloor(const RunResult& run) {
  int longest = 0;
  int shortest = 0;
  if (run.status != 0 || std::sscanf(run.out.c_str(), "%d %d", &longest, &shortest) != 2)
    return "the floor failed: " + run.out + run.err;
  return std::to_string(longest) + " " + std::to_string(shortest);
}

class BenchFloor : public testing::TestWithParam<FloorCase> {};

TEST_P(BenchFloor, FindsPathspansDelaysBothWays) {
  std::string file = temporaryFile("");
  std::vector<std::string> generate = GetParam().generate;
  generate.insert(generate.begin() + 2, file);
  ASSERT_EQ(runProgram(CIRCUIT_GEN_EXE, generate).status, 0);
  const RunResult report = runPathspan({file});
  ASSERT_EQ(report.status, 0);
  const std::string delays = delaysOf(report.out);
  EXPECT_EQ(delaysOfFloor(runProgram(FLOOR_EXE, {file})), delays);
  EXPECT_EQ(delaysOfFloor(runProgram(FLOOR_EXE, {"--waves", file})), delays);
  std::remove(file.c_str());
}

const FloorCase kCircuits[] = {
    {"dag", {"dag", "3000"}},    {"renumbered_dag", {"dag", "3000", "--renumber"}},
    {"adder", {"adder", "500"}}, {"multiplier", {"multiplier", "400"}},
    {"chain", {"chain", "200"}}, {"fanout", {"fanout", "300"}},
};

INSTANTIATE_TEST_SUITE_P(Generated, BenchFloor, testing::ValuesIn(kCircuits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
