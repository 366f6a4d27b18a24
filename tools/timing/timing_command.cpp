// The options of gatepaths' cell-netlist mode, the reading of libraries,
// netlist and constraints, and the report.
#include "tools/timing/timing_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/common/files.h"
#include "tools/timing/liberty_timing.h"
#include "tools/timing/timing_constraints.h"
#include "tools/timing/timing_design.h"
#include "tools/timing/timing_engine.h"
#include "tools/timing/timing_report.h"
#include "tools/timing/timing_sdc.h"

namespace timing {

namespace {

// Turns one gatepaths command line into a timing report: it parses the options, reads the
// libraries, flattens the netlist, obtains the constraints, runs the engine and writes text or
// JSON. The order is fixed by the data: instances are resolved through the library's cells, and
// constraints refer to vertices of the flattened design. The readers and the engine append their
// messages to one string that goes to standard error, which keeps standard output for the report.
// A reading step that fails returns 1 before a report is written.
constexpr tools::ToolInfo kTool = {
    "gatepaths", "--liberty LIB [--liberty LIB ...] [--sdc FILE] [options] NETLIST.v",
    "Time a standard-cell Verilog netlist with its Liberty libraries' delay\n"
    "tables and the SDC file's clocks and port constraints, as OpenSTA does\n"
    "without parasitics, and report its setup and hold paths and slacks in the\n"
    "first library's time unit. The exit status is 0 after a report, 1 on an\n"
    "error, and 3 after a report in which a slack is negative.\n"};

constexpr int kViolated = 3;

// The option values with their defaults. `addOptions` binds CLI11 to these members by reference,
// so the struct has to live until the parse is over.
struct Values {
  std::vector<std::string> libraries;
  std::string sdc;
  std::string topModule;
  std::string netlist;
  std::string format = "text";
  double clockPeriod = 0;
  std::size_t top = 1;
  bool endpoints = false;
  bool violators = false;
  int digits = 3;
};

void addOptions(CLI::App& app, Values& values) {
  // A CLI11 option bound to a vector takes the arguments that follow it too, so without these
  // limits `--liberty a.lib top.v` would swallow the netlist as a second library. With one value
  // per use, `TakeAll` gathers the values of repeated options.
  app.add_option("--liberty", values.libraries, "a Liberty library, .lib or .lib.gz (repeatable)")
      ->option_text("LIB")
      ->required()
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--sdc", values.sdc, "the constraints: clocks, port delays, transitions, loads")
      ->option_text("FILE");
  app.add_option("--top-module", values.topModule,
                 "the module to time (default: the one no other instantiates)")
      ->option_text("MODULE");
  app.add_option("--clock-period", values.clockPeriod,
                 "without --sdc: the period of the clocks found at register clock pins (default 0)")
      ->option_text("T")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--top", values.top, "the K worst setup paths and the K worst hold paths")
      ->option_text("K")
      ->check(tools::countOf("K", 100000000, false));
  app.add_flag("--endpoints", values.endpoints, "one row per endpoint, worst slack first");
  app.add_flag("--violators", values.violators, "only endpoints and paths of negative slack");
  app.add_option("--digits", values.digits, "digits after the point in text (default 3)")
      ->option_text("N")
      ->check(CLI::Range(0, 9));
  app.add_option("--format", values.format, "text (default) or json")
      ->option_text("FORMAT")
      ->check(CLI::IsMember({"text", "json"}));
  app.add_option("NETLIST.v", values.netlist)->required();
}

}  // namespace

// Scans the raw arguments, since the mode is chosen before options are parsed. The first
// comparison covers `--liberty LIB`, the second the ten characters of `--liberty=` with the value
// attached. A bare `--` ends the options, so a file name after it cannot select this mode.
bool wantsLibertyTiming(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--") == 0) return false;
    if (std::strcmp(argv[k], "--liberty") == 0 || std::strncmp(argv[k], "--liberty=", 10) == 0)
      return true;
  }
  return false;
}

int runLibertyTiming(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  Values values;
  addOptions(commandLine.app(), values);
  // A status that is set ends the run here, before an input is opened.
  if (const auto status = commandLine.parse(argc, argv)) return *status;

  TimingLibrary library;
  std::string messages;
  if (!readLibertyTimingFiles(values.libraries, library, messages)) {
    std::fputs(messages.c_str(), stderr);
    return 1;
  }
  std::string text;
  if (!tools::readInput(kTool.name, values.netlist, text)) return 1;
  Design design;
  if (!readDesign(std::move(text), tools::displayName(values.netlist), library, values.topModule,
                  design, messages)) {
    std::fputs(messages.c_str(), stderr);
    return 1;
  }
  Constraints constraints;
  // The clock period is handed to `defaultConstraints` alone, so `--clock-period` has no effect
  // once `--sdc` names a file.
  if (values.sdc.empty()) {
    constraints = defaultConstraints(library, design, values.clockPeriod);
  } else if (!readConstraints(values.sdc, library, design, constraints, messages)) {
    std::fputs(messages.c_str(), stderr);
    return 1;
  }
  TimingEngine engine(library, design, constraints);
  engine.run(messages);
  // `run` returns no status: what it appended are warnings, and the report still follows. Text
  // that a reader appended while succeeding is printed here as well.
  std::fputs(messages.c_str(), stderr);

  ReportOptions options;
  options.top = values.top;
  options.endpoints = values.endpoints;
  options.violators = values.violators;
  options.digits = values.digits;
  options.file = tools::baseName(values.netlist);
  options.timeUnit = library.timeUnitName();
  for (const LibraryFile& file : library.files) {
    if (!file.defaultWireLoad.empty())
      options.header += "Wire load model '" + file.defaultWireLoad + "' of " +
                        tools::baseName(file.path) + " not applied.\n";
  }
  if (!options.header.empty()) options.header += "\n";
  // The unit line goes in front of the notes gathered above. Without notes the header is the unit
  // line and a blank line; with notes the blank line comes after the last of them.
  options.header = "Times in " + options.timeUnit + ".\n" + options.header +
                   (options.header.empty() ? "\n" : "");
  std::string out;
  if (values.format == "json") {
    writeJsonReport(engine, options, out);
  } else {
    writeTextReport(engine, options, out);
  }
  if (!tools::writeAll(1, out)) return tools::fail(kTool.name, "cannot write standard output");
  // The report is already written at this point, so a negative slack changes nothing but the exit
  // status.
  return anyViolation(engine) ? kViolated : 0;
}

}  // namespace timing
