// bench2gate end to end: golden conversions, every error, wide gates that
// keep their function, round trips through pathspan, and the ISCAS-85
// circuits timed from their .bench sources.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

// Runs the bench2gate executable and compares its output text, error text and exit status with
// exact expectations. Small parsers over the written gate file (its lines, its name-to-number map,
// a logic evaluator) let later tests check meaning where numbering or gate splitting makes byte
// comparison unsuitable. Conversions also go through pathspan, whose report shows that the result
// is readable and, for round trips and ISCAS-85 circuits, that the delays agree with a reference.
// Inputs come from fixtures, generated text or the shared benchmark folder, and generated text
// passes through temporary files that the tests remove.
RunResult runBench2gate(const std::vector<std::string>& args) {
  return runProgram(BENCH2GATE_EXE, args);
}

// Splits at line feeds and drops them. A final line feed adds no empty last entry, while a
// carriage return would stay inside its line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line of a written gate file, its line feed included, under 200 characters.
void expectShortLines(const std::string& gateFile) {
  for (const std::string& line : linesOf(gateFile)) {
    // getline removed the line feed, so one is added back: the longest line that passes has 198
    // characters, 199 with its line feed.
    EXPECT_LT(line.size() + 1, 200u) << line.substr(0, 40) << "...";
  }
}

// The "! names:" comment lines, as name -> number.
std::map<std::string, std::int64_t> nameMap(const std::string& gateFile) {
  // Entries from several "! names:" lines merge into one map, so a list broken over many lines
  // reads like a single one. The result is empty when the file has no such line.
  std::map<std::string, std::int64_t> names;
  for (const std::string& line : linesOf(gateFile)) {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    if (line.rfind("! names:", 0) != 0) continue;
    std::istringstream items(line.substr(8));
    for (std::string item; items >> item;) {
      // Splits at the last '=', so a name may hold one itself: "a=b=3" gives the name "a=b" and
      // the number 3.
      const std::size_t equals = item.rfind('=');
      names[item.substr(0, equals)] = std::stoll(item.substr(equals + 1));
    }
  }
  return names;
}

struct Conversion {
  const char* bench;
  const char* gate;  // golden output
};

// names: numeric names keep their number unless it is 0, written with a
// leading zero, too large or taken; others get the smallest free numbers.
// gates: every gate type in several cases. dff: s27 with its three
// flip-flops cut. unordered: uses before definitions, written in dependency order.
const Conversion kConversions[] = {
    {"names.bench", "names.gate"},
    {"gates.bench", "gates.gate"},
    {"dff.bench", "dff.gate"},
    {"unordered.bench", "unordered.gate"},
};

TEST(Bench2gate, ConvertsToGoldenGateFiles) {
  for (const Conversion& row : kConversions) {
    SCOPED_TRACE(row.bench);
    const std::string golden = readFile(dataPath(std::string("bench/") + row.gate));
    // An empty golden text would match a run that printed nothing, so the row stops here if the
    // fixture cannot be read.
    ASSERT_FALSE(golden.empty());
    const RunResult toStdout = runBench2gate({dataPath(std::string("bench/") + row.bench)});
    EXPECT_EQ(toStdout.out, golden);
    EXPECT_EQ(toStdout.err, "");
    EXPECT_EQ(toStdout.status, 0);

    // The target starts with other text, so equality with the golden file shows that the old
    // contents were replaced and not kept or appended to.
    const std::string target = temporaryFile("stale contents\n");
    const RunResult toFile = runBench2gate({dataPath(std::string("bench/") + row.bench), target});
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(readFile(target), golden);
    std::remove(target.c_str());

    // pathspan reads every conversion and reports.
    const RunResult timed = runPathspan({dataPath(std::string("bench/") + row.gate)});
    EXPECT_EQ(timed.status, 0);
    // The report opens with a line feed, and finding the text at position 0 means nothing is
    // printed ahead of it.
    EXPECT_EQ(timed.out.rfind("\nLongest delay = ", 0), 0u) << timed.out;
  }
}

