// gatepaths: the K longest and K shortest paths of a gate file's circuit,
// one row per output entry and a histogram of their delays, with slack
// against a required time, as aligned text, JSON or CSV, with names from the
// file's names block. It reads and times the circuit with pathspan's reader
// and analysis, so path 1 is pathspan's.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tools/common/command_line.h"
#include "tools/common/gate_file_notes.h"
#include "tools/common/loaded_circuit.h"
#include "tools/common/text.h"
#include "tools/gatepaths/path_engine.h"
#include "tools/gatepaths/path_query.h"
#include "tools/gatepaths/query_names.h"
#include "tools/gatepaths/report.h"
#include "tools/gatepaths/report_csv.h"
#include "tools/gatepaths/report_html.h"
#include "tools/gatepaths/report_json.h"
#include "tools/gatepaths/report_text.h"
#include "tools/gatepaths/report_writer.h"
#include "tools/timing/timing_command.h"

namespace {

// The name also labels the messages of run() and main(). Status 3 is decided last in run(), once
// the report has been written in full.
constexpr tools::ToolInfo kTool = {
    "gatepaths", "[options] Gate_file",
    "Report the longest and shortest delay paths of a gate file's circuit.\n"
    "\n"
    "Reads and times the circuit as pathspan does; path 1 of each kind is the\n"
    "path pathspan prints. Nodes are shown by their names where the file has a\n"
    "'! names:' block. Gate_file may be '-' for standard input; the report goes\n"
    "to standard output, or to -o FILE. The exit status is 0 after a report, 1\n"
    "on an error, and 3 after a report in which a slack is negative.\n"};

// Besides limiting --top and --per-endpoint, this stands for "no cap" when --per-endpoint is given
// without --top.
constexpr unsigned long kMostPaths = 100000000;
constexpr unsigned long kMostBins = 1000;

// A time: a whole number that fits the arrivals' 32 bits.
CLI::Validator timeValue() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        const std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
        // Ten digits are enough for any 32-bit value and few enough that std::stoll cannot
        // overflow. A lone "-", an empty text and a leading "+" all fail here.
        const bool digits = text.size() > sign && text.size() - sign <= 10 &&
                            text.find_first_not_of("0123456789", sign) == std::string::npos;
        // Ten digits can still be too large: 2147483648 is refused, while -2147483648 passes. An
        // empty result tells CLI11 that the value is valid; any other text is the error message.
        if (digits && std::stoll(text) >= INT32_MIN && std::stoll(text) <= INT32_MAX) return "";
        return "T must be a whole number from " + std::to_string(INT32_MIN) + " to " +
               std::to_string(INT32_MAX) + ": '" + text + "'";
      },
      "", "");
}

// The options are bound to these fields by reference, so the object must stay in place from
// addOptions() until parsing is done.
struct CommandLineValues {
  std::string input;
  std::string output;
  // Kept as text because the number may be left out: empty means either no --histogram or one
  // without a number, and only the option's count() tells the two apart.
  std::string bins;
  std::string format = "text";
  gatepaths::Options options;
  gatepaths::QueryPatterns query;
};

