// netlist2gate: converts a netlist in any format the netlist library reads
// (.bench, BLIF, AIGER, structural Verilog) into a gate file that pathspan
// reads, with flip-flops cut and the source's names kept in comment blocks.
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/netlist/cell_netlist.h"
#include "tools/netlist/formats.h"
#include "tools/netlist/gate_file_writer.h"

namespace {

constexpr tools::ToolInfo kTool = {
    "netlist2gate", "IN [OUT.gate]",
    "Convert a netlist into a gate file for pathspan.\n"
    "\n"
    "The format comes from the extension of IN (.bench, .blif, .aag, .aig, .v)\n"
    "or from --format. The gate file goes to OUT.gate, or to standard output\n"
    "when it is not given. Either operand may be '-' for standard input or output.\n"
    "\n"
    "Flip-flops and latches are cut: each output becomes an input node, each\n"
    "input an output entry; comment blocks list them and the source's names.\n"
    "A BLIF hierarchy is flattened; a signal nothing drives becomes an input node.\n"
    "Errors are reported as FILE:LINE: message, with exit status 1.\n"};

int run(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  std::string input;
  std::string output;
  std::string formatName;
  commandLine.app().add_option("IN", input)->required();
  commandLine.app().add_option("OUT.gate", output);
  commandLine.app()
      .add_option("--format", formatName, "read IN as NAME: " + netlist::formatWords())
      ->option_text("NAME");
  bool strict = false;
  bool keepCells = false;
  commandLine.app().add_flag("--strict", strict,
                             "refuse a signal that is used but never driven (BLIF)");
  commandLine.app().add_flag("--keep-cells", keepCells,
                             "keep each BLIF cover and each LUT one node, its logic in "
                             "'! functions:'");
  std::vector<std::string> libraries;
  std::string top;
  commandLine.app()
      .add_option("--liberty", libraries,
                  "read IN as standard-cell Verilog with the cells of LIB (.lib or .lib.gz; "
                  "may be given again)")
      ->allow_extra_args(false)
      ->option_text("LIB");
  commandLine.app()
      .add_option("--top", top,
                  "with --liberty: the top module (default: the one no other module "
                  "instantiates)")
      ->option_text("MODULE");
  if (const auto status = commandLine.parse(argc, argv)) return *status;

  netlist::ReadOptions readOptions;
  readOptions.strict = strict;
  readOptions.keepCells = keepCells;
  const std::string shown = tools::isStandardStream(input) ? "-" : input;
  netlist::Diagnostics diagnostics(tools::displayName(input), kTool.name);
  bool failed = false;
  const netlist::Format* format = netlist::chooseFormat(formatName, shown, failed, diagnostics);
  if (failed) return 1;
  const std::string inputs[] = {input};
  if (!tools::checkOutput(kTool.name, output, inputs)) return 1;
  std::string text;
  if (!tools::readInput(kTool.name, input, text)) return 1;
  if (format == nullptr) {
    format = netlist::guessFormat(text).format;
    if (format == nullptr) {
      if (text.empty()) {
        diagnostics.fileError("the netlist has no outputs");
      } else {
        diagnostics.error("cannot tell the format of standard input; give --format NAME (" +
                          netlist::formatWords() + ")");
      }
      return 1;
    }
  }
  if (!libraries.empty() && std::string_view(format->name) != "verilog") {
    diagnostics.error(std::string("--liberty reads Verilog, not ") + format->title);
    return 1;
  }
  netlist::CellLibrary cells;
  for (const std::string& library : libraries) {
    netlist::Diagnostics libraryDiagnostics(tools::displayName(library), kTool.name);
    if (!netlist::readLibertyFile(library, cells, libraryDiagnostics)) return 1;
  }
  netlist::Netlist circuit;
  if (libraries.empty() ? !netlist::readNetlist(*format, text, readOptions, circuit, diagnostics)
                        : !netlist::readCellVerilog(text, cells, top, circuit, diagnostics)) {
    return 1;
  }
  netlist::WriteOptions options;
  options.tool = kTool.name;
  options.source = shown;
  options.flipFlopOne = format->flipFlopOne;
  options.flipFlopMany = format->flipFlopMany;
  // Large circuits: the source text goes before the gate file is made, and
  // the gate file goes out block by block.
  std::string().swap(text);
  tools::OutputFile file(kTool.name, output, inputs);
  const netlist::GateFileSink sink = [&file](std::string_view block) { return file.write(block); };
  return netlist::writeGateFile(circuit, options, sink, diagnostics) && file.commit() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGuarded(kTool.name, [&] { return run(argc, argv); });
}
