// netlist2gate: converts a netlist in any format the netlist library reads
// (.bench, BLIF, AIGER, structural Verilog) into a gate file that pathspan
// reads, with flip-flops cut and the source's names kept in comment blocks.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/netlist/cell_netlist.h"
#include "tools/netlist/formats.h"
#include "tools/netlist/gate_file_writer.h"
#include "tools/netlist2gate/conversion_proof.h"

namespace {

constexpr tools::ToolInfo kTool = {
    "netlist2gate", "IN [OUT.gate]",
    "Convert a netlist into a gate file for pathspan.\n"
    "\n"
    "The format comes from the extension of IN (.bench, .blif, .aag, .aig, .v)\n"
    "or from --format. The gate file goes to OUT.gate (or -o OUT.gate), or to\n"
    "standard output when it is not given. Either may be '-' for standard input\n"
    "or output.\n"
    "\n"
    "Flip-flops and latches are cut: each output becomes an input node, each\n"
    "input an output entry; comment blocks list them and the source's names.\n"
    "A BLIF hierarchy is flattened; a signal nothing drives becomes an input node.\n"
    "Errors are reported as FILE:LINE: message, with exit status 1. With --prove,\n"
    "ABC's cec then compares the gate file with IN (.bench, BLIF or binary AIGER):\n"
    "exit status 2 when they differ.\n"};

struct Options {
  std::string input;
  std::string output;
  std::string formatName;
  bool strict = false;
  bool keepCells = false;
  bool prove = false;
  std::vector<std::string> libraries;
  std::string top;
};

void addOptions(tools::CommandLine& commandLine, Options& options) {
  CLI::App& app = commandLine.app();
  app.add_option("IN", options.input)->required();
  commandLine.addOutput(options.output, "OUT.gate", "the gate file", "OUT.gate");
  std::vector<std::string> formatNames;
  for (const netlist::Format& format : netlist::formats()) formatNames.emplace_back(format.name);
  // Checked by CLI11, so that a wrong word is worded as in every other tool.
  app.add_option("--format", options.formatName, "read IN as NAME: " + netlist::formatWords())
      ->option_text("NAME")
      ->check(CLI::IsMember(formatNames));
  tools::addStrict(app, options.strict, "refuse a signal that is used but never driven (BLIF)");
  app.add_flag("--keep-cells", options.keepCells,
               "one node per BLIF cover or LUT, its logic in '! functions:'");
  app.add_option("--liberty", options.libraries,
                 "read IN as standard-cell Verilog with the cells of LIB (.lib or .lib.gz; "
                 "may be given again)")
      ->allow_extra_args(false)
      ->option_text("LIB");
  app.add_flag("--prove", options.prove,
               "prove the gate file equivalent to IN with ABC's cec (berkeley-abc)");
  commandLine.addTopModule(options.top,
                           "with --liberty: the top module (default: the one no other module "
                           "instantiates)");
}

// The netlist of `text`, in its format or, with --liberty, as cell Verilog.
bool readCircuit(const Options& options, const netlist::Format& format, std::string& text,
                 netlist::Netlist& circuit, netlist::Diagnostics& diagnostics) {
  if (options.libraries.empty()) {
    netlist::ReadOptions read;
    read.strict = options.strict;
    read.keepCells = options.keepCells;
    return netlist::readNetlist(format, text, read, circuit, diagnostics);
  }
  if (std::string_view(format.name) != "verilog") {
    diagnostics.error(std::string("--liberty reads Verilog, not ") + format.title);
    return false;
  }
  netlist::CellLibrary cells;
  for (const std::string& library : options.libraries) {
    netlist::Diagnostics libraryDiagnostics(tools::displayName(library), kTool.name);
    if (!netlist::readLibertyFile(library, cells, libraryDiagnostics)) return false;
  }
  // The text goes as soon as it is read, before the gates are made.
  return netlist::readCellVerilog(std::move(text), cells, options.top, circuit, diagnostics);
}

// Whether --prove can be followed: ABC is there and reads IN's format; the
// program in `abc`, false after a message.
bool canProve(const Options& options, const netlist::Format& format, std::string& abc) {
  if (!options.libraries.empty()) {
    tools::fail(kTool.name, "--prove takes no --liberty: ABC reads no cell netlist");
    return false;
  }
  if (!netlist2gate::abcReads(format.name)) {
    tools::fail(kTool.name, std::string("--prove reads IN with ABC, which reads .bench, BLIF and "
                                        "binary AIGER, not ") +
                                format.title);
    return false;
  }
  abc = netlist2gate::abcProgram();
  if (abc.empty()) {
    tools::fail(kTool.name, "--prove needs ABC: install the Debian package 'berkeley-abc'");
    return false;
  }
  return true;
}

// ABC's verdict on the gate file written from `source`, as the exit status.
int prove(const std::string& abc, const std::string& input, const netlist::Format& format,
          const std::string& source, const std::string& gateFile) {
  const netlist2gate::Proof proof =
      netlist2gate::proveConversion(abc, source, format.name, gateFile);
  const std::string shown = "'" + tools::displayName(input) + "'";
  switch (proof.verdict) {
    case netlist2gate::Proof::Verdict::Equivalent:
      std::fprintf(stderr, "%s: proved: the gate file is equivalent to %s (ABC's cec)\n",
                   kTool.name, shown.c_str());
      return tools::kSuccess;
    case netlist2gate::Proof::Verdict::Different:
      std::fputs(proof.said.c_str(), stderr);
      tools::fail(kTool.name, "the gate file is NOT equivalent to " + shown + " (ABC's cec)");
      return tools::kCheckFailed;
    case netlist2gate::Proof::Verdict::Failed:
      break;
  }
  if (proof.ran) {
    std::fputs(proof.said.c_str(), stderr);
  } else {
    tools::fail(kTool.name, proof.said);
  }
  return tools::fail(kTool.name, "ABC could not compare the gate file with " + shown);
}

int run(int argc, char** argv) {
  tools::CommandLine commandLine(kTool);
  Options options;
  addOptions(commandLine, options);
  if (const auto status = commandLine.parse(argc, argv)) return *status;

  const std::string& input = options.input;
  const std::string shown = tools::isStandardStream(input) ? "-" : input;
  netlist::Diagnostics diagnostics(tools::displayName(input), kTool.name);
  bool failed = false;
  const netlist::Format* format =
      netlist::chooseFormat(options.formatName, shown, failed, diagnostics);
  if (failed) return 1;
  // The libraries are inputs too: writing over one would lose it.
  std::vector<std::string> inputs = {input};
  inputs.insert(inputs.end(), options.libraries.begin(), options.libraries.end());
  if (!tools::checkOutput(kTool.name, options.output, inputs)) return 1;
  std::string text;
  if (!tools::readInput(kTool.name, input, text)) return 1;
  if (format == nullptr) format = netlist::guessInputFormat(text, diagnostics);
  if (format == nullptr) return 1;
  std::string abc;
  if (options.prove && !canProve(options, *format, abc)) return 1;
  // The proof reads the source's bytes and the gate file's again.
  const std::string source = options.prove ? text : std::string();
  std::string written;
  netlist::Netlist circuit;
  if (!readCircuit(options, *format, text, circuit, diagnostics)) return 1;
  netlist::WriteOptions write;
  write.tool = kTool.name;
  write.source = shown;
  write.flipFlopOne = format->flipFlopOne;
  write.flipFlopMany = format->flipFlopMany;
  // Large circuits: the source text goes before the gate file is made, and
  // the gate file goes out block by block.
  std::string().swap(text);
  tools::OutputFile file(kTool.name, options.output, inputs);
  const netlist::GateFileSink sink = [&](std::string_view block) {
    if (options.prove) written.append(block);
    return file.write(block);
  };
  if (!netlist::writeGateFile(circuit, write, sink, diagnostics) || !file.commit()) return 1;
  return options.prove ? prove(abc, input, *format, source, written) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGuarded(kTool.name, [&] { return run(argc, argv); });
}
