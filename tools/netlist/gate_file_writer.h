// The gate-file writer every front end feeds: checks that need the whole
// netlist (undefined signals, combinational loops named along the loop),
// numbering (a name that is a gate number keeps it, others get the smallest
// free numbers), gates in dependency order, trees of parts for gates too wide
// for one line, lines under 200 characters, and the opening comment blocks
// (summary, `! names:`, `! cut inputs:`/`! cut outputs:`, `! constant outputs:`,
// `! undriven inputs:`, `! cut pins:` as INSTANCE/PIN=N (the register pin
// that cut endpoint N is, in flip-flop order), `! inverting cuts:` (the cut
// inputs of flip-flops that store their data inverted), `! output ports:` as NAME=N in OUT order
// when a port is named apart from its signal, `! cells:` as INSTANCE:CELL=N and `! functions:` as
// PINS:EXPR=N for nodes whose AND type stands in for other logic).
// Flip-flops are cut: each one's output is an IN node, its data input an OUT
// entry after every primary output; `! cut inputs:` lists the former and
// `! cut outputs:` the latter, both in flip-flop order. Output ports named
// apart from their signal are listed in `! names:` after the signals.
//
// Interface (stable; extended only by additions): WriteOptions,
// writeGateFile(netlist, options, out, diagnostics), and the same through a
// sink that takes the text block by block.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"

namespace netlist {

struct WriteOptions {
  std::string tool = "bench2gate";  ///< names the converter on the summary line
  std::string source = "-";         ///< input path as given; "-" is standard input
  const char* flipFlopOne = "DFF";  ///< "3 DFF cut" on the summary line
  const char* flipFlopMany = "DFF";
};

/// Checks `netlist` and appends its gate file to `out`; false after one
/// message, `out` unchanged. A netlist without any output is "FILE: the
/// netlist has no outputs".
[[nodiscard]] bool writeGateFile(const Netlist& netlist, const WriteOptions& options,
                                 std::string& out, Diagnostics& diagnostics);

/// Takes the next block of the gate file; false to stop (after its own message).
using GateFileSink = std::function<bool(std::string_view block)>;

/// The same, handing the text to `sink` in blocks as it is made. After a
/// failure the blocks already handed over are not a whole gate file.
[[nodiscard]] bool writeGateFile(const Netlist& netlist, const WriteOptions& options,
                                 const GateFileSink& sink, Diagnostics& diagnostics);

}  // namespace netlist
