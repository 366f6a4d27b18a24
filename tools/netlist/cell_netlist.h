// Standard-cell Verilog read with Liberty libraries: the top module (named,
// or the one no other module instantiates) with the modules it instantiates
// flattened into it (names inside INSTANCE/), one node per functional output
// of each cell instance, its inputs the pins its function reads in the
// cell's pin order, and each flip-flop or latch (`ff`, `latch`,
// `statetable`) cut. Clock, clear and preset pins feed nothing. Instances
// of cells without logic (no output function, no state), and instances
// without connections of cells no library has (tap cells), are skipped and
// counted.
#pragma once

#include <string>
#include <string_view>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/liberty_reader.h"
#include "tools/netlist/netlist.h"

namespace netlist {

/// Adds the top module of `text` to `netlist`; `top` names it, or is empty
/// to find it. False after the first error, reported as LINE: message.
/// The text is let go of as soon as it is read, before the gates are made.
[[nodiscard]] bool readCellVerilog(std::string text, const CellLibrary& library,
                                   std::string_view top, Netlist& netlist,
                                   Diagnostics& diagnostics);

}  // namespace netlist
