// Drawing a timed circuit as a Graphviz DOT graph.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/common/gate_file_notes.h"
#include "tools/common/loaded_circuit.h"

namespace gate2dot {

/// Above this many nodes a whole drawing is unreadable; only the paths are drawn.
inline constexpr std::size_t kFullGraphLimit = 300;

struct DrawOptions {
  /// Names and cut flip-flop ports from the file's comment blocks.
  const tools::GateFileNotes* notes = nullptr;
  /// Longest paths drawn; above 1 the drawing is cut down to the paths.
  std::size_t top = 1;
};

/// The DOT graph of `circuit`, whose output node exists and which has been
/// timed; `fileName` titles it. Path edges carry the arrival time passed
/// along them.
[[nodiscard]] std::string drawCircuit(tools::LoadedCircuit& circuit, std::string_view fileName,
                                      const DrawOptions& options = {});

}  // namespace gate2dot