// Since "FILE:" comes first, each message starts with the line number at which the error is
// reported.
struct ErrorCase {
  const char* bench;
  const char* message;  // after "FILE:"
};

const ErrorCase kErrors[] = {
    {"undefined.bench", "3: undefined signal 'b'"},
    {"undefined_output.bench", "2: undefined signal 'z'"},
    {"defined_twice.bench", "5: signal 'y' defined twice (first on line 3)"},
    {"input_defined.bench", "3: signal 'y' defined twice (first on line 2)"},
    {"loop.bench", "3: combinational loop: y -> x -> z -> y"},
    {"unknown_type.bench", "3: unknown gate type 'MUX'"},
    {"missing_paren.bench", "3: expected ',' or ')' after 'a', found end of line"},
    {"empty_operand.bench", "3: expected a signal name, found ','"},
    {"trailing.bench", "3: unexpected 'extra' after the statement"},
    {"double_equals.bench", "3: expected a gate type after '=', found '='"},
    {"unknown_statement.bench", "2: unknown statement 'WIRE' (expected INPUT or OUTPUT)"},
    {"not_two_inputs.bench", "3: NOT takes exactly one input, 'y' has 2"},
    {"dff_two_inputs.bench", "3: DFF takes exactly one input, 'q' has 2"},
    {"no_inputs.bench", "3: gate 'y' has no inputs"},
    {"control_char.bench", "3: unexpected control character (code 26)"},
};

TEST(Bench2gate, ReportsEachErrorWithFileAndLine) {
  for (const ErrorCase& row : kErrors) {
    SCOPED_TRACE(row.bench);
    const std::string input = dataPath(std::string("bench/") + row.bench);
    const std::string target = "/tmp/pathspan-test-never-written.gate";
    // Clears a leftover from an earlier run, so that the last check in this loop speaks about this
    // run alone.
    std::remove(target.c_str());
    const RunResult run = runBench2gate({input, target});
    // Comparing the whole error text also proves that one message is printed and that no follow-on
    // errors come after it.
    EXPECT_EQ(run.err, input + ":" + row.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(target), "") << "an output file was written";
  }
}

TEST(Bench2gate, ErrorsOnSmallInputs) {
  using namespace std::string_literals;
  // Inputs too small to deserve a fixture file each: {bytes, message}.
  const std::pair<std::string, std::string> cases[] = {
      {"a = AND(a)\n", "1: combinational loop: a -> a"},
      {"INPUT(a)\n(\n", "2: expected a statement, found '('"},
      {"INPUT()\n", "1: expected a signal name after INPUT(, found ')'"},
      {"y NOT(a)\n", "1: expected '=' or '(' after 'y', found 'NOT'"},
      {"INPUT(a)\ny = NOT a\n", "2: expected '(' after 'NOT', found 'a'"},
      {"INPUT(a)\ny = AND(a\x01)\n", "2: unexpected control character (code 1)"},
      {"INPUT(a)\ny = AND(a, \0)\n"s, "2: unexpected control character (code 0)"},
      {"INPUT(" + std::string(181, 'n') + ")\n", "1: signal name longer than 180 characters"},
      {"", " the netlist has no outputs"},
      {"# only a comment\r\n\r\n", " the netlist has no outputs"},
      {"INPUT(a)\ny = NOT(a)\n", " the netlist has no outputs"},
      {"INPUT(a)\nOUTPUT(y)\nOUTPUT(z)\ny = vdd\nz = gnd\n",
       "2: warning: output 'y' is constant 1; left out\nFILE:3: warning: output 'z' is constant 0; "
       "left out\nFILE: every output of the netlist is constant"},
      {"INPUT(a)\rOUTPUT(y)\ry = MUX(a)\r", "3: unknown gate type 'MUX'"},
      {"\xEF\xBB\xBFINPUT(a)\nINPUT(a)\n", "2: signal 'a' defined twice (first on line 1)"},
      {"INPUT(caf\xe9)\nINPUT(caf\xe9)\n", "2: signal 'caf\\xe9' defined twice (first on line 1)"},
  };
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(bytes);
    const std::string input = temporaryFile(bytes, ".bench");
    const RunResult run = runBench2gate({input});
    // Messages about a line start with its number, giving "FILE:2: ...". Those about the whole
    // netlist start with a space, giving "FILE: the netlist ...".
    std::string expected = input + ":" + message + "\n";
    // Later lines of a multi-line message carry the word FILE where the path belongs, because the
    // temporary name is known only at run time. The search restarts from the beginning after each
    // replacement, so the path must not contain FILE itself or the loop would not end.
    for (std::size_t at; (at = expected.find("FILE")) != std::string::npos;) {
      expected.replace(at, 4, input);
    }
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
    std::remove(input.c_str());
  }
}

