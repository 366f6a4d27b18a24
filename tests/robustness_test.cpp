// Whatever a gate file holds, pathspan ends with the report or its messages:
// odd bytes and line ends, numbers beyond 32 bits, cycles through number 0,
// operands that are not regular files and output that cannot be written.
// Inputs that once failed under the fuzz target are kept here as fixtures.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/delay_analysis.h"
#include "index/avl_tree.h"
#include "reader/gate_file_reader.h"
#include "test_support.h"

namespace {

const std::string kWorkedReport =
    report(7, {"Input 2", "Gate  5", "Gate  6"}, 4, {"Input 2", "Gate  5"});
const std::string kNotRead = "Error on reading file !!\n";

class RobustnessFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(RobustnessFixture, WholeStdoutAndStatus) {
  expectFixture("robustness", GetParam());
}

std::string caseName(const testing::TestParamInfo<FixtureCase>& info) {
  std::string name = info.param.file;
  return name.substr(0, name.find('.'));
}

// Both paths are the given lines (none, or one input) with delay 0.
std::string zeroReport(const std::vector<std::string>& path) {
  return report(0, path, 0, path);
}

// Line ends, NUL and Ctrl-Z bytes.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RobustnessFixture,
    testing::Values(FixtureCase{"no_final_line_feed.gate", kWorkedReport, 0},
                    FixtureCase{"crlf.gate", kWorkedReport, 0},
                    // Of CR CR LF only the second CR goes; the first is white space.
                    FixtureCase{"cr_cr_lf.gate", kWorkedReport, 0},
                    // A lone CR ends no line: the file is one line.
                    FixtureCase{"cr_only.gate", "Wrong Format on Input Node !!\n" + kNotRead, 1},
                    // A NUL byte ends its piece's text; the next line reads as usual.
                    FixtureCase{"nul_inside.gate", kWorkedReport, 0},
                    FixtureCase{"nul_only.gate", "No output node!!\n", 1},
                    FixtureCase{"ctrl_z.gate",
                                report(2, {"Input 1", "Gate  2"}, 2, {"Input 1", "Gate  2"}), 0}),
    caseName);

// Numbers are read modulo 2^32 and shown as signed values.
INSTANTIATE_TEST_SUITE_P(
    Numbers, RobustnessFixture,
    testing::Values(
        FixtureCase{"wrapped_numbers.gate",
                    report(5, {"Input 1", "Gate  2", "Gate  3"}, 3, {"Input 1", "Gate  3"}), 0},
        FixtureCase{"negative_numbers.gate",
                    report(4, {"Input -1", "Gate  -2147483648", "Gate  -2"}, 4,
                           {"Input -1", "Gate  -2147483648", "Gate  -2"}),
                    0},
        FixtureCase{"wrapped_duplicate.gate", "Duplicate Gate declaration !! (1)\n" + kNotRead, 1},
        FixtureCase{"wrapped_duplicate_negative.gate",
                    "Duplicate Gate declaration !! (-1)\n" + kNotRead, 1},
        FixtureCase{"wrapped_output_zero.gate", "Gate 0 not declared !!\n" + kNotRead, 1},
        // 2^32 is input node 0, which serves as the output node.
        FixtureCase{"wrapped_input_zero.gate", zeroReport({}), 0}),
    caseName);

// A cycle through number 0 must not keep the analysis going; the report shows
// what was reached before the wave in which nothing was ready.
INSTANTIATE_TEST_SUITE_P(
    CycleThroughZero, RobustnessFixture,
    testing::Values(FixtureCase{"cycle_out_zero.gate", zeroReport({"Input 5"}), 0},
                    FixtureCase{"cycle_gate_names_zero.gate", zeroReport({"Input 1"}), 0},
                    FixtureCase{"cycle_input_zero.gate", zeroReport({}), 0},
                    FixtureCase{"cycle_waiting.gate", zeroReport({"Input 1"}), 0},
                    // Input node 0 is listed twice and propagates twice.
                    FixtureCase{"input_zero_twice.gate",
                                report(2, {"Input 1", "Gate  2"}, 2, {"Input 1", "Gate  2"}), 0}),
    caseName);

