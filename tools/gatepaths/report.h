// What gatepaths reports on a timed circuit: the counts, the K longest and K
// shortest paths with their searches, the endpoint rows and the histogram.
// The writers (report_writer.h) turn it into text, JSON, CSV or a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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

struct PathSet;

/// A path as a PathFeed hands it out, with the search it came from.
struct FedPath {
  FoundPath found;
  PathSearch* search = nullptr;
  std::shared_ptr<PathSearch> keep;  ///< an endpoint's search, alive while its paths are
};

/// The paths of one measure in the order the report shows them, each found
/// as it is taken: the worst overall or, with --per-endpoint, the worst into
/// each endpoint in turn, --top in all; with --violators only those of
/// negative slack. Memory holds the paths found ahead and the searches'
/// candidates, not every path shown.
class PathFeed {
 public:
  /// `ends`: the endpoints worst first, with --per-endpoint.
  PathFeed(const PathSet& set, std::vector<std::uint32_t> ends, const Options& options);
  /// Finds paths ahead of the writer until `count` wait or none are left.
  void ahead(std::size_t count);
  [[nodiscard]] std::size_t waiting() const { return ahead_.size(); }
  /// The next path; false after the last.
  [[nodiscard]] bool next(FedPath& path);
  /// The delay of the first path the searches gave (before --violators
  /// chose), once one was taken; none when there is no path.
  [[nodiscard]] std::optional<std::int32_t> firstDelay() const { return firstDelay_; }
  /// After the last path: how many would follow were --top `more` higher,
  /// found and counted but not kept; `bounded` is set when the count
  /// stopped at `more` rather than at the last path.
  [[nodiscard]] std::size_t countBeyond(std::size_t more, bool& bounded);

 private:
  bool find(FedPath& path);

  const PathSet& set_;
  std::vector<std::uint32_t> ends_;
  std::size_t perEndpoint_;
  std::size_t limit_;
  bool violators_;
  std::size_t kept_ = 0;  // paths handed out or waiting
  bool started_ = false;
  bool done_ = false;
  bool stoppedBySlack_ = false;
  std::optional<std::int32_t> firstDelay_;
  std::size_t endAt_ = 0;  // the next endpoint to search
  std::shared_ptr<PathSearch> endpoint_;
  bool endpointDone_ = false;
  std::size_t room_ = 0;        // paths the endpoint's search may give
  std::size_t keptBefore_ = 0;  // kept_ when it began
  std::deque<FedPath> ahead_;
};

/// The paths of one measure.
struct PathSet {
  Measure measure = Measure::Longest;
  std::int32_t delay = 0;  ///< the output node's arrival
  std::optional<std::int32_t> required;
  std::unique_ptr<PathSearch> search;
  std::unique_ptr<PathFeed> feed;  ///< the paths, best first, as the writers take them
  bool none = false;               ///< no path meets the query (delay is then 0)
  /// Where the text report found them all ahead: how many are shown.
  std::size_t shown = 0;
  /// With --violators, in text: the paths of negative slack, at least this
  /// many where `moreViolating` (the count stopped at its bound).
  std::size_t violating = 0;
  bool moreViolating = false;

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
