// Where the engine's constraints come from: an SDC file, read by the SDC
// reader over this design (ports, instances and their pins' roles) and
// turned into the engine's vertices and the library's units; or, without
// one, an ideal clock at each input port that a register's clock pin loads.
#pragma once

#include <string>

#include "tools/timing/liberty_timing.h"
#include "tools/timing/timing_constraints.h"
#include "tools/timing/timing_design.h"

namespace timing {

/// Clocks of `period` named after the inputs that a clock pin of a check or
/// a clock-to-output arc loads; inputs arrive at 0 and outputs are required
/// at the period, both on the first such clock (a virtual one named
/// "default" when there is none).
[[nodiscard]] Constraints defaultConstraints(const TimingLibrary& library, const Design& design,
                                             double period);

/// Reads the SDC file at `path`. Warnings go to `messages`; false after an
/// error, "FILE:LINE: message" in `messages`.
[[nodiscard]] bool readConstraints(const std::string& path, const TimingLibrary& library,
                                   const Design& design, Constraints& constraints,
                                   std::string& messages);

}  // namespace timing
