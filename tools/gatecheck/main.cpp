// gatecheck: reads gate files with pathspan's own reader and says where one
// fails, with its line, then warns about what the reader accepts without a
// word (long lines read in pieces, wrapping numbers, dead logic, ...).
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/common/loaded_circuit.h"
#include "tools/gatecheck/gate_check.h"

namespace {

// run() also uses the name given here to label the output checks and the reading of inputs. The
// exit statuses promised in the text come from run()'s early returns and, at its end, from
// exitStatus().
constexpr tools::ToolInfo kTool = {
    "gatecheck", "[options] Gate_file...",
    "Check gate files: a file that does not read gets the reader's message with\n"
    "FILE:LINE: in front; then each thing the reader accepts silently although\n"
    "it usually means a broken file is warned about, with its line and kind.\n"
    "A file that reads but has no output node gets pathspan's 'No output\n"
    "node!!'. A closing line counts the errors and the warnings of each kind.\n"
    "Exit status: 1 after a reading error, a file without an output node or\n"
    "when standard output cannot be written, 2 after warnings with --strict,\n"
    "else 0.\n"
    "A Gate_file of '-' is standard input; the report goes to standard output,\n"
    "or to -o FILE.\n"
    "\n"
    "Warning kinds: long-line, wrapped-number, repeated-input, repeated-edge,\n"
    "dead-logic, input-output, after-end, nul-byte, ctrl-z, cr-line-end,\n"
    "names-block.\n"};

// Checks the inputs one by one in command-line order. A text report is written as soon as its file
// is done, while JSON is one document and so waits until all reports are in.
int run(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  std::vector<std::string> inputs;
  std::vector<std::string> off;
  std::string format = "text";
  std::string output;
  bool strict = false;
  CLI::App& app = commandLine.app();
  app.add_option("Gate_file", inputs)->required();
  commandLine.addOutput(output, "FILE", "the report");
  std::vector<std::string> names;
  // The accepted names are taken from the enumeration itself, which needs its kinds numbered from
  // 0 to kWarningKinds - 1 without gaps.
  for (std::size_t i = 0; i < gatecheck::kWarningKinds; ++i) {
    names.emplace_back(gatecheck::warningName(static_cast<gatecheck::WarningKind>(i)));
  }
  // "--no-warn dead-logic,nul-byte" puts two entries into `off`. The membership check makes
  // parse() refuse an unknown name, and the look-up after parsing relies on that.
  app.add_option("--no-warn", off, "leave out warnings of kind NAME (repeat, or NAME,NAME)")
      ->option_text("NAME")
      ->delimiter(',')
      ->check(CLI::IsMember(names));
  app.add_option("--format", format, "text (the default) or json: one document")
      ->option_text("FORMAT")
      ->check(CLI::IsMember({"text", "json"}));
  tools::addStrict(app, strict, "exit with status 2 when there are warnings");
  if (const auto status = commandLine.parse(argc, argv)) return *status;

  // Indexed by WarningKind. A local std::array of bool starts out uninitialised, hence the fill.
  std::array<bool, gatecheck::kWarningKinds> enabled;
  enabled.fill(true);
  for (const std::string& name : off) {
    // warningOfName's result is dereferenced untested because parse() let only known names
    // through. A name given twice just clears the same flag again.
    enabled[static_cast<std::size_t>(*gatecheck::warningOfName(name))] = false;
  }

  if (!tools::checkOutput(kTool.name, output, inputs)) return 1;
  tools::OutputFile out(kTool.name, output, inputs);
  std::vector<gatecheck::FileReport> reports;
  gatecheck::Summary summary;
  for (const std::string& input : inputs) {
    std::string bytes;
    gatecheck::FileReport report;
    // An input that cannot be read does not end the run: it gets a report with `opened` false, and
    // the files after it are still checked.
    if (tools::readInput(kTool.name, input, bytes)) {
      report = gatecheck::checkGateFile(tools::displayName(input), bytes, enabled);
    } else {
      report.name = tools::displayName(input);
      report.opened = false;
    }
    // Must come before the JSON branch, which empties the report's circuit and then moves the
    // report away.
    summary.add(report);
    if (format == "text") {
      if (!out.write(gatecheck::textReport(report))) return 1;
    } else {
      // Drops the circuit before the report is stored, so that a JSON run over many files does not
      // hold all their circuits until the end.
      report.circuit.reset();
      reports.push_back(std::move(report));
    }
  }
  const std::string closing =
      format == "text" ? gatecheck::summaryLine(summary) : gatecheck::jsonReport(reports, summary);
  // The || order matters: after a failed write, commit() is not reached.
  if (!out.write(closing) || !out.commit()) return 1;
  return gatecheck::exitStatus(summary, strict);
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGuarded(kTool.name, [&] { return run(argc, argv); });
}