TEST(Bench2gate, AcceptsCommentsCarriageReturnsAndByteOrderMarks) {
  const std::string input = temporaryFile(
      "# header\r\n  INPUT( x )  # trailing note\r\n\r\nOUTPUT(y)\r\ny=NOT(x)#no space\r\n",
      ".bench");
  const RunResult run = runBench2gate({input});
  // The header comment of a gate file names its source without the directory, so the expected text
  // is built from the part after the last slash.
  const std::string name = input.substr(input.rfind('/') + 1);
  EXPECT_EQ(run.out, "! bench2gate from " + name +
                         ": 1 input, 1 gate, 1 output\n! names: x=1 y=2\nIN 1\n2 INV 1\nOUT 2\n");
  EXPECT_EQ(run.status, 0);
  std::remove(input.c_str());

  // Old Mac line ends and a byte-order mark read as a file without them.
  const std::string mac =
      temporaryFile("\xEF\xBB\xBF# header\r  INPUT( x )\r\rOUTPUT(y)\ry=NOT(x)\r", ".bench");
  const RunResult macRun = runBench2gate({mac});
  EXPECT_EQ(macRun.out,
            "! bench2gate from " + mac.substr(mac.rfind('/') + 1) +
                ": 1 input, 1 gate, 1 output\n! names: x=1 y=2\nIN 1\n2 INV 1\nOUT 2\n");
  EXPECT_EQ(macRun.status, 0);
  std::remove(mac.c_str());
}

