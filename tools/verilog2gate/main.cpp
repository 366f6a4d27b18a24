// verilog2gate: any Verilog design that Yosys reads (RTL, hierarchy,
// flip-flops) into a gate file for pathspan. Yosys reads, flattens and maps
// the design to single-bit gates, and the gates of the source are rebuilt
// from its JSON netlist; with --liberty, a standard-cell netlist goes to
// netlist2gate --liberty instead. No name given on the command line ever
// reaches a shell or a Yosys script: designs are copied under plain names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/common/files.h"
#include "tools/common/text.h"
#include "tools/netlist/formats.h"
#include "tools/netlist/gate_file_writer.h"
#include "tools/verilog2gate/yosys_json.h"
#include "tools/verilog2gate/yosys_run.h"

namespace {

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

using verilog2gate::Design;

int complain(const std::string& message) {
  return tools::fail(kTool.name, message);
}

bool parseFlop(const std::string& text, verilog2gate::FlopModule& flop) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t colon = text.find(':', begin);
    parts.push_back(text.substr(begin, colon - begin));
    if (colon == std::string::npos) break;
    begin = colon + 1;
  }
  if (parts.size() != 1 && parts.size() != 3) return false;
  for (const std::string& part : parts) {
    if (!verilog2gate::isIdentifier(part)) return false;
  }
  flop.module = parts[0];
  if (parts.size() == 3) {
    flop.data = parts[1];
    flop.output = parts[2];
  }
  return true;
}

