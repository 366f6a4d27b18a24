// gatepaths: the K longest and K shortest paths of a gate file's circuit,
// one row per output entry and a histogram of their delays, as aligned text
// or JSON, with names from the file's names block. It reads and times the
// circuit with pathspan's reader and analysis, so path 1 is pathspan's.
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "tools/common/command_line.h"
#include "tools/common/gate_file_notes.h"
#include "tools/common/loaded_circuit.h"
#include "tools/gatepaths/path_engine.h"
#include "tools/gatepaths/report.h"

namespace {

constexpr tools::ToolInfo kTool = {
    "gatepaths", "[options] Gate_file",
    "Report the longest and shortest delay paths of a gate file's circuit.\n"
    "\n"
    "Reads and times the circuit as pathspan does; path 1 of each kind is the\n"
    "path pathspan prints. Nodes are shown by their names where the file has a\n"
    "'! names:' block. Gate_file may be '-' for standard input.\n"};

constexpr unsigned long kMostPaths = 100000000;
constexpr unsigned long kMostBins = 1000;

// Reads and times the circuit as LoadedCircuit::readAndTime does, with the
// graph's structure built while the analysis runs: the structure reads only
// what the reader wrote and the analysis writes only the timing fields, so
// the two share no field, and on a large circuit they take similar times.
bool readAndTime(tools::LoadedCircuit& circuit, gatepaths::ArrivalGraph& graph, std::FILE* file,
                 const std::string& input) {
  if (!circuit.read(file, input, stderr)) {
    std::fputs("Error on reading file !!\n", stderr);
    return false;
  }
  if (circuit.outputNode() == nullptr) {
    std::fputs("No output node!!\n", stderr);
    return false;
  }
  std::exception_ptr failed;
  std::thread structure([&] {
    try {
      graph.buildStructure(circuit.index(), circuit.outputNode());
    } catch (...) {
      failed = std::current_exception();
    }
  });
  const bool timed = circuit.propagate(stderr);
  structure.join();
  if (failed) std::rethrow_exception(failed);
  if (!timed) return false;
  graph.readTiming();
  return true;
}

int run(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  CLI::App& app = commandLine.app();
  std::string input;
  gatepaths::Options options;
  std::string bins;
  std::string format = "text";
  app.add_option("--top", options.top, "the K longest and the K shortest paths (default 1)")
      ->option_text("K")
      ->check(tools::countOf("K", kMostPaths, false));
  app.add_flag("--endpoints", options.endpoints,
               "one row per OUT entry with its delays, worst first");
  CLI::Option* histogram =
      app.add_option("--histogram", bins, "the endpoints' longest delays in BINS bars (default 10)")
          ->option_text("[BINS]")
          ->expected(0, 1)
          ->check(tools::countOf("BINS", kMostBins, true));
  app.add_option("--format", format, "text (default) or json")
      ->option_text("FORMAT")
      ->check(CLI::IsMember({"text", "json"}));
  app.add_option("Gate_file", input)->required();
  if (const auto status = commandLine.parse(argc, argv)) return *status;
  if (histogram->count() > 0) options.histogram = bins.empty() ? 10 : std::stoi(bins);
  options.json = format == "json";

  tools::NotedGateFile file;
  if (!file.open(kTool.name, input)) return 1;
  tools::LoadedCircuit circuit;
  gatepaths::ArrivalGraph graph;
  if (!readAndTime(circuit, graph, file.stream(), input)) return 1;
  if (graph.untimedCount() > 0) {
    std::fprintf(stderr, "gatepaths: warning: %u node%s never timed (a cycle through node 0)\n",
                 graph.untimedCount(), graph.untimedCount() == 1 ? "" : "s");
  }
  const std::string name =
      tools::isStandardStream(input) ? "standard input" : tools::baseName(input);
  gatepaths::Report report = gatepaths::buildReport(graph, file.notes(), options, name);
  if (format == "text")
    return tools::writeOutput(kTool.name, "-", gatepaths::textReport(report)) ? 0 : 1;
  if (gatepaths::jsonReport(report, stdout) && std::fflush(stdout) == 0) return 0;
  return tools::fail(kTool.name, "cannot write standard output");
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGuarded(kTool.name, [&] { return run(argc, argv); });
}