TEST(Bench2gate, CommandLine) {
  const std::string usage = "Usage: bench2gate IN.bench [OUT.gate]\n";
  expectHelpAndVersion(runBench2gate, "bench2gate", usage);

  // One or two operands are valid, so the wrong counts tried are those just outside: none and
  // three.
  const std::vector<std::vector<std::string>> wrong = {{}, {"a", "b", "c"}};
  for (const auto& args : wrong) {
    const RunResult run = runBench2gate(args);
    EXPECT_EQ(run.err, usage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
  }
  const RunResult option = runBench2gate({"-x", "in.bench"});
  EXPECT_EQ(option.err, "bench2gate: unknown option '-x'\n" + usage);
  EXPECT_EQ(option.status, 1);

  const RunResult missing = runBench2gate({"/nonexistent/in.bench"});
  EXPECT_EQ(missing.err,
            "bench2gate: cannot open '/nonexistent/in.bench': No such file or directory\n");
  EXPECT_EQ(missing.status, 1);

  // A directory can be opened but not read, so this reaches the read error and its different
  // wording, not the open error above.
  const RunResult directory = runBench2gate({"/tmp"});
  EXPECT_EQ(directory.err, "bench2gate: cannot read '/tmp': Is a directory\n");
  EXPECT_EQ(directory.status, 1);

  // The input is a valid fixture, which leaves the output path as the one thing that can fail.
  const RunResult unwritable =
      runBench2gate({dataPath("bench/gates.bench"), "/nonexistent/out.gate"});
  EXPECT_EQ(unwritable.err,
            "bench2gate: cannot open '/nonexistent/out.gate': No such file or directory\n");
  EXPECT_EQ(unwritable.status, 1);

  // After "--" a name that starts with a dash is an operand.
  const RunResult dashed = runBench2gate({"--", "-in.bench"});
  EXPECT_EQ(dashed.err, "bench2gate: cannot open '-in.bench': No such file or directory\n");
}

// ---------------------------------------------------------------------------
// Logic values of a gate file, to check that split gates keep their function.

std::map<std::int64_t, bool> evaluate(const std::string& gateFile,
                                      const std::map<std::int64_t, bool>& inputs) {
  std::map<std::int64_t, bool> value = inputs;
  for (const std::string& line : linesOf(gateFile)) {
    std::istringstream items(line);
    std::string first;
    if (!(items >> first) || first[0] == '!' || first == "IN" || first == "OUT") continue;
    std::string type;
    items >> type;
    std::vector<bool> in;
    for (std::int64_t source; items >> source;) in.push_back(value.at(source));
    // Starting from the first source covers INV and one-input gates. AND and OR then fold that
    // source in a second time, which changes nothing.
    bool result = in.front();
    if (type == "AND" || type == "NAND") {
      for (bool v : in) result = result && v;
    } else if (type == "OR" || type == "NOR") {
      for (bool v : in) result = result || v;
    } else if (type == "XOR" || type == "XNOR") {
      // XOR must start from false because the loop visits the first source too. For sources 1 and
      // 0 it goes false, true, true; starting from the first source would count it twice and give
      // false.
      result = false;
      for (bool v : in) result = result != v;
    }
    // The inverting types share the fold of their plain counterparts and are negated once at the
    // end, not at every step.
    if (type == "INV" || type == "NAND" || type == "NOR" || type == "XNOR") result = !result;
    value[std::stoll(first)] = result;
  }
  return value;
}

// --keep-cells writes each LUT as netlist2gate does with the same option: one
// node, its logic in `! functions:`; only the tool's name differs.
TEST(Bench2gate, KeepCellsMakesEachLutOneNode) {
  for (const char* name : {"blif/luts.bench", "blif/wide_luts.bench"}) {
    SCOPED_TRACE(name);
    const RunResult kept = runBench2gate({"--keep-cells", dataPath(name)});
    const RunResult netlist = runProgram(NETLIST2GATE_EXE, {"--keep-cells", dataPath(name)});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.err, netlist.err);
    EXPECT_NE(kept.out.find("\n! functions: "), std::string::npos);
    // sizeof counts the closing zero byte, hence the minus 1: the prefix is 12 characters here and
    // 14 for netlist2gate. What follows the two prefixes must be identical.
    EXPECT_EQ(kept.out.substr(0, sizeof("! bench2gate") - 1), "! bench2gate");
    EXPECT_EQ(kept.out.substr(sizeof("! bench2gate") - 1),
              netlist.out.substr(sizeof("! netlist2gate") - 1));
  }
  // The counterpart without the option: the same wide LUTs are written as ordinary gates, with no
  // function entries.
  EXPECT_EQ(runBench2gate({dataPath("blif/wide_luts.bench")}).out.find("\n! functions: "),
            std::string::npos);
}