// A design that is a folder or holds nothing is refused as FILE: message.
bool readDesign(const std::string& path, std::string& text) {
  struct stat status;
  if (!tools::isStandardStream(path) && stat(path.c_str(), &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    std::fprintf(stderr, "%s: is a folder, not a Verilog file\n", tools::printable(path).c_str());
    return false;
  }
  if (!tools::readInput(kTool.name, path, text)) return false;
  // A byte-order mark is skipped, as every netlist front end skips it; Yosys would not.
  text.erase(0, netlist::byteOrderMarkLength(text));
  if (text.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
    std::fprintf(stderr, "%s: empty file, no module to read\n",
                 tools::printable(tools::displayName(path)).c_str());
    return false;
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (folder.empty()) folder = "/";
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return "";
  folder = real;
  std::free(real);
  return folder;
}

std::string yosysScript(const std::vector<Design>& designs, const std::vector<bool>& included,
                        const std::string& top,
                        const std::vector<verilog2gate::FlopModule>& flops) {
  std::string script;
  for (std::size_t i = 0; i < designs.size(); ++i) {
    script += "read_verilog -sv";
    if (included[i]) script += " -I include" + std::to_string(i + 1);
    script += " " + designs[i].plain + "\n";
  }
  script += top.empty() ? "hierarchy -check -auto-top\n" : "hierarchy -check -top " + top + "\n";
  for (const auto& flop : flops) script += "blackbox " + flop.module + "\n";
  // proc without its opt_expr, and no opt pass: nothing of the source is
  // merged or removed. async2sync and dffunmap leave plain flip-flops.
  script +=
      "proc -noopt\nflatten\nasync2sync\ndffunmap\ntechmap\n"
      "write_json design.json\n";
  return script;
}

// Yosys's own lines of `kind` ("ERROR", "Warning:") with the user's names.
std::string linesWith(const std::string& log, const char* kind) {
  std::string lines;
  std::size_t begin = 0;
  while (begin < log.size()) {
    std::size_t end = log.find('\n', begin);
    if (end == std::string::npos) end = log.size();
    const std::string_view line(log.data() + begin, end - begin);
    if (line.find(kind) != std::string_view::npos) lines.append(line).append("\n");
    begin = end + 1;
  }
  return lines;
}

// NETLIST2GATE, else the netlist2gate beside this program (as installed),
// else the one in the build tree, else the one on PATH.
std::string netlist2gateProgram() {
  const char* named = std::getenv("NETLIST2GATE");
  if (named != nullptr && *named != '\0') return named;
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string path(self, static_cast<std::size_t>(length));
    const std::string folder = path.substr(0, path.rfind('/'));
    for (const std::string& candidate :
         {folder + "/netlist2gate", folder + "/../netlist2gate/netlist2gate"}) {
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "netlist2gate";
}

int runLiberty(const std::vector<std::string>& designs, const std::vector<std::string>& libraries,
               const std::string& top, const std::string& output) {
  if (designs.size() != 1) return complain("--liberty takes one DESIGN.v, a cell netlist");
  const std::string program = netlist2gateProgram();
  std::vector<std::string> argv = {program};
  for (const std::string& library : libraries) argv.insert(argv.end(), {"--liberty", library});
  if (!top.empty()) argv.insert(argv.end(), {"--top-module", top});
  argv.insert(argv.end(), {"--", designs[0], output.empty() ? "-" : output});
  int error = 0;
  const int status = verilog2gate::runInherited(argv, error);
  if (status < 0) return complain("cannot run netlist2gate: " + std::string(std::strerror(error)));
  return status == 0 ? 0 : 1;
}

// Copies each design into the work folder under a plain name, with a link to
// its folder for `include.
bool copyDesigns(const std::vector<Design>& designs, std::vector<std::string>& texts,
                 verilog2gate::WorkFolder& work, std::vector<bool>& included) {
  for (std::size_t i = 0; i < designs.size(); ++i) {
    if (!work.write(kTool.name, designs[i].plain, texts[i])) return false;
    std::string().swap(texts[i]);
    // `include finds files beside the design through a link of a plain name.
    const std::string folder =
        tools::isStandardStream(designs[i].path) ? "" : folderOf(designs[i].path);
    included.push_back(!folder.empty());
    if (!folder.empty() && !work.link(kTool.name, "include" + std::to_string(i + 1), folder)) {
      return false;
    }
  }
  return true;
}

// Runs the script in the work folder; its errors and warnings go to standard
// error with the user's names, and the JSON netlist it wrote into `json`.
bool runYosys(verilog2gate::WorkFolder& work, const std::vector<Design>& designs,
              std::string& json) {
  const std::string log = work.claim("yosys.log");
  const std::string jsonPath = work.claim("design.json");
  const char* named = std::getenv("YOSYS");
  const std::string yosys = named != nullptr && *named != '\0' ? named : "yosys";
  int error = 0;
  const int status = verilog2gate::runIn(work.path(), {yosys, "-q", "-s", "script.ys"}, log, error);
  if (status < 0 && error == ENOENT) {
    complain("yosys not found: install the Debian package 'yosys' (apt-get install yosys)");
    return false;
  }
  if (status < 0) {
    complain("cannot run yosys: " + std::string(std::strerror(error)));
    return false;
  }
  std::string messages;
  if (!tools::readInput(kTool.name, log, messages)) return false;
  messages = verilog2gate::userMessages(messages, designs);
  if (status != 0) {
    const std::string errors = linesWith(messages, "ERROR");
    std::fputs((errors.empty() ? messages : errors).c_str(), stderr);
    complain("Yosys could not read or map the design");
    return false;
  }
  std::fputs(linesWith(messages, "Warning:").c_str(), stderr);
  return tools::readInput(kTool.name, jsonPath, json);
}

// Rebuilds the gates from Yosys's JSON netlist and writes the gate file.
int writeCircuit(std::string& text, const std::vector<std::string>& paths,
                 const std::vector<Design>& designs, verilog2gate::JsonOptions& options,
                 const std::string& output) {
  verilog2gate::YosysNetlist yosysNetlist;
  const bool parsed = verilog2gate::parseYosysJson(text, yosysNetlist);
  std::string().swap(text);
  if (!parsed) return complain("Yosys wrote a netlist that is not JSON");
  // Places are lines of the file that holds the top module.
  options.sourceFile = verilog2gate::topModuleFile(yosysNetlist);
  std::string shownFile = tools::displayName(paths[0]);
  for (const Design& design : designs) {
    if (design.plain == options.sourceFile) shownFile = tools::displayName(design.path);
  }
  netlist::Netlist circuit;
  netlist::Diagnostics diagnostics(shownFile, kTool.name);
  std::string topName;
  if (!verilog2gate::readYosysJson(yosysNetlist, options, circuit, topName, diagnostics)) return 1;

  netlist::WriteOptions write;
  write.tool = kTool.name;
  // The summary names the files (without their folders) and the top module.
  std::string source;
  for (const std::string& path : paths) {
    source +=
        (source.empty() ? "" : " ") +
        (tools::isStandardStream(path) ? std::string("standard input") : tools::baseName(path));
  }
  write.source = source + ", top " + topName;
  write.flipFlopOne = "flip-flop";
  write.flipFlopMany = "flip-flops";
  tools::OutputFile file(kTool.name, output, paths);
  const netlist::GateFileSink sink = [&file](std::string_view block) { return file.write(block); };
  return netlist::writeGateFile(circuit, write, sink, diagnostics) && file.commit() ? 0 : 1;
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

  if (!top.empty() && !verilog2gate::isIdentifier(top)) {
    const char* option = commandLine.app().count("--top") > 0 ? "--top" : "--top-module";
    return complain(option + std::string(" '") + tools::printable(top) + "'" +
                    " is not a Verilog identifier (letters, digits, '_' and '$')");
  }
  verilog2gate::JsonOptions options;
  for (const std::string& text : flopTexts) {
    verilog2gate::FlopModule flop;
    if (!parseFlop(text, flop)) {
      return complain("--flop '" + tools::printable(text) + "'" +
                      " is not MODULE or MODULE:DATA:OUTPUT of Verilog identifiers");
    }
    options.flops.push_back(flop);
  }
  if (!tools::checkOutput(kTool.name, output, paths)) return 1;
  if (!libraries.empty()) return runLiberty(paths, libraries, top, output);

  std::vector<Design> designs;
  std::vector<std::string> texts(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!readDesign(paths[i], texts[i])) return 1;
    designs.push_back({paths[i], "design" + std::to_string(i + 1) + ".v"});
  }
  verilog2gate::WorkFolder work;
  if (!work.create(kTool.name)) return 1;
  std::vector<bool> included;
  if (!copyDesigns(designs, texts, work, included)) return 1;
  if (!work.write(kTool.name, "script.ys", yosysScript(designs, included, top, options.flops))) {
    return 1;
  }
  std::string json;
  if (!runYosys(work, designs, json)) return 1;
  return writeCircuit(json, paths, designs, options, output);
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGuarded(kTool.name, [&] { return run(argc, argv); });
}
