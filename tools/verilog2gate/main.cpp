// verilog2gate: any Verilog design that Yosys reads (RTL, hierarchy,
// flip-flops) into a gate file for pathspan. Yosys reads, flattens and maps
// the design to single-bit gates, and the gates of the source are rebuilt
// from its JSON netlist; with --liberty, a standard-cell netlist goes to
// netlist2gate --liberty instead. No name given on the command line ever
// reaches a shell or a Yosys script: designs are copied under plain names.
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/common/files.h"
#include "tools/common/text.h"
#include "tools/netlist/gate_file_writer.h"
#include "tools/verilog2gate/flow.h"

namespace {

// Turns the command line into one of two runs and returns the exit status. Names and the output
// path are checked first, so a bad argument ends the run before any design is converted. With a
// library, the paths go straight to runLiberty; otherwise convertDesigns fills a Converted, which
// writeCircuit then streams into the gate file. The tool name held here goes along to each of
// these steps for their messages.
constexpr tools::ToolInfo kTool = {
    "verilog2gate",
    "DESIGN.v... [--top-module MODULE] [--flop MODULE[:DATA:OUTPUT]]... [--liberty LIB]... "
    "[-o OUT.gate]",
    "Convert a Verilog design of any style Yosys reads into a gate file for pathspan.\n"
    "\n"
    "Yosys reads the designs and flattens the hierarchy under the top module\n"
    "(--top-module MODULE, or the one Yosys finds); the gates of the source come out as\n"
    "they are written (a nand is one NAND gate), with the source's net names.\n"
    "Flip-flops are cut: each output becomes an input node, each input an\n"
    "output entry. Instances of a module named by --flop are flip-flops; its\n"
    "data input and output are found from its ports, or given as DATA and\n"
    "OUTPUT. With --liberty, DESIGN.v is a standard-cell netlist and goes to\n"
    "netlist2gate --liberty with the cell libraries. A DESIGN.v of '-' is\n"
    "standard input; the gate file goes to OUT.gate, or to standard output.\n"
    "Errors are reported as FILE:LINE: message, with exit status 1.\n"};

// Passes on the status of tools::fail, so that a check can report and leave in one return
// statement.
int complain(const std::string& message) {
  return tools::fail(kTool.name, message);
}

// Splits at each colon and keeps empty pieces: "FF" gives one part, "FF:D:Q" three, and "FF:D"
// two, which is refused. `flop` is written only once all parts have passed, so a false return
// leaves it as it was.
bool parseFlop(const std::string& text, verilog2gate::FlopModule& flop) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t colon = text.find(':', begin);
    // For the last piece `colon` is npos, and the huge count left after the subtraction is cut by
    // substr to the end of the text.
    parts.push_back(text.substr(begin, colon - begin));
    if (colon == std::string::npos) break;
    begin = colon + 1;
  }
  if (parts.size() != 1 && parts.size() != 3) return false;
  for (const std::string& part : parts) {
    if (!verilog2gate::isIdentifier(part)) return false;
  }
  // With the module alone, data and output stay empty, which tells findFlopPorts to look for them
  // among the module's ports.
  flop.module = parts[0];
  if (parts.size() == 3) {
    flop.data = parts[1];
    flop.output = parts[2];
  }
  return true;
}

// Writes the converted design as a gate file.
int writeCircuit(verilog2gate::Converted& converted, const std::vector<std::string>& paths,
                 const std::string& output) {
  netlist::Diagnostics diagnostics(converted.shownFile, kTool.name);
  netlist::WriteOptions write;
  write.tool = kTool.name;
  write.source = converted.source;
  write.flipFlopOne = "flip-flop";
  write.flipFlopMany = "flip-flops";
  tools::OutputFile file(kTool.name, output, paths);
  const netlist::GateFileSink sink = [&file](std::string_view block) { return file.write(block); };
  // The order matters: commit runs only after the whole circuit was written, and a failure of
  // either gives status 1.
  return netlist::writeGateFile(converted.circuit, write, sink, diagnostics) && file.commit() ? 0
                                                                                              : 1;
}

int run(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  std::vector<std::string> paths;
  std::string top;
  std::string output;
  std::vector<std::string> flopTexts;
  std::vector<std::string> libraries;
  commandLine.app().add_option("DESIGN.v", paths)->required();
  commandLine.addTopModule(top, "the top module");
  // Without extra arguments each --flop takes one value, so in "--flop FF a.v" the a.v is still a
  // design.
  commandLine.app()
      .add_option("--flop", flopTexts, "MODULE's instances are flip-flops (DATA in, OUTPUT out)")
      ->option_text("MODULE[:DATA:OUTPUT]")
      ->allow_extra_args(false);
  commandLine.app()
      .add_option("--liberty", libraries, "a cell library for netlist2gate --liberty")
      ->option_text("LIB")
      ->allow_extra_args(false);
  commandLine.addOutput(output, "OUT.gate", "the gate file");
  if (const auto status = commandLine.parse(argc, argv)) return *status;

  // An empty name is let through, since it leaves the choice of the top module to Yosys.
  if (!top.empty() && !verilog2gate::isIdentifier(top)) {
    const char* option = commandLine.app().count("--top") > 0 ? "--top" : "--top-module";
    return complain(option + std::string(" '") + tools::printable(top) + "'" +
                    " is not a Verilog identifier (letters, digits, '_' and '$')");
  }
  verilog2gate::FlowOptions flow;
  flow.paths = paths;
  flow.top = top;
  for (const std::string& text : flopTexts) {
    verilog2gate::FlopModule flop;
    if (!parseFlop(text, flop)) {
      return complain("--flop '" + tools::printable(text) + "'" +
                      " is not MODULE or MODULE:DATA:OUTPUT of Verilog identifiers");
    }
    flow.flops.push_back(flop);
  }
  // Comes before both ways of converting, so that a refused output costs no Yosys run.
  if (!tools::checkOutput(kTool.name, output, paths)) return 1;
  if (!libraries.empty()) {
    // The output path goes along because writeCircuit is not reached on this way.
    return verilog2gate::runLiberty(kTool.name, paths, libraries, top, output);
  }
  verilog2gate::Converted converted;
  // convertDesigns has already printed its messages, so only the status is left to return.
  if (!verilog2gate::convertDesigns(kTool.name, flow, converted)) return 1;
  return writeCircuit(converted, paths, output);
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGuarded(kTool.name, [&] { return run(argc, argv); });
}
