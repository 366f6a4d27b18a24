// The folding of a parsed Verilog module into the netlist: an explicit-stack
// depth-first walk from every driven net and output, so that statements may
// come in any order and deep circuits need no recursion. Constants fold into
// the gates they feed; an output that folds to a constant is left out and
// listed; a loop through assigns alone is reported.
#pragma once

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"
#include "tools/netlist/verilog_parser.h"

namespace netlist::verilog {

/// Defines the gates and outputs of `graph` in `netlist`; false after one error.
[[nodiscard]] bool foldModule(const ModuleGraph& graph, Netlist& netlist, Diagnostics& diagnostics);

}  // namespace netlist::verilog
