// netlist2gate: converts a netlist in any format the netlist library reads
// (.bench, BLIF, AIGER, structural Verilog) into a gate file that pathspan
// reads, with flip-flops cut and the source's names kept in comment blocks.
#include <string>

#include "tools/common/command_line.h"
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
    "Errors are reported as FILE:LINE: message, with exit status 1.\n"};

std::string formatWords() {
  std::string words;
  for (const netlist::Format& format : netlist::formats()) {
    words += (words.empty() ? "" : ", ") + std::string(format.name);
  }
  return words;
}

int run(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  std::string input;
  std::string output;
  std::string formatName;
  commandLine.app().add_option("IN", input)->required();
  commandLine.app().add_option("OUT.gate", output);
  commandLine.app()
      .add_option("--format", formatName, "read IN as NAME: " + formatWords())
      ->option_text("NAME");
  if (const auto status = commandLine.parse(argc, argv)) return *status;

  const netlist::Format* format = nullptr;
  if (!formatName.empty()) {
    format = netlist::formatNamed(formatName);
    if (format == nullptr) {
      return tools::fail(kTool.name,
                         "unknown format '" + formatName + "' (known: " + formatWords() + ")");
    }
  } else if (!tools::isStandardStream(input)) {
    format = netlist::formatOfPath(input);
    if (format == nullptr) {
      return tools::fail(kTool.name, "cannot tell the format of '" + input +
                                         "' from its extension; give --format NAME (" +
                                         formatWords() + ")");
    }
  }

  const std::string inputs[] = {input};
  if (!tools::checkOutput(kTool.name, output, inputs)) return 1;
  std::string text;
  if (!tools::readInput(kTool.name, input, text)) return 1;
  const std::string shown = tools::isStandardStream(input) ? "-" : input;
  netlist::Diagnostics diagnostics(tools::displayName(input), kTool.name);
  if (format == nullptr) {
    format = netlist::guessFormat(text).format;
    if (format == nullptr) {
      return tools::fail(
          kTool.name,
          "cannot tell the format of standard input; give --format NAME (" + formatWords() + ")");
    }
  }
  if (format->read == nullptr) {
    return tools::fail(kTool.name, std::string("reading ") + format->title + " is not built yet");
  }
  if (!netlist::checkFormat(text, *format, diagnostics)) return 1;

  netlist::Netlist circuit;
  netlist::WriteOptions options;
  options.tool = kTool.name;
  options.source = shown;
  options.flipFlopOne = format->flipFlopOne;
  options.flipFlopMany = format->flipFlopMany;
  if (!format->read(text, circuit, diagnostics)) return 1;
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
