// End-to-end runs of the built pathspan: whole stdout, empty stderr and the
// exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Runs the built program once per case and compares its output and exit status with literal
// expectations. Two tables feed the parameterised tests: one pairs fixture files with whole
// reports, the other pairs raw file contents with reader messages. Inputs that are not fixtures
// are written to a temporary file, passed by path and unlinked after the run. The remaining tests
// cover operands, a very long chain and a shared benchmark circuit.
class CliFixtures : public testing::TestWithParam<FixtureCase> {};

TEST_P(CliFixtures, PrintsExactly) {
  expectFixture("cli", GetParam());
}

// Each report gives the longest delay with its path, then the shortest delay with its path. A pass
// that stops early on a cycle still exits with 0; a circuit without an output node exits with 1.
// Names are relative to the cli data folder, so the examples climb out of it first.
const FixtureCase kReports[] = {
    {"../../../examples/worked.gate",
     report(7, {"Input 2", "Gate  5", "Gate  6"}, 4, {"Input 2", "Gate  5"}), 0},
    {"../../../examples/waiting.gate",
     report(8, {"Input 1", "Gate  3", "Gate  4", "Gate  5"}, 3, {"Input 1", "Gate  5"}), 0},
    {"inverter.gate", report(2, {"Input 1", "Gate  2"}, 2, {"Input 1", "Gate  2"}), 0},
    {"input_on_out.gate", report(0, {"Input 1"}, 0, {"Input 1"}), 0},
    {"idle_inputs.gate", report(2, {"Input 1", "Gate  4"}, 2, {"Input 1", "Gate  4"}), 0},
    {"tie.gate", report(3, {"Input 1", "Gate  3"}, 3, {"Input 1", "Gate  3"}), 0},
    {"two_outputs.gate",
     report(10, {"Input 1", "Gate  4", "Gate  5", "Gate  7"}, 4, {"Input 2", "Gate  5"}), 0},
    {"input_zero.gate", report(0, {}, 0, {}), 0},
    {"input_zero_out.gate", report(2, {"Input 1", "Gate  2"}, 2, {"Input 1", "Gate  2"}), 0},
    {"gate_zero.gate", report(3, {"Input 1", "Gate  3"}, 0, {"Input 1"}), 0},
    // Cycles through number 0: the pass stops at the first wave with nothing ready.
    {"out_zero.gate", report(0, {"Input 5"}, 0, {"Input 5"}), 0},
    {"cycle_through_gate.gate", report(0, {"Input 1"}, 0, {"Input 1"}), 0},
    {"cycle_late.gate", report(2, {"Input 1", "Gate  2"}, 2, {"Input 1", "Gate  2"}), 0},
    {"comments_only.gate", "No output node!!\n", 1},
    {"inputs_only.gate", "No output node!!\n", 1},
};
INSTANTIATE_TEST_SUITE_P(Reports, CliFixtures, testing::ValuesIn(kReports));

// Every reader message, seen through the program with its closing line.
struct ReadErrorCase {
  std::string bytes;
  // Holds only the specific message; the test appends the closing line common to every row.
  const char* message;
};

class CliReadErrors : public testing::TestWithParam<ReadErrorCase> {};

TEST_P(CliReadErrors, EndWithTheClosingLine) {
  const ReadErrorCase& c = GetParam();
  const std::string path = temporaryFile(c.bytes);
  expectRun(runPathspan({path}), std::string(c.message) + "Error on reading file !!\n", 1);
  // The program opens the file by name, so it has to stay until the run is over.
  unlink(path.c_str());
}

