// The timing of cell netlists with their Liberty tables: table lookups,
// the reader's faults, hand-worked delays and checks on a tiny library, and
// every endpoint against OpenSTA (`sta`) where it is installed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "tool_support.h"
#include "tools/timing/delay_table.h"
#include "tools/timing/liberty_timing.h"
#include "tools/timing/timing_design.h"
#include "tools/timing/timing_engine.h"
#include "tools/timing/timing_sdc.h"

namespace {

using timing::DelayTable;
using timing::TableVariable;

// Builds a table with input slew on the first axis and load on the second. The values go row by
// row, one row per slew, so value (i, j) sits at i * loads.size() + j, and there must be
// slews.size() * loads.size() of them.
DelayTable table2(std::vector<float> slews, std::vector<float> loads, std::vector<float> values) {
  DelayTable table;
  table.dimensions = 2;
  table.variables = {TableVariable::InputSlew, TableVariable::Load};
  table.axes = {std::move(slews), std::move(loads)};
  table.values = std::move(values);
  return table;
}

TEST(DelayTableTest, InterpolatesAndExtrapolatesFromTheEdgeSegments) {
  // Rows by slew 1, 2, 4; columns by load 10, 20.
  const DelayTable table = table2({1, 2, 4}, {10, 20}, {1, 2, 3, 5, 7, 11});
  struct Case {
    double slew, load, expected;
  };
  // Outside the axes the nearest segment's slope is carried on, with no clamping. At slew 8, load
  // 10 that is 7 + (7 - 3) / (4 - 2) * (8 - 4) = 15; at load 30, slew 1 it is 2 + 0.1 * 10 = 3.
  // Results below zero are kept too, as the -1 shows.
  const Case cases[] = {
      {1, 10, 1},       // a corner
      {1.5, 15, 2.75},  // bilinear: (1 + 2 + 3 + 5) / 4
      {3, 10, 5},       // between rows 2 and 4
      {0, 10, -1},      // below the slews: the first segment continued
      {8, 10, 15},      // above: the last segment (3 -> 7 over 2 -> 4) continued
      {1, 30, 3},       // past the loads
      {1, 0, 0},        // before the loads
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(table.lookup(c.slew, c.load), c.expected, 1e-6) << c.slew << ", " << c.load;
  }
}

TEST(DelayTableTest, OneAxisScalarsAndSwappedVariables) {
  DelayTable byLoad;
  // With load as the only axis the slew argument must have no effect, hence the far-off 100. Load
  // 1 lies midway between 1 and 3; load 4 continues the slope of 1 past the last point, 3 + 1 * (4
  // - 2) = 5.
  byLoad.dimensions = 1;
  byLoad.variables = {TableVariable::Load, TableVariable::None};
  byLoad.axes[0] = {0, 2};
  byLoad.values = {1, 3};
  EXPECT_DOUBLE_EQ(byLoad.lookup(100, 1), 2);
  EXPECT_DOUBLE_EQ(byLoad.lookup(100, 4), 5);
  // A table left at its defaults with a single value acts as a constant. 0.25 is exact in both
  // float and double, so the comparison needs no tolerance.
  DelayTable scalar;
  scalar.values = {0.25F};
  EXPECT_DOUBLE_EQ(scalar.lookup(3, 4), 0.25);
  // Load first, slew second.
  DelayTable swapped = table2({10, 20}, {1, 2, 4}, {1, 3, 7, 2, 5, 11});
  // table2 labels slew first, so the labels are replaced here, and the values above are the
  // transpose of the plain table's. Lookup has to match its arguments to the axes by variable, not
  // by position: both tables give 6.5 at slew 3, load 15, halfway between 5 and 8.
  swapped.variables = {TableVariable::Load, TableVariable::InputSlew};
  const DelayTable plain = table2({1, 2, 4}, {10, 20}, {1, 2, 3, 5, 7, 11});
  EXPECT_NEAR(swapped.lookup(3, 15), plain.lookup(3, 15), 1e-6);
  // A check table: constrained (data) slew on axis 1, related (clock) slew on axis 2.
  DelayTable check = table2({0, 1}, {0, 1}, {0.1F, 0.2F, 0.3F, 0.4F});
  check.variables = {TableVariable::ConstrainedSlew, TableVariable::RelatedSlew};
  // The first argument feeds the related slew and the third the constrained slew. Related 1 with
  // constrained 0 picks row 0, column 1 (0.2); the next line reverses them and picks row 1, column
  // 0 (0.3). Equal results would hide a mix-up, so the table is not symmetric.
  EXPECT_NEAR(check.lookup(1, 0, 0), 0.2, 1e-6);
  EXPECT_NEAR(check.lookup(0, 0, 1), 0.3, 1e-6);
}

std::string tinyLibrary() {
  return readFile(dataPath("timing/tiny.lib"));
}

TEST(LibertyTimingTest, ReadsUnitsPinsAndArcs) {
  timing::TimingLibrary library;
  std::string messages;
  const std::string text =
      "library (x) { time_unit : \"10ps\"; capacitive_load_unit (1, ff);\n"
      "cell (B) { pin (A) { direction : input; capacitance : 2; fall_capacitance : 3; }\n"
      "pin (Z) { direction : output; timing () { related_pin : \"A\"; timing_type : "
      "combinational_rise; cell_rise (scalar) { values (\"4\"); } } } } }\n";
  ASSERT_TRUE(timing::readLibertyTiming(text, "x.lib", library, messages)) << messages;
  EXPECT_DOUBLE_EQ(library.timeUnit(), 1e-11);
  EXPECT_EQ(library.timeUnitName(), "10ps");
  EXPECT_DOUBLE_EQ(library.capacitanceUnit(), 1e-15);
  const timing::TimingCell* cell = library.find("B");
  ASSERT_NE(cell, nullptr);
  // The plain capacitance serves for both edges until an edge's own attribute overrides it, so
  // rise stays at 2 while fall becomes 3.
  EXPECT_FLOAT_EQ(cell->pins[0].riseCapacitance, 2);
  EXPECT_FLOAT_EQ(cell->pins[0].fallCapacitance, 3);
  ASSERT_EQ(cell->arcs.size(), 1U);
  EXPECT_EQ(cell->arcs[0].kind, timing::ArcKind::CombinationalRise);
  // Index 1 is the falling output. The arc gives only cell_rise, so its fall slot must hold the
  // no-table mark and not a usable index.
  EXPECT_EQ(cell->arcs[0].tables[1], timing::kNoTable);
  // A second library in picoseconds and picofarads is scaled to the first's units.
  const std::string second =
      "library (y) { time_unit : \"1ps\"; capacitive_load_unit (1, pf);\n"
      "cell (C) { pin (A) { direction : input; capacitance : 2; } } }\n";
  ASSERT_TRUE(timing::readLibertyTiming(second, "y.lib", library, messages)) << messages;
  // The library keeps the femtofarads set by the first read, so 2 pF is stored as 2000. Cells from
  // several files can then be mixed in one netlist without converting at lookup.
  EXPECT_FLOAT_EQ(library.find("C")->pins[0].riseCapacitance, 2000);
}

TEST(LibertyTimingTest, FaultsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The line reported is that of the faulty group or attribute, not of the enclosing cell. The
  // second case has an empty line before its table so that the expected 5 differs from the line of
  // the timing group. The last case has two open groups, and the inner one is named.
  const Case cases[] = {
      {"library (x) {\ncell (B) { pin (Z) { timing () {\ncell_rise (nope) { values (\"1\"); } } } "
       "} }",
       "x.lib:3: table template 'nope' is not defined\n"},
      {"library (x) { lu_table_template (t) { variable_1 : input_net_transition;\n"
       "index_1 (\"0, 1\"); }\ncell (B) { pin (Z) { timing () {\n\ncell_rise (t) { values (\"1, 2, "
       "3\"); } } } } }",
       "x.lib:5: the table has 3 values where its indexes make 2\n"},
      {"library (x) {\n  time_unit : \"1 parsec\"; }",
       "x.lib:2: time_unit '1 parsec' is not read\n"},
      {"library (x) {\ncell (B) { pin (Z) { timing () {\ncell_rise (scalar) { values (\"1, x\"); } "
       "} } } }",
       "x.lib:3: values that are not numbers\n"},
      {"library (x) { cell (B) {", "x.lib:1: group 'cell' is never closed\n"},
  };
  // Each case starts with a fresh library and an empty message string, because the comparison is
  // exact: anything left from the case before, or a second message for the same fault, would fail
  // it.
  for (const Case& c : cases) {
    timing::TimingLibrary library;
    std::string messages;
    EXPECT_FALSE(timing::readLibertyTiming(c.text, "x.lib", library, messages)) << c.text;
    EXPECT_EQ(messages, c.message) << c.text;
  }
}

// Keeps together what an engine is built from. Tests declare it before the engine, so it is
// destroyed after it.
struct Timed {
  timing::TimingLibrary library;
  timing::Design design;
  timing::Constraints constraints;
  std::string messages;
};

// Fills the caller's object in the order the steps depend on: the library first, since the
// netlist's cells are looked up in it, then the design, then constraints derived from both. It
// returns void because ASSERT_TRUE can only be used in a void function.
void timeTiny(Timed& timed, const std::string& verilog, double period) {
  ASSERT_TRUE(timing::readLibertyTiming(tinyLibrary(), "tiny.lib", timed.library, timed.messages));
  ASSERT_TRUE(
      timing::readDesign(verilog, "tiny.v", timed.library, "", timed.design, timed.messages))
      << timed.messages;
  timed.constraints = timing::defaultConstraints(timed.library, timed.design, period);
}

// The figures worked by hand from the tables' slopes (see tiny.lib):
// r1/Q rises at 1 + 0.5 (slew 0.6) and falls at 0.5 + 0.5 (slew 0.7);
// u1/Y falls at 1.5 + 0.5 + 2 * 0.6 + 0.75 = 3.95 (AND2/A's fall
// capacitance) and rises at 1.0 + 1 + 2 * 0.7 + 0.25 = 3.65; u2/Z rises on
// the worse `when` arc at 3.65 + 2 + 2 * 0.35 + 0.1 = 6.45 and falls at
// 3.95 + 0.5 + 2 * 0.95 + 0.1 = 6.45 with slew 0.3, so setup takes the
// fall: 10 - (0.2 + 0.2 * 0.3) = 9.74. Hold's earliest is B's fall, 0.6.
TEST(TimingEngineTest, HandWorkedDelaysAndChecks) {
  Timed timed;
  timeTiny(timed, readFile(dataPath("timing/tiny.v")), 10);
  timing::TimingEngine engine(timed.library, timed.design, timed.constraints);
  engine.run(timed.messages);
  std::map<std::string, const timing::Endpoint*> byName;
  // The map keeps the addresses of the endpoints, so this relies on endpoints() returning a
  // reference to storage that stays in place while the engine is used.
  for (const timing::Endpoint& endpoint : engine.endpoints())
    byName[engine.vertexName(endpoint.vertex)] = &endpoint;
  // The later operator[] calls would insert a null pointer for a name that is absent, and the test
  // would then dereference it. The names used below must be spelled as vertexName gives them.
  ASSERT_EQ(byName.size(), 3U);
  const timing::Endpoint& r2 = *byName["r2/D"];
  EXPECT_NEAR(r2.setup.arrival, 6.45, 1e-5);
  EXPECT_NEAR(r2.setup.required, 9.74, 1e-5);
  // 1 stands for the falling edge. Both edges arrive at 6.45, so arrival alone cannot decide: the
  // edge with the earlier required time has the smaller slack and wins.
  EXPECT_EQ(r2.setup.rf, 1);
  EXPECT_NEAR(r2.hold.arrival, 0.6, 1e-5);
  EXPECT_NEAR(r2.hold.required, 0.05, 1e-5);
  const timing::Endpoint& y = *byName["y"];
  EXPECT_NEAR(y.setup.arrival, 1.0, 1e-6);
  // An output is checked against the whole period, 10 - 1.0 = 9.0, with no setup time taken off.
  EXPECT_NEAR(y.setup.slack, 9.0, 1e-6);
  EXPECT_NEAR(y.hold.arrival, 0.5, 1e-6);
  // Hold slack is arrival minus required, the reverse of setup, so a negative value means the data
  // changes too early. This one violation is also behind the exit status expected in the report
  // test below.
  EXPECT_NEAR(byName["r1/D"]->hold.slack, -0.05, 1e-6);
  // The setup path, pin by pin, with its increments.
  const timing::TimedPath path = engine.path(r2, true);
  std::vector<std::string> names;
  for (const timing::PathStep& step : path.steps) names.push_back(engine.vertexName(step.vertex));
  EXPECT_EQ(names,
            (std::vector<std::string>{"r1/CK", "r1/Q", "u1/A", "u1/Y", "u2/A", "u2/Z", "r2/D"}));
  // Step 3 is u1/Y. Its increment is the cell delay alone, 0.5 + 2 * 0.6 + 0.75 = 2.45, which
  // takes the arrival from 1.5 to 3.95. The load is the one for the falling edge.
  EXPECT_NEAR(path.steps[3].increment, 2.45, 1e-5);
  EXPECT_NEAR(path.steps[3].load, 0.75, 1e-6);
}

TEST(TimingEngineTest, NonUnateArcsTakeBothInputTransitions) {
  Timed timed;
  timeTiny(timed,
           "module x (a, b, y); input a, b; output y;\n"
           "XOR2 g (.A(a), .B(b), .Z(y));\nendmodule\n",
           5);
  timing::TimingEngine engine(timed.library, timed.design, timed.constraints);
  engine.run(timed.messages);
  ASSERT_EQ(engine.endpoints().size(), 1U);
  // Rising 1 and falling 2 from either input transition: the latest is the fall.
  EXPECT_NEAR(engine.endpoints()[0].setup.arrival, 2, 1e-6);
  // The falling edge wins setup and the rising edge hold, so the single endpoint carries a
  // different edge in each check.
  EXPECT_EQ(engine.endpoints()[0].setup.rf, 1);
  EXPECT_NEAR(engine.endpoints()[0].hold.arrival, 1, 1e-6);
}

TEST(TimingEngineTest, AChainOfAHundredThousandCellsIsTimedWithoutRecursion) {
  std::string verilog = "module chain (a, y); input a; output y;\n";
  constexpr int kDepth = 100000;
  // Inverter k reads net nk and drives n(k+1); the first reads port a and the last drives port y.
  // So u0 goes from a to n1 and u1 from n1 to n2, making one path as deep as the cell count. A
  // walk that recursed once per cell would risk running out of stack here.
  for (int k = 0; k < kDepth; ++k) {
    verilog += "INV u" + std::to_string(k) + " (.A(" + (k == 0 ? "a" : "n" + std::to_string(k)) +
               "), .Y(" + (k + 1 == kDepth ? "y" : "n" + std::to_string(k + 1)) + "));\n";
  }
  verilog += "endmodule\n";
  Timed timed;
  timeTiny(timed, verilog, 1);
  timing::TimingEngine engine(timed.library, timed.design, timed.constraints);
  engine.run(timed.messages);
  ASSERT_EQ(engine.endpoints().size(), 1U);
  // Each inverter after the first sees slew 0.35 or 0.7 and load 0.5 (or 0 at y).
  EXPECT_GT(engine.endpoints()[0].setup.arrival, kDepth);
  EXPECT_EQ(engine.path(engine.endpoints()[0], true).steps.size(),
            2U * kDepth + 2);  // the ports and each A and Y
}

TEST(TimingEngineTest, BadNetlistsAndCutPaths) {
  Timed timed;
  ASSERT_TRUE(timing::readLibertyTiming(tinyLibrary(), "tiny.lib", timed.library, timed.messages));
  EXPECT_FALSE(timing::readDesign("module m (a); input a;\nNAND9 g (.A(a));\nendmodule\n", "m.v",
                                  timed.library, "", timed.design, timed.messages));
  // An unknown cell makes the whole read fail, and the message points at the instance's line, not
  // the module's.
  EXPECT_EQ(timed.messages, "m.v:2: cell 'NAND9' of instance 'g' is in no Liberty file given\n");
  // TIE has no arc from A: a warning names the cell and the pin, and the path stops there.
  Timed cut;
  timeTiny(cut, "module m (a, y); input a; output y;\nTIE t (.A(a), .Y(y));\nendmodule\n", 1);
  timing::TimingEngine engine(cut.library, cut.design, cut.constraints);
  engine.run(cut.messages);
  EXPECT_EQ(cut.messages,
            "gatepaths: warning: cell 'TIE' has no timing arc from pin 'A': paths through it are "
            "cut\n");
  // No arrival reaches y through the cut cell, so it is left out of the endpoints instead of being
  // listed with a made-up time. The cut is a warning only, and run() still completes.
  EXPECT_TRUE(engine.endpoints().empty());
}

TEST(TimingEngineTest, HierarchyIsFlattenedWithSlashedNames) {
  Timed timed;
  timeTiny(timed,
           "module top (a, y); input a; output y; wire m;\n"
           "half h1 (.i(a), .o(m)); half h2 (.i(m), .o(y));\nendmodule\n"
           "module half (i, o); input i; output o; wire w;\n"
           "INV u (.A(i), .Y(w)); assign o = w;\nendmodule\n",
           1);
  EXPECT_EQ(timed.design.top, "top");
  timing::TimingEngine engine(timed.library, timed.design, timed.constraints);
  engine.run(timed.messages);
  ASSERT_EQ(engine.endpoints().size(), 1U);
  const timing::TimedPath path = engine.path(engine.endpoints()[0], true);
  // The six steps are port a, A and Y of the inverter in h1, A and Y of the one in h2, and port y.
  // The assign inside half and the crossing of module ports join nets and add no step.
  ASSERT_EQ(path.steps.size(), 6U);
  EXPECT_EQ(engine.vertexName(path.steps[1].vertex), "h1/u/A");
  EXPECT_EQ(engine.vertexName(path.steps[4].vertex), "h2/u/Y");
}

TEST(GatepathsLibertyTest, TextReportAndExitStatus) {
  // The same netlist, library and period as the hand-worked test, so the figures there can be
  // checked against the printed ones.
  const RunResult run = runGatepaths({"--liberty", dataPath("timing/tiny.lib"), "--clock-period",
                                      "10", "--top", "1", dataPath("timing/tiny.v")});
  EXPECT_EQ(run.status, 3) << run.err;  // r1/D's hold is violated
  EXPECT_NE(run.out.find("Wire load model 'none' of tiny.lib not applied."), std::string::npos);
  EXPECT_NE(run.out.find("Startpoint: r1 (rising edge-triggered flip-flop clocked by clk)\n"
                         "Endpoint: r2 (rising edge-triggered flip-flop clocked by clk)\n"
                         "Path Group: clk\nPath Type: max\n"),
            std::string::npos)
      << run.out;
  // The columns are load, slew, increment and arrival, and v marks a falling edge. The match
  // includes the padding, so a change of column width or digits fails here.
  EXPECT_NE(run.out.find("   0.750    0.950    2.450    3.950 v u1/Y (INV)\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("                              3.290   slack (MET)\n"), std::string::npos);
  EXPECT_NE(run.out.find("                             -0.050   slack (VIOLATED)\n"),
            std::string::npos);
  const RunResult json =
      runGatepaths({"--liberty", dataPath("timing/tiny.lib"), "--clock-period", "10", "--format",
                    "json", "--endpoints", dataPath("timing/tiny.v")});
  // In JSON the same figures come without trailing zeros: 6.45 against 9.74 leaves 3.29. The field
  // order is pinned as well, since the match is on plain text.
  EXPECT_NE(json.out.find("{\"name\":\"r2/D\",\"kind\":\"register\",\"longest\":6.45,"
                          "\"longest_required\":9.74,\"longest_slack\":3.29,\"shortest\":0.6,"),
            std::string::npos)
      << json.out;
}

// --- against OpenSTA

bool haveSta() {
  // The shell's command -v exits with 0 only if the name is found, and its output is discarded to
  // keep the test log clear.
  return std::system("command -v sta >/dev/null 2>&1") == 0;
}

// A copy of a gzip-compressed library without its default_wire_load line.
std::string strippedLibrary(const std::string& gz) {
  gzFile in = gzopen(gz.c_str(), "rb");
  if (in == nullptr) return "";
  std::string text;
  char buffer[1 << 16];
  int got = 0;
  // gzread gives 0 at the end and a negative number on an error; either stops the loop, so the
  // cast to an unsigned size only sees positive counts.
  while ((got = gzread(in, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  gzclose(in);
  std::istringstream lines(text);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    // gatepaths does not apply wire load models, so sta must not find a default one, or its delays
    // would include wire loads that ours lack. The match is by substring, so any line that
    // mentions the name is dropped.
    if (line.find("default_wire_load") == std::string::npos) out += line + "\n";
  }
  return temporaryFile(out, ".lib");
}

using Table = std::map<std::pair<std::string, std::string>, std::vector<double>>;

// The rows of `-format end` tables: (max or min, endpoint) -> required, actual, slack.
Table endpointRows(const std::string& text) {
  Table rows;
  std::string mode;
  std::istringstream lines(text);
  // Matches a name, a word in parentheses and three numbers, as in "r2/D (DFF) 9.74 6.45 3.29".
  // Headings and rules do not fit the pattern and fall through.
  const std::regex row(R"(^(\S+) \(\S+\)\s+(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+))");
  for (std::string line; std::getline(lines, line);) {
    // The heading sets the mode for the rows that follow, until the next heading. Rows before any
    // heading are skipped, since they could not be told apart as max or min.
    if (line.rfind("max_delay/setup", 0) == 0) mode = "max";
    if (line.rfind("min_delay/hold", 0) == 0) mode = "min";
    std::smatch match;
    if (mode.empty() || !std::regex_search(line, match, row)) continue;
    std::string name = match[1];
    // Drops the backslashes that escape characters in names, so that a\[0\] and a[0] give the same
    // key whichever program wrote them.
    name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
    // emplace leaves an existing entry alone, so if an endpoint is listed twice under one mode the
    // first row counts.
    rows.emplace(
        std::pair{mode, name},
        std::vector<double>{std::stod(match[2]), std::stod(match[3]), std::stod(match[4])});
  }
  return rows;
}

// Every endpoint of sta's report in ours, within 1e-3 of the time unit. With
// `sdc`, both read it; otherwise both use gatepaths' default constraints.
void expectSameAsSta(const std::string& library, const std::string& netlist,
                     const std::string& module, const std::string& clockPorts, double period,
                     const std::string& sdc = "") {
  // Six digits keep the rounding of the printed figures far below the 1e-3 tolerance used in the
  // comparison.
  std::vector<std::string> args = {"--liberty", library, "--endpoints", "--digits", "6"};
  if (sdc.empty()) {
    args.insert(args.end(), {"--clock-period", std::to_string(period)});
  } else {
    args.insert(args.end(), {"--sdc", sdc});
  }
  args.push_back(netlist);
  const RunResult ours = runGatepaths(args);
  // Status 3 only reports a negative slack, which these designs may have; any other non-zero
  // status means there is no report to compare.
  ASSERT_TRUE(ours.status == 0 || ours.status == 3) << ours.err;
  std::string script =
      "read_liberty " + library + "\nread_verilog " + netlist + "\nlink_design " + module + "\n";
  if (!sdc.empty()) {
    script += "read_sdc " + sdc + "\n";
  } else if (clockPorts.empty()) {
    // With no clock port the clock has no source in the design, and serves only as the reference
    // for input and output delays. A purely combinational netlist still gets required times this
    // way.
    script += "create_clock -name default -period " + std::to_string(period) +
              "\nset_input_delay 0 -clock default [all_inputs]\n"
              "set_output_delay 0 -clock default [all_outputs]\n";
  } else {
    // The clock ports are taken out of the input delays, so that they act as clock sources and not
    // also as data inputs.
    script += "create_clock -name clk -period " + std::to_string(period) + " {" + clockPorts +
              "}\nset_input_delay 0 -clock clk [delete_from_list [all_inputs] [get_ports {" +
              clockPorts + "}]]\nset_output_delay 0 -clock clk [all_outputs]\n";
  }
  // The count is set far above the number of endpoints in these designs, so that sta lists them
  // all and not just the worst.
  script +=
      "report_checks -path_delay max -format end -digits 6 -group_count 1000000\n"
      "report_checks -path_delay min -format end -digits 6 -group_count 1000000\n";
  const std::string tcl = temporaryFile(script, ".tcl");
  const RunResult sta = runProgram("/bin/sh", {"-c", "sta -no_splash -exit " + tcl});
  const Table expected = endpointRows(sta.out);
  const Table got = endpointRows(ours.out);
  // Without this, a run of sta that failed or printed nothing recognisable would leave the loop
  // below with no rows and nothing to compare.
  ASSERT_FALSE(expected.empty()) << sta.out << sta.err;
  for (const auto& [key, values] : expected) {
    const auto found = got.find(key);
    ASSERT_NE(found, got.end()) << key.first << " " << key.second << " missing";
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(found->second[k], values[k], 1e-3) << key.first << " " << key.second << " " << k;
  }
  // Each of sta's keys was found above, so equal sizes mean that ours has no extra endpoints
  // either.
  EXPECT_EQ(got.size(), expected.size());
}

TEST(CellTimingAgainstStaTest, SharedDesigns) {
  if (!haveSta()) GTEST_SKIP() << "sta (Debian package opensta) is not installed";
  const std::string nangate = sharedCircuitPath("cells/nangate45_typ.lib.gz");
  const std::string sky130 = sharedCircuitPath("cells/sky130hd_tt.lib.gz");
  if (nangate.empty()) GTEST_SKIP() << "../shared/circuits is absent";
  const std::string nangateLib = strippedLibrary(nangate);
  const std::string skyLib = strippedLibrary(sky130);
  expectSameAsSta(nangateLib, sharedCircuitPath("cells/nangate45_example1.v"), "top",
                  "clk1 clk2 clk3", 10);
  expectSameAsSta(skyLib, examplePath("c17_sky130.v"), "c17", "", 1);
  expectSameAsSta(skyLib, dataPath("timing/clocks_sky130.v"), "clktop", "clk", 2);
  // The same netlist again, now with its constraints from a file. The empty clock list and the
  // period of 0 are not used once an SDC path is given.
  expectSameAsSta(skyLib, dataPath("timing/clocks_sky130.v"), "clktop", "", 0,
                  dataPath("timing/clocks_sky130.sdc"));
  // A generated netlist of two thousand cells with registers.
  const std::string generated = temporaryFile("", ".v");
  // The empty temporary file only provides a path for the generator to write its netlist to.
  const RunResult made = runProgram(CELL_NETLIST_GEN_EXE, {"2000", generated});
  ASSERT_EQ(made.status, 0) << made.err;
  expectSameAsSta(skyLib, generated, "top", "clk", 1.5);
}

}  // namespace
