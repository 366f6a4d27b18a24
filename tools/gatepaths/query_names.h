// Names on a command line turned into a query's node sets: patterns (names
// or node numbers with * and ? globs) of --from, --through and --to,
// resolved against the file's names, ports, register pins and instances.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/gate_file_notes.h"
#include "tools/gatepaths/arrival_graph.h"
#include "tools/gatepaths/path_query.h"

namespace gatepaths {

/// The patterns of --from, --through and --to as given on a command line.
struct QueryPatterns {
  std::vector<std::string> from;     ///< any of them
  std::vector<std::string> through;  ///< one set each, in order
  std::vector<std::string> to;       ///< any of them
};

/// A pattern that named no node, and the option it came with.
struct QueryError {
  std::string option;  ///< "--from", "--through" or "--to"
  std::string pattern;
};

/// Whether `text` matches `pattern`, where `*` stands for any run of bytes
/// and `?` for any one byte.
[[nodiscard]] bool globMatch(std::string_view pattern, std::string_view text);

/// The nodes `pattern` names, ascending: those whose name in `notes` it
/// matches (a node's name, an output port's, a register pin's
/// INSTANCE/PIN, or the instance a node comes from; with `ends`, also a
/// register's instance for its data pins) or, when it matches no name,
/// those whose number it matches.
[[nodiscard]] std::vector<std::uint32_t> matchNodes(const ArrivalGraph& graph,
                                                    const tools::GateFileNotes& notes,
                                                    std::string_view pattern, bool ends = false);

/// The query the patterns name; nothing, with `error` set, when one of them
/// names no node.
[[nodiscard]] std::optional<PathQuery> resolveQuery(const ArrivalGraph& graph,
                                                    const tools::GateFileNotes& notes,
                                                    const QueryPatterns& patterns,
                                                    QueryError* error);

}  // namespace gatepaths
