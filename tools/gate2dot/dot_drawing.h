// Drawing a timed circuit as a Graphviz DOT graph.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/common/gate_file_notes.h"
#include "tools/common/loaded_circuit.h"
#include "tools/gatepaths/query_names.h"

namespace gate2dot {

/// Above this many nodes a whole drawing is unreadable; only the paths are drawn.
inline constexpr std::size_t kFullGraphLimit = 300;

/// The most nodes a drawing has unless told otherwise: `dot -Tsvg` lays out
/// such a drawing of every shared benchmark circuit in well under 10 s.
inline constexpr std::size_t kDefaultMaxNodes = 600;

/// The fewest nodes a drawing may be held to: the longest path folded to its
/// ends always fits.
inline constexpr std::size_t kLeastMaxNodes = 20;

struct DrawOptions {
  /// Names, cells and cut flip-flop ports from the file's comment blocks.
  const tools::GateFileNotes* notes = nullptr;
  /// Longest paths drawn; above 1 the drawing is cut down to the paths.
  std::size_t top = 1;
  /// The most nodes drawn, at least kLeastMaxNodes. Past it the middles of
  /// long paths are folded into one node each, then the fan-ins of path
  /// nodes are left out, then the last paths.
  std::size_t maxNodes = kDefaultMaxNodes;
};

/// The DOT graph of `circuit`, whose output node exists and which has been
/// timed; `fileName` titles it. Path edges carry the arrival time passed
/// along them.
[[nodiscard]] std::string drawCircuit(tools::LoadedCircuit& circuit, std::string_view fileName,
                                      const DrawOptions& options = {});

/// The same for the paths that `patterns` choose (--from, --through, --to,
/// names or numbers with globs, resolved against the options' notes): their
/// K longest and their shortest, always cut down to the paths. False, with
/// `error` saying which pattern, when a pattern names no node.
[[nodiscard]] bool drawChosenPaths(tools::LoadedCircuit& circuit, std::string_view fileName,
                                   const DrawOptions& options,
                                   const gatepaths::QueryPatterns& patterns, std::string& dot,
                                   gatepaths::QueryError& error);

}  // namespace gate2dot
