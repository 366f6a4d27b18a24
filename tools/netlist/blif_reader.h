// The BLIF front end: the first .model of the file, with every model it
// instantiates through .subckt flattened into it (names inside an instance
// prefixed MODEL_K/; models it does not use are ignored, with a warning when
// none is used), .inputs and .outputs (may repeat), .names with a
// single-output cover of any width in on-set or off-set form (decomposed as
// cover.h says), .latch (cut; any trigger and initial value), .end (implied at
// the end of the file), '\' continuation, '#' comments, Yosys's $true, $false
// and $undef nets (constants; $undef is 0, with a warning) and .cname, .attr
// and .param lines (ignored), SIS's timing and load directives (skipped, one
// warning per kind) and .exdc networks (skipped, with a warning). A signal
// used but never driven nor declared becomes an input node, with a warning.
// Library cells (.gate, .mlatch) are refused with the command that unmaps them.
#pragma once

#include <string_view>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"

namespace netlist {

/// Adds the top model of `text` to `netlist`; false after the first error,
/// reported as LINE: message. `options.strict` makes a used, undriven signal
/// an error; `options.keepCells` keeps each cover one node.
[[nodiscard]] bool readBlif(std::string_view text, Netlist& netlist, Diagnostics& diagnostics,
                            const ReadOptions& options = {});

}  // namespace netlist