// The options; the values land in `values` when parse() succeeds.
void addOptions(CLI::App& app, CommandLineValues& values, CLI::Option*& histogram) {
  gatepaths::Options& options = values.options;
  app.add_option("--top", options.top, "the K longest and the K shortest paths (default 1)")
      ->option_text("K")
      ->check(tools::countOf("K", kMostPaths, false));
  app.add_flag("--endpoints", options.endpoints,
               "one row per OUT entry with its delays, worst first");
  // Handed back to the caller, which needs count() to see whether the option was given. With
  // expected(0, 1), "--histogram" may stand without a value.
  histogram = app.add_option("--histogram", values.bins,
                             "the endpoints' longest delays in BINS bars (default 10)")
                  ->option_text("[BINS]")
                  ->expected(0, 1)
                  ->check(tools::countOf("BINS", kMostBins, true));
  app.add_option("--required", options.required,
                 "the time the longest paths must meet: slack is T - delay")
      ->option_text("T")
      ->check(timeValue());
  app.add_option("--min-required", options.minRequired,
                 "the time the shortest paths must reach: slack is delay - T")
      ->option_text("T")
      ->check(timeValue());
  app.add_flag("--violators", options.violators, "only paths and endpoints of negative slack");
  app.add_option("--per-endpoint", options.perEndpoint,
                 "the N worst paths into each endpoint, endpoints worst first")
      ->option_text("N")
      ->check(tools::countOf("N", kMostPaths, false));
  // These are only patterns so far. They can be matched to nodes only when the circuit has been
  // read, so run() resolves them later.
  tools::addPathChoice(app, values.query.from, values.query.through, values.query.to, "");
  app.add_flag("--group", options.groups,
               "paths apart by start and end: inputs or flip-flops, outputs or flip-flops");
  app.add_flag("--skip-wires", options.skipWires, "leave out paths that pass no gate");
  app.add_option("--format", values.format, "text (default), json, csv or html (one page)")
      ->option_text("FORMAT")
      ->check(CLI::IsMember({"text", "json", "csv", "html"}));
  app.add_option("--json-version", options.jsonVersion,
                 "the JSON layout: 2 (default) or 1, every path node by node")
      ->option_text("N")
      ->check(CLI::IsMember({"1", "2"}));
  app.add_option("Gate_file", values.input)->required();
}

// What the options allow only together, checked after parsing.
std::string conflict(const CommandLineValues& values, const CLI::Option* histogram) {
  // Returns the message for the first conflict found, or an empty string when the options go
  // together.
  const gatepaths::Options& options = values.options;
  // Slack is measured against one of the two times, so without either there is nothing that could
  // be negative.
  if (options.violators && !options.required && !options.minRequired)
    return "--violators needs --required or --min-required";
  // Tests count() rather than `bins`, which is empty for a bare --histogram too.
  if (values.format == "csv" && histogram->count() > 0)
    return "--histogram is not written in CSV: use text or json";
  if (values.format == "csv" && options.groups)
    return "--group is not written in CSV: use text or json";
  return "";
}

// `jsonVersion` matters to the JSON writer alone. Text leaves the switch and shares the final
// return, so a writer is returned on every path.
std::unique_ptr<gatepaths::ReportWriter> writerFor(gatepaths::Format format,
                                                   gatepaths::ReportStream& out, int jsonVersion) {
  switch (format) {
    case gatepaths::Format::Json:
      return gatepaths::jsonWriter(out, jsonVersion);
    case gatepaths::Format::Csv:
      return gatepaths::csvWriter(out);
    case gatepaths::Format::Html:
      return gatepaths::htmlWriter(out);
    case gatepaths::Format::Text:
      break;
  }
  return gatepaths::textWriter(out);
}

