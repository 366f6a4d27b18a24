// gate2dot: draws the circuit of one gate file as a Graphviz DOT graph, with
// the longest delay path in red, the shortest in blue and nodes on both in
// purple. It reads and times the circuit with pathspan's own reader and
// analysis, so the paths drawn are the paths pathspan reports.
#include <cstdio>
#include <string>

#include "tools/common/command_line.h"
#include "tools/common/loaded_circuit.h"
#include "tools/gate2dot/dot_drawing.h"

namespace {

constexpr tools::ToolInfo kTool = {
    "gate2dot", "Gate_file [Dot_file]",
    "Draw the circuit of a gate file as a Graphviz DOT graph.\n"
    "\n"
    "The longest delay path is drawn in red, the shortest in blue, nodes and\n"
    "edges on both in purple; path edges carry the arrival time passed along\n"
    "them. Circuits of more than 300 nodes are drawn as the two paths and the\n"
    "nodes that feed them. The graph goes to Dot_file, or to standard output.\n"
    "Either operand may be '-' for standard input or output.\n"};

int run(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  std::string input;
  std::string output;
  commandLine.app().add_option("Gate_file", input)->required();
  commandLine.app().add_option("Dot_file", output);
  if (const auto status = commandLine.parse(argc, argv)) return *status;

  std::FILE* file = tools::openInput(kTool.name, input);
  if (file == nullptr) return 1;
  tools::LoadedCircuit circuit;
  const bool loaded = circuit.read(file, input, stderr);
  tools::closeInput(file);
  if (!loaded) {
    std::fputs("Error on reading file !!\n", stderr);
    return 1;
  }
  if (circuit.outputNode() == nullptr) {
    std::fputs("No output node!!\n", stderr);
    return 1;
  }
  if (!circuit.propagate(stderr)) return 1;
  const std::string name = tools::isStandardStream(input) ? "standard input" : input;
  return tools::writeOutput(kTool.name, output, gate2dot::drawCircuit(circuit, name)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGuarded(kTool.name, [&] { return run(argc, argv); });
}
