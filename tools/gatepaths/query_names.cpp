// Matching the patterns of a query against names and node numbers.
#include "tools/gatepaths/query_names.h"

#include <algorithm>
#include <string>

namespace gatepaths {

namespace {

// Turns the patterns of a command line into sorted node sets for a PathQuery. resolveQuery passes
// each pattern to matchNodes, which tries it with globMatch on the names in the notes and falls
// back to node numbers when these give no node. The first pattern without a node ends the work, so
// a returned query has no set left empty by a failed pattern.
constexpr std::uint32_t kNone = ArrivalGraph::kNone;

}  // namespace

bool globMatch(std::string_view pattern, std::string_view text) {
  // One pass with a single way back: to the last `*`, one byte further on.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more byte and tries again. For a*b on axbb, the star first
      // takes x, then xb, and the final b matches.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // An empty pattern therefore matches only an empty text.
  return p == pattern.size();
}

std::vector<std::uint32_t> matchNodes(const ArrivalGraph& graph, const tools::GateFileNotes& notes,
                                      std::string_view pattern, bool ends) {
  std::vector<std::uint32_t> nodes;
  const auto add = [&](std::int32_t id) {
    // The notes may name an id the graph has no node for; it is passed over.
    const std::uint32_t node = graph.numberOfId(id);
    if (node != kNone) nodes.push_back(node);
  };
  for (const auto& [id, name] : notes.names) {
    if (globMatch(pattern, name)) add(id);
  }
  for (const std::vector<tools::NamedEntry>* entries : {&notes.outputPorts, &notes.cutPins}) {
    for (const tools::NamedEntry& entry : *entries) {
      if (globMatch(pattern, entry.name)) add(entry.id);
    }
  }
  for (const auto& [id, cell] : notes.cells) {
    if (globMatch(pattern, cell.instance)) add(id);
  }
  // A register named where a path ends is its data pin: its own node is
  // where paths start.
  for (const tools::NamedEntry& entry : notes.cutPins) {
    // The last slash splits off the pin, so u1/ff/D gives the instance u1/ff.
    const std::size_t slash = entry.name.rfind('/');
    if (!ends) break;
    if (slash != std::string::npos &&
        globMatch(pattern, std::string_view(entry.name).substr(0, slash)))
      add(entry.id);
  }
  // Tests for nodes, not for matched names. A pattern 12 that finds a node named 12 does not also
  // bring in the node numbered 12.
  if (nodes.empty()) {
    for (std::uint32_t node = 0; node < graph.size(); ++node) {
      if (globMatch(pattern, std::to_string(graph.gate(node).id))) nodes.push_back(node);
    }
  }
  // One node can match through several names.
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

std::optional<PathQuery> resolveQuery(const ArrivalGraph& graph, const tools::GateFileNotes& notes,
                                      const QueryPatterns& patterns, QueryError* error) {
  PathQuery query;
  auto add = [&](const char* option, const std::string& pattern, std::vector<std::uint32_t>& set) {
    const std::vector<std::uint32_t> nodes =
        matchNodes(graph, notes, pattern, std::string_view(option) == "--to");
    // `error` may be null; the caller then learns only that the query failed.
    if (nodes.empty() && error != nullptr) *error = {option, pattern};
    set.insert(set.end(), nodes.begin(), nodes.end());
    return !nodes.empty();
  };
  for (const std::string& pattern : patterns.from) {
    if (!add("--from", pattern, query.from)) return std::nullopt;
  }
  for (const std::string& pattern : patterns.through) {
    // Each pattern opens a set of its own, whereas those of --from and --to are pooled into one.
    if (!add("--through", pattern, query.through.emplace_back())) return std::nullopt;
  }
  for (const std::string& pattern : patterns.to) {
    if (!add("--to", pattern, query.to)) return std::nullopt;
  }
  // Pooled patterns may overlap and break the order. The through sets each come from one
  // matchNodes call and are already ascending and unique.
  for (std::vector<std::uint32_t>* set : {&query.from, &query.to}) {
    std::sort(set->begin(), set->end());
    set->erase(std::unique(set->begin(), set->end()), set->end());
  }
  return query;
}

}  // namespace gatepaths