// Goes from the cheap checks to the costly work: options, then the output's name, then reading and
// timing, then the query, and the output stream only when the report is built. Each failure
// returns at once.
int run(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  CommandLineValues values;
  CLI::Option* histogram = nullptr;
  addOptions(commandLine.app(), values, histogram);
  commandLine.addOutput(values.output, "FILE", "the report");
  if (const auto status = commandLine.parse(argc, argv)) return *status;
  // These rules span several options, so they can be tested only after all have been parsed.
  if (const std::string message = conflict(values, histogram); !message.empty())
    return commandLine.reject(message);
  gatepaths::Options& options = values.options;
  // With --per-endpoint, --top caps the paths in all and is no cap unless given.
  if (options.perEndpoint > 0 && commandLine.app().count("--top") == 0) options.top = kMostPaths;
  // "--histogram" alone gives 10 bars and "--histogram 25" gives 25. Without the option the field
  // keeps its default.
  if (histogram->count() > 0) options.histogram = values.bins.empty() ? 10 : std::stoi(values.bins);
  // The option's check admits four names only, so the last arm stands for "text".
  options.format = values.format == "json"   ? gatepaths::Format::Json
                   : values.format == "csv"  ? gatepaths::Format::Csv
                   : values.format == "html" ? gatepaths::Format::Html
                                             : gatepaths::Format::Text;

  const std::string inputs[] = {values.input};
  // Done before anything is read, so that an output that is refused costs no analysis.
  if (!tools::checkOutput(kTool.name, values.output, inputs)) return 1;
  // Serves twice: its stream feeds the reader, and its notes are used afterwards for the query and
  // the report. It therefore has to live as long as both.
  tools::NotedGateFile file;
  if (!file.open(kTool.name, values.input)) return 1;
  tools::LoadedCircuit circuit;
  // Declared after the circuit, so it is destroyed before it: the graph holds pointers into the
  // circuit's index.
  gatepaths::ArrivalGraph graph;
  // The graph's structure reads only what the reader wrote, so it is built
  // while the analysis writes the timing fields.
  if (!circuit.readAndTime(file.stream(), values.input, stderr, [&] {
        graph.buildStructureInMemoryOrder(circuit.index(), circuit.outputNode());
      })) {
    return 1;
  }
  // Must wait until readAndTime() has returned, when the timing fields are complete. Until this
  // call the graph has no timed flags, which the untimed count and path searches need.
  graph.readTiming();
  // Only a warning: the report is still made. It goes to standard error, so it does not mix with a
  // report on standard output.
  if (graph.untimedCount() > 0) {
    std::fprintf(stderr, "gatepaths: warning: %u node%s never timed (a cycle through node 0)\n",
                 graph.untimedCount(), graph.untimedCount() == 1 ? "" : "s");
  }
  const gatepaths::QueryPatterns& patterns = values.query;
  // One non-empty pattern list is enough to make a query. With none, options.query is left as it
  // is and no names are resolved.
  if (!patterns.from.empty() || !patterns.through.empty() || !patterns.to.empty()) {
    gatepaths::QueryError error;
    options.query = gatepaths::resolveQuery(graph, file.notes(), patterns, &error);
    // An empty result means that a pattern matched no node; `error` then carries the option and
    // the pattern for the message.
    if (!options.query) return commandLine.reject(tools::namesNoNode(error.option, error.pattern));
  }
  const std::string name =
      tools::isStandardStream(values.input) ? "standard input" : tools::baseName(values.input);
  const gatepaths::Report report = gatepaths::buildReport(graph, file.notes(), options, name);
  // -o FILE goes through a temporary, which says itself why a write failed.
  tools::OutputFile outputFile(kTool.name, values.output, inputs);
  const bool toFile = !tools::isStandardStream(values.output);
  std::FILE* stream = toFile ? outputFile.stream() : stdout;
  // Only the file branch can get here, since stdout is not opened by this function.
  if (stream == nullptr) return tools::fail(kTool.name, "cannot write: out of memory");
  bool flushed = false;
  int error = 0;
  {
    // The inner block ends the life of the ReportStream before the FILE under it is closed;
    // `flushed` and `error` carry its outcome out.
    gatepaths::ReportStream out(stream);
    // The writer is a temporary that is destroyed at the end of this statement, before the flush
    // that follows.
    gatepaths::writeReport(report, *writerFor(options.format, out, options.jsonVersion));
    flushed = out.flush();
    // Read after flush(), so that an error met while flushing is included.
    error = out.error();
  }
  if (toFile) {
    // fclose() stands first so that the stream is closed even if the flush failed. commit() is
    // reached only when both succeeded, so an incomplete report is not committed.
    if (std::fclose(stream) != 0 || !flushed || !outputFile.commit()) return tools::kError;
  } else if (!flushed) {
    // The system's reason is added only if an error number was recorded; otherwise the message
    // stands alone.
    return tools::fail(kTool.name,
                       std::string("cannot write standard output") +
                           (error != 0 ? std::string(": ") + std::strerror(error) : ""));
  }
  // A negative slack changes only the exit status: by now the report is complete and written.
  return report.violated() ? tools::kSlackViolated : tools::kSuccess;
}

}  // namespace

// The choice is made on the raw arguments before run() sets up its own options, because the two
// modes are separate commands with their own handling of the command line.
int main(int argc, char** argv) {
  // With --liberty the input is a cell netlist timed with its libraries.
  if (timing::wantsLibertyTiming(argc, argv))
    return tools::runGuarded(kTool.name, [&] { return timing::runLibertyTiming(argc, argv); });
  return tools::runGuarded(kTool.name, [&] { return run(argc, argv); });
}
