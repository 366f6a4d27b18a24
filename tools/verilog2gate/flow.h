// The verilog2gate flow: the designs are copied under plain names, Yosys
// reads, flattens and maps them with a script that keeps the source's gates
// and registers as written and shrinks only the word-level logic of RTL, and
// the gates are rebuilt from its JSON netlist. A cell netlist with Liberty
// libraries goes to netlist2gate instead.
#pragma once

#include <string>
#include <vector>

#include "tools/netlist/netlist.h"
#include "tools/verilog2gate/yosys_json.h"
#include "tools/verilog2gate/yosys_run.h"

namespace verilog2gate {

/// What the command line asks for.
struct FlowOptions {
  std::vector<std::string> paths;  ///< the designs; "-" is standard input
  std::string top;                 ///< the top module, or "" for the one Yosys finds
  std::vector<FlopModule> flops;
};

/// A converted design, ready for the gate-file writer.
struct Converted {
  netlist::Netlist circuit;
  std::string shownFile;  ///< the file messages name (the one with the top module)
  std::string source;     ///< "a.v b.v, top NAME" for the summary line
};

/// The Yosys script for `designs` (`included[i]`: design i has an include
/// folder link), with `top` and the flip-flop modules as black boxes.
[[nodiscard]] std::string yosysScript(const std::vector<Design>& designs,
                                      const std::vector<bool>& included, const std::string& top,
                                      const std::vector<FlopModule>& flops);

/// Converts the designs; false after messages on standard error.
[[nodiscard]] bool convertDesigns(const char* tool, const FlowOptions& options,
                                  Converted& converted);

/// Hands one cell netlist and its libraries to netlist2gate --liberty;
/// returns the exit status.
int runLiberty(const char* tool, const std::vector<std::string>& designs,
               const std::vector<std::string>& libraries, const std::string& top,
               const std::string& output);

/// What Yosys's log says it is executing last ("PROC pass"), or "".
[[nodiscard]] std::string lastPass(std::string_view log);

/// Yosys's own lines of `kind` ("ERROR", "Warning:"), without the warnings
/// of the script's own making (a flip-flop module the design lacks).
[[nodiscard]] std::string linesWith(const std::string& log, const char* kind);

/// What to tell the user when Yosys ended with `status` and wrote `log`:
/// whether it ran out of memory.
[[nodiscard]] bool ranOutOfMemory(int status, std::string_view log);

}  // namespace verilog2gate