TEST(Bench2gate, WideGatesKeepTheirFunction) {
  // 400 inputs are far more than a 200-character line holds.
  const int width = 400;
  const char* types[] = {"AND", "NAND", "OR", "NOR", "XOR", "XNOR"};
  std::string bench;
  for (int i = 0; i < width; ++i) bench += "INPUT(in" + std::to_string(i) + ")\n";
  for (const char* type : types) {
    // Builds one output and one gate per type, for example "OUTPUT(wAND)" followed by "wAND =
    // AND(in0, in1, ...". The w prefix keeps signal names apart from type names.
    bench += "OUTPUT(w" + std::string(type) + ")\nw" + type + " = " + type + "(";
    for (int i = 0; i < width; ++i) bench += (i ? ", in" : "in") + std::to_string(i);
    bench += ")\n";
  }
  const std::string input = temporaryFile(bench, ".bench");
  const RunResult run = runBench2gate({input});
  // Removed before the assertion, which leaves the test on failure and would otherwise leave the
  // file behind.
  std::remove(input.c_str());
  ASSERT_EQ(run.status, 0) << run.err;
  expectShortLines(run.out);
  const auto names = nameMap(run.out);

  // A fixed seed, used through plain remainders instead of library distributions, gives the same
  // input patterns on every run and platform.
  std::mt19937 rng(20240601);
  for (int round = 0; round < 64; ++round) {
    std::map<std::int64_t, bool> inputs;
    // Mostly ones in some rounds, so that AND and NOR see both values.
    const int density = round % 4 == 0 ? 1000 : 2;
    int ones = 0;
    for (int i = 0; i < width; ++i) {
      const bool bit = density == 1000 ? (rng() % 1000 != 0) : (rng() % 2 != 0);
      inputs[names.at("in" + std::to_string(i))] = bit;
      ones += bit;
    }
    const auto value = evaluate(run.out, inputs);
    // The expected values need just the count of ones: AND is 1 when all 400 are set, OR when at
    // least one is, XOR when the count is odd. Three ones, for instance, give XOR 1 and XNOR 0.
    const bool all = ones == width;
    const bool any = ones > 0;
    const bool odd = ones % 2 == 1;
    // Outputs are looked up by name because the converter chooses the numbers of signals with
    // non-numeric names.
    EXPECT_EQ(value.at(names.at("wAND")), all);
    EXPECT_EQ(value.at(names.at("wNAND")), !all);
    EXPECT_EQ(value.at(names.at("wOR")), any);
    EXPECT_EQ(value.at(names.at("wNOR")), !any);
    EXPECT_EQ(value.at(names.at("wXOR")), odd);
    EXPECT_EQ(value.at(names.at("wXNOR")), !odd);
  }

  // Long IN and OUT lists are split too, and pathspan reads the result.
  const std::string gate = temporaryFile(run.out);
  const RunResult timed = runPathspan({gate});
  std::remove(gate.c_str());
  EXPECT_EQ(timed.status, 0);
  EXPECT_EQ(timed.out.rfind("\nLongest delay = ", 0), 0u);
}

// ---------------------------------------------------------------------------
// Round trips: a gate file written as .bench and converted back.

// Numeric names, so that every node keeps its number; OUT must come last and
// name each node once for the fan-out lists to come back in the same order.
std::string benchOf(const std::string& gateFile, bool reversed = false) {
  std::vector<std::string> statements;
  for (const std::string& line : linesOf(gateFile)) {
    std::istringstream items(line);
    std::string first;
    // Comments are dropped, so names or functions kept in them do not survive; what returns is the
    // bare structure under its node numbers.
    if (!(items >> first) || first[0] == '!' || first == "END") continue;
    if (first == "IN" || first == "OUT") {
      for (std::string n; items >> n;) {
        statements.push_back((first == "IN" ? "INPUT(" : "OUTPUT(") + n + ")");
      }
      continue;
    }
    std::string type;
    items >> type;
    std::vector<std::string> in;
    for (std::string n; items >> n;) in.push_back(n);
    if (type == "INV") type = "NOT";
    // A gate file writes a buffer as an AND with one source, and .bench has its own word for it.
    // Wider ANDs keep their type.
    if (type == "AND" && in.size() == 1) type = "BUFF";
    // Turns a line such as "5 AND 1 2" into "5 = AND(1, 2)".
    std::string statement = first + " = " + type + "(";
    for (std::size_t i = 0; i < in.size(); ++i) statement += (i ? ", " : "") + in[i];
    statements.push_back(statement + ")");
  }
  std::string bench;
  // Reversing the statements puts outputs first and inputs last, so gates are used before they are
  // defined and the converter has to find a dependency order itself.
  if (reversed) {
    for (auto it = statements.rbegin(); it != statements.rend(); ++it) bench += *it + "\n";
  } else {
    for (const std::string& statement : statements) bench += statement + "\n";
  }
  return bench;
}

