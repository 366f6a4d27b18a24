// The .bench front end: INPUT(x), OUTPUT(y), y = TYPE(a, b, ...) with the
// types NOT, BUFF/BUF, AND, OR, NAND, NOR, XOR, XNOR and DFF (a flip-flop),
// in any case, one statement per line, '#' comments; and ABC's LUT form,
// y = LUT 0xTABLE (a, ...) with y = vdd / y = gnd, through the covers of
// cover.h. Statements may come in any order; whole-netlist checks (undefined
// signals, loops) are the writer's.
#pragma once

#include <string_view>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"

namespace netlist {

/// Adds the statements of `text` to `netlist`; false after the first error,
/// reported as LINE: message. With options.keepCells each LUT is one node.
[[nodiscard]] bool readBench(std::string_view text, Netlist& netlist, Diagnostics& diagnostics,
                             const ReadOptions& options = {});

}  // namespace netlist
