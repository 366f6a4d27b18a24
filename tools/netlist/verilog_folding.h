// The folding of a parsed Verilog module into the netlist: an explicit-stack
// depth-first walk from every driven net and output, so that statements may
// come in any order and deep circuits need no recursion. Constants fold into
// the gates they feed; an output that folds to a constant is left out and
// listed; a loop through assigns alone is reported.
#pragma once

#include <string>
#include <vector>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/liberty_function.h"
#include "tools/netlist/netlist.h"
#include "tools/netlist/verilog_parser.h"

namespace netlist::verilog {

/// A cell function ready for its instances: the node's operands in the
/// cell's pin order (states last), and for each name of the function the
/// operand it reads, inverted for a state's second variable (IQN).
struct PreparedFunction {
  struct Source {
    int pin = -1;    ///< index in the cell's pins, or -1 for a state
    int state = -1;  ///< index in the cell's states
  };
  LibertyFunction function;
  std::vector<Source> operands;
  std::vector<std::string> labels;  ///< per operand, as `! functions:` names it
  std::vector<std::uint32_t> operandOfName;
  std::vector<bool> invertedName;
};

/// Defines the gates, flip-flops and outputs of `graph` in `netlist`, its
/// Cell nodes through `prepared`; false after one error.
[[nodiscard]] bool foldModule(const ModuleGraph& graph, Netlist& netlist, Diagnostics& diagnostics,
                              const std::vector<PreparedFunction>* prepared = nullptr);

}  // namespace netlist::verilog