// A random layered circuit with gates of every type and every fan-in from 1 to 5.
std::string randomGateFile(unsigned rngState) {
  // Inputs are 1 to 12, gates 100 to 259, and the last twenty gates are the outputs, each named
  // once as benchOf needs. The same state always gives the same circuit.
  std::mt19937 rng(rngState);
  const char* types[] = {"INV", "AND", "OR", "NAND", "NOR", "XOR", "XNOR"};
  std::string file = "IN";
  const int inputs = 12;
  for (int i = 1; i <= inputs; ++i) file += " " + std::to_string(i);
  file += "\n";
  std::vector<int> nodes;
  for (int i = 1; i <= inputs; ++i) nodes.push_back(i);
  for (int id = 100; id < 260; ++id) {
    const char* type = types[rng() % 7];
    // INV takes one source; the other types take 1 plus a remainder of 0 to 4. Sources are drawn
    // independently, so a gate may name the same one twice.
    const int fanin = std::string(type) == "INV" ? 1 : 1 + static_cast<int>(rng() % 5);
    file += std::to_string(id) + " " + type;
    for (int k = 0; k < fanin; ++k) {
      // Favour recent nodes, so that paths get long.
      const std::size_t back = 1 + rng() % std::min<std::size_t>(nodes.size(), 24);
      file.append(" ").append(std::to_string(nodes[nodes.size() - back]));
    }
    file += "\n";
    // Added after its own sources are drawn, so a gate can never feed itself and the circuit has
    // no loops.
    nodes.push_back(id);
  }
  file += "OUT";
  for (int id = 240; id < 260; ++id) file.append(" ").append(std::to_string(id));
  return file + "\n";
}

