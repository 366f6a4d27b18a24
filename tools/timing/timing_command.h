// `gatepaths --liberty LIB ... NETLIST.v`: a standard-cell netlist timed
// with its libraries' tables (and an SDC file), reported in text or JSON.
#pragma once

namespace timing {

/// Whether the command line asks for the cell netlist's timing (names --liberty).
[[nodiscard]] bool wantsLibertyTiming(int argc, char** argv);

/// The whole run: options, reading, timing and the report; the exit status
/// (0, 1 on an error, 3 when a slack is negative).
int runLibertyTiming(int argc, char** argv);

}  // namespace timing
