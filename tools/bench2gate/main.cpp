// bench2gate: converts a netlist in the .bench format (INPUT(x), OUTPUT(y),
// y = NAND(a, b), q = DFF(d)) into a gate file that pathspan reads. Flip-flops
// are cut, statements may come in any order, and the gate file comes out in
// dependency order with every line shorter than 200 characters.
#include <string>

#include "tools/common/command_line.h"
#include "tools/netlist/formats.h"
#include "tools/netlist/gate_file_writer.h"

namespace {

constexpr tools::ToolInfo kTool = {
    "bench2gate", "IN.bench [OUT.gate]",
    "Convert a .bench netlist into a gate file for pathspan.\n"
    "\n"
    "The gate file goes to OUT.gate (or -o OUT.gate), or to standard output when\n"
    "it is not given.\n"
    "Either operand may be '-' for standard input or output.\n"
    "\n"
    "Gates: NOT, BUFF (or BUF), AND, OR, NAND, NOR, XOR, XNOR, in any case.\n"
    "DFF is cut: its output becomes an input node, its input an output node.\n"
    "Errors are reported as FILE:LINE: message, with exit status 1.\n"};

int run(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  std::string input;
  std::string output;
  netlist::ReadOptions read;
  commandLine.app().add_option("IN.bench", input)->required();
  commandLine.addOutput(output, "OUT.gate", "the gate file", "OUT.gate");
  commandLine.app().add_flag("--keep-cells", read.keepCells,
                             "one node per LUT, its logic in '! functions:'");
  if (const auto status = commandLine.parse(argc, argv)) return *status;

  const std::string inputs[] = {input};
  if (!tools::checkOutput(kTool.name, output, inputs)) return 1;
  std::string text;
  if (!tools::readInput(kTool.name, input, text)) return 1;
  netlist::Netlist circuit;
  netlist::Diagnostics diagnostics(tools::displayName(input), kTool.name);
  netlist::WriteOptions options;
  options.tool = kTool.name;
  options.source = input;
  std::string gateFile;
  if (!netlist::readNetlist(*netlist::formatNamed("bench"), text, read, circuit, diagnostics) ||
      !netlist::writeGateFile(circuit, options, gateFile, diagnostics)) {
    return 1;
  }
  return tools::writeOutput(kTool.name, output, gateFile, inputs) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGuarded(kTool.name, [&] { return run(argc, argv); });
}
