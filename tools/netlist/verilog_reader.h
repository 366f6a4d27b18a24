// The structural Verilog front end: one flat module with input/output/wire
// declarations (ranges and escaped identifiers included), the gate primitives
// and, nand, or, nor, xor, xnor, not and buf with any number of inputs, named
// or not, and `assign` of expressions over ~ & | ^, parentheses and the
// constants 1'b0 and 1'b1. Each operator is one gate, and a chain of one
// operator (a & b & c) is one gate of that many inputs; an assign of a bare
// signal is a connection, not a gate. Constants are folded into the gates
// they feed; an output that folds to a constant is left out and listed.
// Anything else (behavioural code, module instances, arithmetic) is refused
// with a hint to convert the design with Yosys first; netlists of cells are
// read with their Liberty libraries by cell_netlist.h.
#pragma once

#include <string_view>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"

namespace netlist {

/// Adds the module of `text` to `netlist`; false after the first error,
/// reported as LINE: message.
[[nodiscard]] bool readVerilog(std::string_view text, Netlist& netlist, Diagnostics& diagnostics);

}  // namespace netlist