// Keywords and gate types are case-sensitive, and a node must be declared before the line that
// uses it: `4 AND 1 2` fails on 1 although the next line declares it. Likewise `OUT 0 5` fails
// because nothing has created node 0 yet.
const ReadErrorCase kReadErrors[] = {
    {"in 1\n", "Unknown keyword `in` !!\n"},
    {"IN 1 ! inputs\n", "Wrong Format on Input Node !!\n"},
    {"IN 1\nOUT 1 x\n", "Wrong Format on Output Node !!\n"},
    {"IN 5\nOUT 0 5\n", "Gate 0 not declared !!\n"},
    {"IN 1\n7\n", "No gate type information !! (7)\n"},
    {"IN 1 2\n7 and 1 2\n", "Unknown gate type `and` !!\n"},
    {"IN 1 2\n7 AND 1 2x y\n", "Wrong Format on Gate Inputs !!\n"},
    {"4 AND 1 2\nIN 1 2\n", "Gate 1 not declared !!\n"},
    {"IN 1\n7 AND\r\n", "Define a gate without input !! (7)\n"},
    {"IN 1 2\n7 INV 1 2\n", "Inverter has only one input !! (7)\n"},
    {"IN 1\n5 INV 1\n5 INV 1\n", "Duplicate Gate declaration !! (5)\n"},
    // After an accepted gate and output edges, so that teardown meets real cells.
    {"IN 1 2\n3 AND 1 2\nOUT 3\n4 OR 3 1 2 9\n", "Gate 9 not declared !!\n"},
    {"IN 1\n\v \n% %s %n\n", "Unknown keyword `%` !!\n"},
};
INSTANTIATE_TEST_SUITE_P(Messages, CliReadErrors, testing::ValuesIn(kReadErrors));

TEST(CliCommandLine, WrongNumberOfOperandsPrintsUsage) {
  const std::string usage = "\aUsage: pathspan Gate_file\n";
  expectRun(runPathspan({}), usage, 1);
  // Both fixtures exist, so only the operand count can cause the usage text.
  expectRun(runPathspan({dataPath("cli/inverter.gate"), dataPath("cli/tie.gate")}), usage, 1);
}

TEST(CliCommandLine, UnopenableNamesAreEchoedLiterally) {
  expectRun(runPathspan({"no/such/file.gate"}), "\aWrong Filename no/such/file.gate.\n", 1);
  // Used as a printf format, this name would consume arguments that were never passed, and `%n`
  // would write to memory.
  expectRun(runPathspan({"%s%n%d.gate"}), "\aWrong Filename %s%n%d.gate.\n", 1);
  expectRun(runPathspan({""}), "\aWrong Filename .\n", 1);
}

TEST(CliCommandLine, DirectoryIsNoGateFile) {
  // On Linux, fopen can open a directory for reading and only the reads fail, yet the expected
  // message is the one for a name that cannot be opened.
  expectRun(runPathspan({TEST_DATA_DIR}), std::string("\aWrong Filename ") + TEST_DATA_DIR + ".\n",
            1);
}

// A chain of gates far deeper than any stack: read, analysed and printed.
TEST(CliLargeInputs, LongChainPrintsWholePath) {
  constexpr int kGates = 200000;
  std::string text = "IN 1\n";
  for (int gate = 2; gate <= kGates + 1; ++gate) {
    text += std::to_string(gate) + " INV " + std::to_string(gate - 1) + "\n";
  }
  text += "OUT " + std::to_string(kGates + 1) + "\n";
  const std::string path = temporaryFile(text);

  std::vector<std::string> pathLines = {"Input 1"};
  for (int gate = 2; gate <= kGates + 1; ++gate)
    pathLines.push_back(report_text::pathLine(false, gate));
  // Every inverter has one input and one fan-out edge, the last one's going to OUT, so each adds 1
  // + 1 = 2 and the total is 400000. With a single route, the longest and shortest paths are the
  // same.
  expectRun(runPathspan({path}), report(2 * kGates, pathLines, 2 * kGates, pathLines), 0);
  unlink(path.c_str());
}

// A real circuit, checked by hand: ties between the two outputs keep the first.
TEST(CliSharedCircuits, C17) {
  const std::string c17 = sharedCircuitPath("iscas85/c17.gate");
  if (c17.empty())
    GTEST_SKIP() << "needs the benchmark circuits in ../shared/circuits beside the checkout";
  // A gate's delay is its inputs plus its fan-out edges. Gates 11 and 16 each drive two gates and
  // 23 only the output, giving 4 + 4 + 3 = 11; through 19 and 23 it is 3 + 3 = 6.
  const RunResult run = runPathspan({c17});
  // Gates 22 and 23 both deliver 11 and 6 to the output node; 23 comes first.
  expectRun(run,
            report(11, {"Input 3", "Gate  11", "Gate  16", "Gate  23"}, 6,
                   {"Input 7", "Gate  19", "Gate  23"}),
            0);
}

}  // namespace
