// What gatepaths reports on a timed circuit: the counts, the K longest and K
// shortest paths with their searches, the endpoint rows and the histogram.
// The writers (report_writer.h) turn it into text, JSON, CSV or a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/common/gate_file_notes.h"
#include "tools/gatepaths/path_engine.h"
#include "tools/gatepaths/path_query.h"

namespace gatepaths {

enum class Format { Text, Json, Csv, Html };

/// The newest layout of the JSON document, the default (report_json.h).
inline constexpr int kSchemaVersion = 2;

struct Options {
  std::size_t top = 1;           ///< paths of each measure
  bool endpoints = false;        ///< one row per OUT entry
  std::optional<int> histogram;  ///< bins of the endpoint histogram
  Format format = Format::Text;
  int jsonVersion = kSchemaVersion;         ///< the JSON document's layout
  std::optional<std::int32_t> required;     ///< the time the longest paths must meet
  std::optional<std::int32_t> minRequired;  ///< the time the shortest paths must reach
  bool violators = false;                   ///< only what has a negative slack
  std::size_t perEndpoint = 0;              ///< paths into each endpoint; 0: the worst overall
  std::optional<PathQuery> query;           ///< --from, --through and --to
  bool groups = false;                      ///< paths by where they start and end
  bool skipWires = false;                   ///< no paths that pass no gate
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
  std::optional<std::int64_t> longestSlack;   ///< with a required time
  std::optional<std::int64_t> shortestSlack;  ///< with a minimum required time
  std::optional<NodeRef> longestFrom;
  std::optional<NodeRef> shortestFrom;
};

struct Bin {
  std::int64_t low = 0;
  std::int64_t high = 0;  ///< inclusive
  std::uint64_t count = 0;
};

/// The paths of one measure.
struct PathSet {
  Measure measure = Measure::Longest;
  std::int32_t delay = 0;  ///< the output node's arrival
  std::optional<std::int32_t> required;
  std::unique_ptr<PathSearch> search;
  std::vector<FoundPath> found;  ///< best first; the writers get them one at a time
  /// With --per-endpoint: a search into each endpoint, and the one each found path came from.
  std::vector<std::unique_ptr<PathSearch>> endpointSearches;
  std::vector<std::uint32_t> foundBy;
  bool none = false;  ///< no path meets the query (delay is then 0)

  /// The search that found path `index`.
  [[nodiscard]] PathSearch& searchOf(std::size_t index) const {
    return foundBy.empty() ? *search : *endpointSearches[foundBy[index]];
  }
  /// Whether path `index` is listed node by node: path 1 is; the others
  /// name the stretches they share with it.
  [[nodiscard]] bool listedWhole(std::size_t index) const { return index == 0; }

  /// The slack of a delay of this measure: required − delay for the longest,
  /// delay − required for the shortest; none without a required time.
  [[nodiscard]] std::optional<std::int64_t> slackOf(std::int32_t pathDelay) const {
    if (!required) return std::nullopt;
    return measure == Measure::Longest ? std::int64_t{*required} - pathDelay
                                       : std::int64_t{pathDelay} - *required;
  }
  /// How many of the found paths the report shows: with --violators, those
  /// with a negative slack (they come first).
  [[nodiscard]] std::size_t shown(bool violators) const;
};

/// The paths of one kind of start and end, with --group.
struct Group {
  const char* name = "";  ///< "input-output", "input-flip-flop", ...
  const char* from = "";  ///< "input" or "flip-flop"
  const char* to = "";    ///< "output" or "flip-flop"
  std::unique_ptr<QueryGraph> query;
  PathSet longest;
  PathSet shortest;
};

struct Report {
  std::string file;
  Counts counts;
  PathSet longest;
  PathSet shortest;
  std::unique_ptr<QueryGraph> query;  ///< the paths both sets are chosen from, when any
  std::uint64_t skippedWires = 0;     ///< paths that pass no gate, with --skip-wires
  std::vector<Group> groups;          ///< with --group, in place of the two sets
  std::vector<Endpoint> endpoints;    ///< when asked
  std::vector<Bin> histogram;         ///< when asked
  const tools::GateFileNotes* notes = nullptr;
  std::unordered_set<std::int32_t> cutInputs;
  Options options;

  /// Whether any slack is negative.
  [[nodiscard]] bool violated() const;
  /// Whether the node is an input node that a cut flip-flop's output made.
  [[nodiscard]] bool cutInput(const Gate& gate) const {
    return isInputNode(gate) && cutInputs.count(gate.id) != 0;
  }
  /// The node as the report names it.
  [[nodiscard]] NodeRef refOf(const Gate& gate) const {
    return {gate.id, notes->nameOf(gate.id), cutInput(gate)};
  }
};

/// Gathers the report of a timed circuit.
[[nodiscard]] Report buildReport(ArrivalGraph& graph, const tools::GateFileNotes& notes,
                                 const Options& options, std::string file);

}  // namespace gatepaths