TEST(RobustnessOperand, DirectoryIsAWrongFilename) {
  const std::string directory = dataPath("robustness");
  const RunResult run = runPathspan({directory});
  EXPECT_EQ(run.out, "\aWrong Filename " + directory + ".\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
}

TEST(RobustnessOperand, UnreadableFileIsAWrongFilename) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file; runs as a user other than root";
  const std::string path = temporaryFile("IN 1\nOUT 1\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  const RunResult run = runPathspan({path});
  EXPECT_EQ(run.out, "\aWrong Filename " + path + ".\n");
  EXPECT_EQ(run.status, 1);
  std::remove(path.c_str());
}

TEST(RobustnessOperand, DevNullReadsAsEmpty) {
  const RunResult run = runPathspan({"/dev/null"});
  EXPECT_EQ(run.out, "No output node!!\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
}

// A named pipe is read like the file whose bytes come through it.
TEST(RobustnessOperand, PipeReadsLikeTheFile) {
  const std::string bytes = readFile(dataPath("../../examples/worked.gate"));
  ASSERT_FALSE(bytes.empty());
  const std::string fifo = temporaryFile("", ".fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    // Blocks until pathspan opens the pipe for reading.
    if (std::FILE* out = std::fopen(fifo.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
  });
  const RunResult run = runPathspan({fifo});
  writer.join();
  std::remove(fifo.c_str());
  EXPECT_EQ(run.out, kWorkedReport);
  EXPECT_EQ(run.status, 0);
}

// Runs pathspan on `file` with stdout opened on `device` (closed when null);
// returns the status and what went to stderr.
std::pair<int, std::string> runWithStdoutOn(const std::string& file, const char* device) {
  RunOptions options;
  options.out = device == nullptr ? RunOptions::Stdout::Closed : RunOptions::Stdout::Path;
  if (device != nullptr) options.stdoutPath = device;
  const RunResult run = runPathspan({file}, options);
  return {run.status, run.err};
}

// A report that could not be delivered is no success, whether it fits the
// output buffer (the failure shows at the final flush) or not.
TEST(RobustnessOutput, FullDeviceGivesStatusOne) {
  std::string chain = "IN 1\n";
  for (int i = 2; i <= 20001; ++i)
    chain += std::to_string(i) + " INV " + std::to_string(i - 1) + "\n";
  chain += "OUT 20001\n";
  const std::string longReport = temporaryFile(chain);
  for (const std::string& file : {dataPath("../../examples/worked.gate"), longReport}) {
    const auto [status, err] = runWithStdoutOn(file, "/dev/full");
    EXPECT_EQ(status, 1) << file;
    EXPECT_EQ(err, "") << file;
  }
  // The same files report success where the output can be written.
  for (const std::string& file : {dataPath("../../examples/worked.gate"), longReport}) {
    EXPECT_EQ(runWithStdoutOn(file, "/dev/null").first, 0) << file;
  }
  std::remove(longReport.c_str());
}

// With stdout closed the gate file takes its descriptor, open for reading only.
TEST(RobustnessOutput, ClosedStdoutGivesStatusOne) {
  const auto [status, err] = runWithStdoutOn(dataPath("../../examples/worked.gate"), nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "");
}

#if defined(__SANITIZE_ADDRESS__)
#define PATHSPAN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PATHSPAN_ASAN 1
#endif
#endif

// The process's address space in bytes, from /proc.
long long addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// With the address space cut off at every point of the pass's growth, the
// analysis either finishes or reports failure, and never crashes. Each shape
// needs more memory than the free heap that reading leaves, so that a request
// is refused: at the start (many input nodes), during a wave (wide fan-out),
// or where waiting nodes pile up and the labelled waves take over.
class RobustnessMemory : public testing::TestWithParam<const char*> {};

constexpr int kShapeNodes = 1'100'000;

// Written line by line to a temporary file: a text built in memory would
// leave its old buffers behind as free heap.
std::FILE* circuitOfShape(const std::string& shape) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  if (shape == "inputs") {
    for (int i = 1; i <= kShapeNodes; ++i) std::fprintf(file, "IN %d\n", i);
    std::fprintf(file, "%d AND 1 %d\nOUT %d\n", kShapeNodes + 1, kShapeNodes, kShapeNodes + 1);
  } else if (shape == "fanout") {
    std::fputs("IN 1\n", file);
    for (int i = 2; i <= kShapeNodes; ++i) std::fprintf(file, "%d AND 1\n", i);
    std::fprintf(file, "OUT %d\n", kShapeNodes);
  } else {  // a chain of 1000 gates, and 300000 gates that wait for its end
    std::fputs("IN 1\n", file);
    for (int i = 2; i <= 1000; ++i) std::fprintf(file, "%d INV %d\n", i, i - 1);
    for (int i = 1001; i <= 301000; ++i) std::fprintf(file, "%d AND 1 1000\n", i);
    std::fputs("OUT 301000\n", file);
  }
  std::rewind(file);
  return file;
}

TEST_P(RobustnessMemory, AnalysisEndsCleanlyWhereverMemoryRunsOut) {
#ifdef PATHSPAN_ASAN
  GTEST_SKIP() << "an address-space limit cannot work beside ASan's shadow memory; runs in a "
                  "build without PATHSPAN_SANITIZE";
#endif
  std::FILE* file = circuitOfShape(GetParam());
  ASSERT_NE(file, nullptr);
  AVLTree index;
  GateLink* inputList = nullptr;
  ASSERT_TRUE(loadGateFile(file, inputList, index));
  std::fclose(file);
  Gate* output = index.find(0);
  ASSERT_NE(output, nullptr);
  // Free heap left by earlier tests in this process would serve the pass
  // without new address space; ctest runs every test in a process of its own.
  if (mallinfo2().fordblks > (8 << 20)) {
    releaseList(inputList);
    GTEST_SKIP() << "free heap from earlier tests; runs in a process of its own, as ctest "
                    "starts it";
  }

  int finished = 0;
  int refused = 0;
  for (long long extra = 0; extra <= (40 << 20); extra += 1 << 20) {
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {  // the child works on its own copy of the circuit
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(3);
      const long long limit = addressSpaceInUse() + extra;
      const rlimit cap{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
      const bool ok = analyzeDelays(inputList, output);
      std::fflush(stdout);
      _exit(ok ? 0 : 1);
    }
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw)) << "signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0) << " with "
                                << extra << " bytes to spare";
    ASSERT_LE(WEXITSTATUS(raw), 1) << "with " << extra << " bytes to spare";
    (WEXITSTATUS(raw) == 0 ? finished : refused) += 1;
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(finished, 0);
  releaseList(inputList);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RobustnessMemory, testing::Values("inputs", "fanout", "waiting"));

}  // namespace
