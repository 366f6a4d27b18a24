// The BLIF front end: the first .model of the file (the others are ignored
// with a warning), .inputs and .outputs (may repeat), .names with a
// single-output cover of any width in on-set or off-set form (decomposed as
// cover.h says), .latch (cut; any trigger and initial value), .end (implied at
// the end of the file), '\' continuation, '#' comments, Yosys's $true, $false
// and $undef nets (constants; $undef is 0, with a warning) and .cname, .attr
// and .param lines (ignored). Library cells (.gate, .mlatch) and hierarchy
// (.subckt) are refused with the command that unmaps or flattens the file.
#pragma once

#include <string_view>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"

namespace netlist {

/// Adds the top model of `text` to `netlist`; false after the first error,
/// reported as LINE: message.
[[nodiscard]] bool readBlif(std::string_view text, Netlist& netlist, Diagnostics& diagnostics);

}  // namespace netlist
