// gate2dot: draws the circuit of one gate file as a Graphviz DOT graph, with
// the longest delay path in red, the shortest in blue and nodes on both in
// purple. It reads and times the circuit with pathspan's own reader and
// analysis, so the paths drawn are the paths pathspan reports.
#include <cstdio>
#include <string>

#include "tools/common/command_line.h"
#include "tools/common/gate_file_notes.h"
#include "tools/common/loaded_circuit.h"
#include "tools/common/text.h"
#include "tools/gate2dot/dot_drawing.h"
#include "tools/gatepaths/path_query.h"

namespace {

// The 300 in this text is typed by hand, so a change to kFullGraphLimit has to be repeated here.
constexpr tools::ToolInfo kTool = {
    "gate2dot", "Gate_file [Dot_file]",
    "Draw the circuit of a gate file as a Graphviz DOT graph.\n"
    "\n"
    "The longest delay path is drawn in red, the shortest in blue, nodes and\n"
    "edges on both in purple; path edges carry the arrival time passed along\n"
    "them; nodes carry their names (from the file's '! names:' block) and\n"
    "delays (and cells, from '! cells:'), and cut flip-flop ports are dashed.\n"
    "Circuits of more than 300 nodes, and drawings of more paths (--top), show\n"
    "only the paths and the direct fan-ins of their nodes; past --max-nodes the\n"
    "middle of each long stretch of the paths is folded into one dashed node\n"
    "that says how many nodes it stands for, then the fan-ins are left out,\n"
    "then the last paths. --from, --through and --to (names or numbers, with\n"
    "* and ? globs, as gatepaths takes them) draw only the paths they choose.\n"
    "The graph goes to Dot_file (or -o Dot_file), or to standard output.\n"
    "Either operand may be '-' for standard input or output.\n"};

// Returns the exit status. The output is checked before the circuit is read and timed, and the
// graph is built whole in memory, so a failed read or a bad pattern returns before writeOutput is
// reached.
int run(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  std::string input;
  std::string output;
  commandLine.app().add_option("Gate_file", input)->required();
  commandLine.addOutput(output, "Dot_file", "the graph", "Dot_file");
  gate2dot::DrawOptions options;
  commandLine.app()
      .add_option("--top", options.top, "draw the K longest paths (orange after the first)")
      ->option_text("K")
      ->check(tools::countOf("K", 1000));
  // The lower bound passed to the check is kLeastMaxNodes (20), because the drawing functions
  // require maxNodes to be at least that.
  commandLine.app()
      .add_option("--max-nodes", options.maxNodes,
                  "draw at most N nodes, folding long paths (default " +
                      std::to_string(gate2dot::kDefaultMaxNodes) + ")")
      ->option_text("N")
      ->check(tools::countOf("N", 1000000, false, gate2dot::kLeastMaxNodes));
  // Patterns stay plain text here; they can be resolved to nodes only once the circuit and its
  // notes are loaded.
  gatepaths::QueryPatterns query;
  tools::addPathChoice(commandLine.app(), query.from, query.through, query.to, "draw ");
  // A status that is present ends the run, even if its value is 0.
  if (const auto status = commandLine.parse(argc, argv)) return *status;

  const std::string inputs[] = {input};
  if (!tools::checkOutput(kTool.name, output, inputs)) return 1;
  tools::NotedGateFile file;
  if (!file.open(kTool.name, input)) return 1;
  tools::LoadedCircuit circuit;
  if (!circuit.readAndTime(file.stream(), input, stderr)) return 1;
  // Only a pointer is kept, so `file` must outlive both drawing calls below.
  options.notes = &file.notes();
  std::string drawing;
  // One pattern of any kind is enough to leave this branch: with just --to given, a circuit of 50
  // nodes is cut down to the chosen paths too.
  if (query.from.empty() && query.through.empty() && query.to.empty()) {
    drawing = gate2dot::drawCircuit(circuit, tools::displayName(input), options);
  } else if (gatepaths::QueryError error; !gate2dot::drawChosenPaths(
                 circuit, tools::displayName(input), options, query, drawing, error)) {
    // A pattern that names no node is reported as a command line error, though it is found only
    // after the circuit has been read.
    return commandLine.reject(tools::namesNoNode(error.option, error.pattern));
  }
  return tools::writeOutput(kTool.name, output, drawing, inputs) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGuarded(kTool.name, [&] { return run(argc, argv); });
}
