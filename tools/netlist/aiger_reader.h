// The AIGER front end (the 1.9 definition, which covers older files), ASCII
// `aag` and binary `aig`: header M I L O A with the optional B C J F counts,
// latches with or without reset values, outputs and bad-state properties,
// the symbol table and the comment section.
//
// Mapping: each AND node is a two-input AND gate, each complemented literal
// that is used one INV shared by its users, constants folded (AND with 0 is
// 0, with 1 the other operand) so that none reaches a gate line; an output
// that folds to a constant is left out, listed as a constant output, with a
// warning; latches are cut; B entries are outputs; C, J and F entries are
// read and ignored with a warning; ports without a symbol are named i<k>,
// l<k>, o<k>, b<k>. The AIG is never restructured. A latch whose next state
// is constant becomes an input node and a constant output.
// Positions are lines in `aag` files and byte offsets in `aig` files.
#pragma once

#include <string_view>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"

namespace netlist {

/// Reads an `aag` file; false after the first error.
[[nodiscard]] bool readAigerAscii(std::string_view text, Netlist& netlist,
                                  Diagnostics& diagnostics);

/// Reads an `aig` file; false after the first error.
[[nodiscard]] bool readAigerBinary(std::string_view text, Netlist& netlist,
                                   Diagnostics& diagnostics);

}  // namespace netlist
