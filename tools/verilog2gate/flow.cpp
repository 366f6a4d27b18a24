// The verilog2gate flow from the designs to a netlist for the gate-file writer.
#include "tools/verilog2gate/flow.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/common/files.h"
#include "tools/common/text.h"
#include "tools/netlist/formats.h"

namespace verilog2gate {

namespace {

// Runs past this many seconds say on standard error what they are doing,
// when a person watches it: a log or a script's capture gets no progress.
constexpr double kQuietSeconds = 3.0;
constexpr double kProgressEvery = 10.0;

int complain(const char* tool, const std::string& message) {
  return tools::fail(tool, message);
}

// A design that is a folder or holds nothing is refused as FILE: message.
bool readDesign(const char* tool, const std::string& path, std::string& text) {
  struct stat status;
  if (!tools::isStandardStream(path) && stat(path.c_str(), &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    std::fprintf(stderr, "%s: is a folder, not a Verilog file\n", tools::printable(path).c_str());
    return false;
  }
  if (!tools::readInput(tool, path, text)) return false;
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

// Copies each design into the work folder under a plain name, with a link to
// its folder for `include.
bool copyDesigns(const char* tool, const std::vector<Design>& designs,
                 std::vector<std::string>& texts, WorkFolder& work, std::vector<bool>& included) {
  for (std::size_t i = 0; i < designs.size(); ++i) {
    if (!work.write(tool, designs[i].plain, texts[i])) return false;
    std::string().swap(texts[i]);
    // `include finds files beside the design through a link of a plain name.
    const std::string folder =
        tools::isStandardStream(designs[i].path) ? "" : folderOf(designs[i].path);
    included.push_back(!folder.empty());
    if (!folder.empty() && !work.link(tool, "include" + std::to_string(i + 1), folder)) {
      return false;
    }
  }
  return true;
}

// The file's text, or false without a word (the log of a pass still running).
bool readQuietly(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

std::string wholeSeconds(double seconds) {
  return std::to_string(static_cast<long>(seconds)) + " s";
}

// Says now and then which pass Yosys is at, once a run has taken a while.
class Progress {
 public:
  Progress(const char* tool, std::string passLog)
      : tool_(tool), passLog_(std::move(passLog)), watched_(isatty(STDERR_FILENO) == 1) {}

  void tick(double seconds) {
    if (!watched_ || seconds < next_) return;
    next_ = seconds < kQuietSeconds ? kQuietSeconds : seconds + kProgressEvery;
    if (seconds < kQuietSeconds) return;
    std::string log;
    std::string pass;
    if (readQuietly(passLog_, log)) pass = lastPass(log);
    std::fprintf(stderr, "%s: %s, Yosys is %s\n", tool_, wholeSeconds(seconds).c_str(),
                 pass.empty() ? "starting" : ("at its " + pass).c_str());
    shown_ = true;
  }
  [[nodiscard]] bool shown() const { return shown_; }

 private:
  const char* tool_;
  std::string passLog_;
  bool watched_;
  double next_ = kQuietSeconds;
  bool shown_ = false;
};

// Runs the script in the work folder; its errors and warnings go to standard
// error with the user's names, and the JSON netlist it wrote into `json`.
bool runYosys(const char* tool, WorkFolder& work, const std::vector<Design>& designs,
              std::string& json, bool& slow) {
  const std::string log = work.claim("yosys.log");
  const std::string passLog = work.claim("passes.log");
  const std::string jsonPath = work.claim("design.json");
  const char* named = std::getenv("YOSYS");
  const std::string yosys = named != nullptr && *named != '\0' ? named : "yosys";
  int error = 0;
  Progress progress(tool, passLog);
  const auto start = std::chrono::steady_clock::now();
  const int status = runIn(work.path(), {yosys, "-q", "-l", "passes.log", "-s", "script.ys"}, log,
                           error, [&progress](double seconds) { progress.tick(seconds); });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  slow = progress.shown();
  if (status < 0 && error == ENOENT) {
    complain(tool, "yosys not found: install the Debian package 'yosys' (apt-get install yosys)");
    return false;
  }
  if (status < 0) {
    complain(tool, "cannot run yosys: " + std::string(std::strerror(error)));
    return false;
  }
  std::string messages;
  if (!tools::readInput(tool, log, messages)) return false;
  messages = userMessages(messages, designs);
  if (ranOutOfMemory(status, messages)) {
    std::string passes;
    std::string pass;
    if (readQuietly(passLog, passes)) pass = lastPass(passes);
    complain(tool, "Yosys ran out of memory after " + wholeSeconds(seconds) +
                       (pass.empty() ? "" : " in its " + pass) +
                       ": the design maps to more logic than this machine holds");
    return false;
  }
  if (status != 0) {
    const std::string errors = linesWith(messages, "ERROR");
    std::fputs((errors.empty() ? messages : errors).c_str(), stderr);
    // A module no design defines is most often a library cell.
    const bool cells = errors.find("is not part of the design") != std::string::npos;
    complain(tool, cells ? "Yosys could not read or map the design: for a standard-cell netlist, "
                           "give its cell library with --liberty LIB"
                         : "Yosys could not read or map the design");
    return false;
  }
  std::fputs(linesWith(messages, "Warning:").c_str(), stderr);
  return tools::readInput(tool, jsonPath, json);
}

// Rebuilds the gates from Yosys's JSON netlist.
bool rebuildGates(const char* tool, std::string& text, const std::vector<std::string>& paths,
                  const std::vector<Design>& designs, JsonOptions& options, Converted& converted) {
  YosysNetlist yosysNetlist;
  const bool parsed = parseYosysJson(text, yosysNetlist);
  std::string().swap(text);
  if (!parsed) return complain(tool, "Yosys wrote a netlist that is not JSON") == 0;
  // Places are lines of the file that holds the top module.
  options.sourceFile = topModuleFile(yosysNetlist);
  converted.shownFile = tools::displayName(paths[0]);
  for (const Design& design : designs) {
    if (design.plain == options.sourceFile) converted.shownFile = tools::displayName(design.path);
  }
  netlist::Diagnostics diagnostics(converted.shownFile, tool);
  std::string topName;
  if (!readYosysJson(yosysNetlist, options, converted.circuit, topName, diagnostics)) return false;
  // The summary names the files (without their folders) and the top module.
  std::string source;
  for (const std::string& path : paths) {
    source +=
        (source.empty() ? "" : " ") +
        (tools::isStandardStream(path) ? std::string("standard input") : tools::baseName(path));
  }
  converted.source = source + ", top " + topName;
  return true;
}

}  // namespace

std::string yosysScript(const std::vector<Design>& designs, const std::vector<bool>& included,
                        const std::string& top, const std::vector<FlopModule>& flops) {
  std::string script;
  for (std::size_t i = 0; i < designs.size(); ++i) {
    script += "read_verilog -sv";
    if (included[i]) script += " -I include" + std::to_string(i + 1);
    script += " " + designs[i].plain + "\n";
  }
  script += top.empty() ? "hierarchy -check -auto-top\n" : "hierarchy -check -top " + top + "\n";
  // '=' selects a module that is already a black box (a stub) as well.
  for (const auto& flop : flops) script += "blackbox =" + flop.module + "\n";
  // proc without its opt_expr: nothing of the source is merged or removed.
  script += "proc -noopt\nflatten\n";
  // The source's one-bit gates and its instances are kept as written; a
  // register that nothing reads goes (b15 assigns one temporary in two
  // always blocks, and both registers made of it are dead). Only the
  // word-level cells of RTL (comparisons, arithmetic, multiplexers,
  // memories) are folded, merged and narrowed before they are mapped: a
  // 32-bit `integer` compared, divided or selected on would otherwise map to
  // millions of gates (b14: 1.66 million, 8 GB).
  script +=
      "select -set gates t:$and t:$or %u t:$xor %u t:$xnor %u t:$not %u t:$pos %u "
      "r:Y_WIDTH=1 %i t:$_*_ %u\n"
      "setattr -set keep 1 @gates c:* t:$* %d\n"
      "opt_expr -mux_undef t:$* a:keep %d\n"
      "opt_merge t:$* a:keep %d\n"
      "opt_muxtree\n"
      "opt_reduce t:$* a:keep %d\n"
      "wreduce t:$* a:keep %d\n"
      "peepopt t:$* a:keep %d\n"
      "opt_clean\n"
      "memory\n"
      "opt_expr -mux_undef t:$* a:keep %d\n"
      "opt_merge t:$* a:keep %d\n"
      "opt_clean\n";
  // async2sync and dffunmap leave plain flip-flops.
  script += "async2sync\ndffunmap\ntechmap\nwrite_json design.json\n";
  return script;
}

std::string lastPass(std::string_view log) {
  // Frontends are left out: techmap reads its own library with one.
  static constexpr std::string_view kExecuting = "Executing ";
  std::size_t before = log.size();
  while (before > 0) {
    const std::size_t at = log.rfind(kExecuting, before - 1);
    if (at == std::string_view::npos) return "";
    before = at;
    const std::size_t begin = at + kExecuting.size();
    const std::size_t end = log.find_first_of("(:\n", begin);
    if (end == std::string_view::npos) continue;
    std::string_view pass = log.substr(begin, end - begin);
    while (!pass.empty() && (pass.back() == ' ' || pass.back() == '.')) pass.remove_suffix(1);
    if (pass.size() > 5 && pass.substr(pass.size() - 5) == " pass") return std::string(pass);
  }
  return "";
}

std::string linesWith(const std::string& log, const char* kind) {
  std::string lines;
  std::size_t begin = 0;
  while (begin < log.size()) {
    std::size_t end = log.find('\n', begin);
    if (end == std::string::npos) end = log.size();
    const std::string_view line(log.data() + begin, end - begin);
    begin = end + 1;
    if (line.find(kind) == std::string_view::npos) continue;
    // The script names every --flop module; one the design lacks needs no word.
    if (line.find("Warning: Selection \"") != std::string_view::npos &&
        line.find("\" did not match any module.") != std::string_view::npos) {
      continue;
    }
    lines.append(line).append("\n");
  }
  return lines;
}

bool ranOutOfMemory(int status, std::string_view log) {
  if (status == 128 + SIGKILL) return true;  // the kernel's out-of-memory killer
  return status != 0 && (log.find("std::bad_alloc") != std::string_view::npos ||
                         log.find("Out of memory") != std::string_view::npos ||
                         log.find("Cannot allocate memory") != std::string_view::npos);
}

bool convertDesigns(const char* tool, const FlowOptions& flow, Converted& converted) {
  std::vector<Design> designs;
  std::vector<std::string> texts(flow.paths.size());
  for (std::size_t i = 0; i < flow.paths.size(); ++i) {
    if (!readDesign(tool, flow.paths[i], texts[i])) return false;
    designs.push_back({flow.paths[i], "design" + std::to_string(i + 1) + ".v"});
  }
  WorkFolder work;
  if (!work.create(tool)) return false;
  std::vector<bool> included;
  if (!copyDesigns(tool, designs, texts, work, included)) return false;
  if (!work.write(tool, "script.ys", yosysScript(designs, included, flow.top, flow.flops))) {
    return false;
  }
  std::string json;
  bool slow = false;
  if (!runYosys(tool, work, designs, json, slow)) return false;
  if (slow) {
    std::fprintf(stderr, "%s: Yosys is done; rebuilding the gates from its %zu MB netlist\n", tool,
                 json.size() >> 20);
  }
  JsonOptions options;
  options.flops = flow.flops;
  return rebuildGates(tool, json, flow.paths, designs, options, converted);
}

int runLiberty(const char* tool, const std::vector<std::string>& designs,
               const std::vector<std::string>& libraries, const std::string& top,
               const std::string& output) {
  if (designs.size() != 1) return complain(tool, "--liberty takes one DESIGN.v, a cell netlist");
  const std::string program = netlist2gateProgram();
  std::vector<std::string> argv = {program};
  for (const std::string& library : libraries) argv.insert(argv.end(), {"--liberty", library});
  if (!top.empty()) argv.insert(argv.end(), {"--top-module", top});
  argv.insert(argv.end(), {"--", designs[0], output.empty() ? "-" : output});
  int error = 0;
  const int status = runInherited(argv, error);
  if (status < 0) {
    return complain(tool, "cannot run netlist2gate: " + std::string(std::strerror(error)));
  }
  return status == 0 ? 0 : 1;
}

}  // namespace verilog2gate
