// What gatepaths reports on a timed circuit, and its two forms: aligned text
// for reading and one JSON document for scripts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/gate_file_notes.h"
#include "tools/gatepaths/path_engine.h"

namespace gatepaths {

/// Version of the JSON document's layout (man/gatepaths.1 documents it).
inline constexpr int kSchemaVersion = 1;

struct Options {
  std::size_t top = 1;           ///< paths of each measure
  bool endpoints = false;        ///< one row per OUT entry
  std::optional<int> histogram;  ///< bins of the endpoint histogram
  bool json = false;             ///< the report is for jsonReport
};

struct Counts {
  std::uint64_t nodes = 0;  ///< records, the output node included
  std::uint64_t inputs = 0;
  std::uint64_t gates = 0;
  std::uint64_t outputs = 0;  ///< OUT entries
  std::uint64_t edges = 0;
  std::uint64_t untimed = 0;  ///< nodes a cycle through node 0 left untimed
};

/// A node as the report names it.
struct NodeRef {
  std::int32_t id = 0;
  const std::string* name = nullptr;  ///< from the names block, or null
  bool cut = false;                   ///< a cut flip-flop output (for an input node)
};

/// One OUT entry.
struct Endpoint {
  NodeRef node;
  bool cut = false;  ///< a cut flip-flop input rather than a primary output
  bool timed = true;
  std::int32_t longest = 0;
  std::int32_t shortest = 0;
  std::optional<NodeRef> longestFrom;
  std::optional<NodeRef> shortestFrom;
};

struct Bin {
  std::int64_t low = 0;
  std::int64_t high = 0;  ///< inclusive
  std::uint64_t count = 0;
};

/// Path 1's text in the JSON document (report.cpp).
struct FirstPathJson;

struct Report {
  std::string file;
  Counts counts;
  std::int32_t longestDelay = 0;
  std::int32_t shortestDelay = 0;
  /// The paths of each measure, found and handed out by their searches.
  struct Paths {
    std::unique_ptr<PathSearch> search;
    std::vector<FoundPath> found;
    std::shared_ptr<const FirstPathJson> json;  ///< with Options::json, made beside the search
  };
  Paths longest;
  Paths shortest;
  std::vector<Endpoint> endpoints;  ///< when asked
  std::vector<Bin> histogram;       ///< when asked
  const tools::GateFileNotes* notes = nullptr;
  Options options;
};

/// Gathers the report of a timed circuit.
[[nodiscard]] Report buildReport(ArrivalGraph& graph, const tools::GateFileNotes& notes,
                                 const Options& options, std::string file);

/// The aligned text. Path 1 is listed whole; in the others a stretch of
/// more than kShownStretch nodes shared with path 1 is one line.
[[nodiscard]] std::string textReport(Report& report);
inline constexpr std::uint32_t kShownStretch = 3;

/// Writes the JSON document to `out`, every path listed whole, in chunks (a
/// document may hold millions of nodes). False when writing failed.
[[nodiscard]] bool jsonReport(Report& report, std::FILE* out);

/// The node type word the report prints: "Input", "Output" or a gate word.
[[nodiscard]] const char* typeName(const Gate& gate);

}  // namespace gatepaths