// Keeps the lines that state a delay and drops the rest of the report, for comparisons in which
// the paths may legitimately differ.
std::vector<std::string> delayLines(const std::string& report) {
  std::vector<std::string> lines;
  for (const std::string& line : linesOf(report)) {
    if (line.find(" delay = ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(Bench2gate, RoundTripGivesTheSameReport) {
  std::vector<std::pair<std::string, std::string>> circuits;
  for (const char* example : {"worked.gate", "waiting.gate", "adder8.gate"}) {
    circuits.emplace_back(example, readFile(examplePath(example)));
  }
  for (unsigned state : {1u, 2u, 3u}) {
    circuits.emplace_back("random " + std::to_string(state), randomGateFile(state));
  }
  for (const auto& [name, gateFile] : circuits) {
    SCOPED_TRACE(name);
    // Catches an example file that could not be read, before an empty circuit is compared with
    // itself.
    ASSERT_FALSE(gateFile.empty());
    const std::string original = temporaryFile(gateFile);
    const RunResult expected = runPathspan({original});
    ASSERT_EQ(expected.status, 0);

    for (bool reversed : {false, true}) {
      const std::string bench = temporaryFile(benchOf(gateFile, reversed), ".bench");
      const std::string converted = temporaryFile("");
      const RunResult conversion = runBench2gate({bench, converted});
      ASSERT_EQ(conversion.status, 0) << conversion.err;
      // With no entry in the name map, node numbers match the original, which the comparison of
      // whole reports below depends on.
      EXPECT_EQ(nameMap(readFile(converted)).size(), 0u) << "every numeric name keeps its number";
      const RunResult timed = runPathspan({converted});
      EXPECT_EQ(timed.status, 0);
      if (reversed) {
        // Another dependency order may break equal-delay ties another way.
        EXPECT_EQ(delayLines(timed.out), delayLines(expected.out));
      } else {
        EXPECT_EQ(timed.out, expected.out);
      }
      std::remove(bench.c_str());
      std::remove(converted.c_str());
    }
    std::remove(original.c_str());
  }
}

// ---------------------------------------------------------------------------
// The ISCAS-85 circuits: converted from .bench, timed like the converted
// gate files of the shared benchmark folder.

// Path lines as signal numbers: a source name G<n> or G<n>gat stands for n;
// other names (c499's) were numbered alike in both files.
std::vector<std::string> pathSignals(const std::string& report,
                                     const std::map<std::string, std::int64_t>& names) {
  // Inverts the map, since a report line gives a number and the source name is wanted. For a
  // reference file the map is empty and numbers pass through unchanged.
  std::map<std::int64_t, std::string> byNumber;
  for (const auto& [name, number] : names) byNumber[number] = name;
  static const std::regex sourceNumber("G([0-9]+)(gat)?");
  static const std::regex pathLine(" +(Input|Gate) +(-?[0-9]+)");
  std::vector<std::string> signals;
  for (const std::string& line : linesOf(report)) {
    std::smatch match;
    // The bar marks where each path starts, so a node that moved from one path to the other cannot
    // go unnoticed in the flat list.
    if (line.find(" delay = ") != std::string::npos) signals.push_back("|");
    if (!std::regex_match(line, match, pathLine)) continue;
    std::string signal = match[2];
    auto named = byNumber.find(std::stoll(signal));
    std::smatch number;
    // The whole name must fit the pattern. If node 5 is named G17gat, a path line for gate 5
    // yields "17"; a name of another form leaves the printed number as it is.
    if (named != byNumber.end() && std::regex_match(named->second, number, sourceNumber)) {
      signal = number[1];
    }
    signals.push_back(signal);
  }
  return signals;
}

TEST(Bench2gateShared, Iscas85DelaysMatchTheConvertedCircuits) {
  if (sharedCircuitPath("").empty())
    GTEST_SKIP() << "needs the benchmark circuits in ../shared/circuits beside the checkout";
  const char* circuits[] = {"c17",   "c432",  "c499",  "c880",  "c1355", "c1908",
                            "c2670", "c3540", "c5315", "c6288", "c7552"};
  for (const char* circuit : circuits) {
    SCOPED_TRACE(circuit);
    const std::string bench = sharedCircuitPath(std::string("iscas85-bench/") + circuit + ".bench");
    const std::string reference = sharedCircuitPath(std::string("iscas85/") + circuit + ".gate");
    // Skipping returns from the test, so the first circuit that lacks either file also ends the
    // run for those after it.
    if (readFile(bench).empty() || readFile(reference).empty())
      GTEST_SKIP() << "needs " << circuit << ".bench and " << circuit
                   << ".gate under ../shared/circuits beside the checkout";
    const RunResult conversion = runBench2gate({bench});
    ASSERT_EQ(conversion.status, 0) << conversion.err;
    expectShortLines(conversion.out);

    const std::string converted = temporaryFile(conversion.out);
    const RunResult timed = runPathspan({converted});
    // Both the report and the name map are already in memory, so the file can go before any
    // assertion ends the test.
    std::remove(converted.c_str());
    const RunResult expected = runPathspan({reference});
    ASSERT_EQ(timed.status, 0);
    EXPECT_EQ(delayLines(timed.out), delayLines(expected.out));
    // Gates come out in source order, so equal-delay ties break alike and
    // the paths run through the same signals, under other numbers.
    EXPECT_EQ(pathSignals(timed.out, nameMap(conversion.out)), pathSignals(expected.out, {}));
  }
}

}  // namespace
