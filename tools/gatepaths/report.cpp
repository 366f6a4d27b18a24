// The gatepaths report: counts, the K longest and K shortest paths, the
// endpoint table and the histogram, as aligned text or as JSON.
#include "tools/gatepaths/report.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "analysis/delay_analysis.h"

namespace gatepaths {

const char* typeName(const Gate& gate) {
  if (isInputNode(gate)) return "Input";
  if (gate.type == typeCode(GateType::Output)) return "Output";
  const char* word = gateTypeWord(gate.type);
  return word != nullptr ? word : "?";
}

namespace {

NodeRef refOf(const Gate& gate, const tools::GateFileNotes& notes,
              const std::unordered_set<std::int32_t>& cutInputs) {
  return {gate.id, notes.nameOf(gate.id), isInputNode(gate) && cutInputs.count(gate.id) != 0};
}

std::vector<Bin> histogramOf(const std::vector<Endpoint>& endpoints, int bins) {
  std::vector<Bin> histogram;
  std::vector<std::int64_t> values;
  for (const Endpoint& row : endpoints) {
    if (row.timed) values.push_back(row.longest);
  }
  if (values.empty() || bins <= 0) return histogram;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const std::int64_t span = *high - *low + 1;
  const std::int64_t width = (span + bins - 1) / bins;
  for (std::int64_t from = *low; from <= *high; from += width) {
    histogram.push_back({from, from + width - 1, 0});
  }
  for (std::int64_t value : values)
    histogram[static_cast<std::size_t>((value - *low) / width)].count++;
  return histogram;
}

std::string counted(std::uint64_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string nameText(const NodeRef& node) {
  return node.name != nullptr ? *node.name : std::to_string(node.id);
}

std::string fromText(const std::optional<NodeRef>& node) {
  if (!node) return "-";
  return nameText(*node) + (node->cut ? " (cut)" : "");
}

// Columns separated by two blanks; `right` marks the right-aligned ones.
std::string table(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right,
                  const std::string& indent) {
  std::vector<std::size_t> widths(right.size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line = indent;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string pad(widths[c] - row[c].size(), ' ');
      line += right[c] ? pad + row[c] : row[c] + pad;
      if (c + 1 < row.size()) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string pathsText(const char* measure, std::int32_t delay, const std::vector<Path>& paths,
                      const Report& report) {
  std::string out = std::string("\n") + measure + " delay = " + std::to_string(delay);
  if (report.options.top > 1) {
    out += "; " + std::to_string(paths.size()) + " path" + (paths.size() == 1 ? "" : "s");
  }
  out += "\n";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const Path& path = paths[i];
    if (report.options.top > 1) {
      out += "\n  #" + std::to_string(i + 1) + "  delay " + std::to_string(path.delay) + "\n";
    }
    std::vector<std::vector<std::string>> rows = {{"node", "name", "type", "arrival"}};
    for (std::size_t n = 0; n < path.nodes.size(); ++n) {
      const Gate& gate = *path.nodes[n];
      const std::string* name = report.notes->nameOf(gate.id);
      const bool cut = isInputNode(gate) &&
                       std::find(report.notes->cutInputs.begin(), report.notes->cutInputs.end(),
                                 gate.id) != report.notes->cutInputs.end();
      rows.push_back({std::to_string(gate.id), name != nullptr ? *name : std::to_string(gate.id),
                      cut ? "Cut input" : typeName(gate), std::to_string(path.arrivals[n])});
    }
    out += table(rows, {true, false, false, true}, "    ");
  }
  return out;
}

nlohmann::ordered_json nodeJson(const NodeRef& node) {
  nlohmann::ordered_json out = {{"id", node.id}, {"name", nullptr}};
  if (node.name != nullptr) out["name"] = *node.name;
  return out;
}

nlohmann::ordered_json pathsJson(std::int32_t delay, const std::vector<Path>& paths,
                                 const Report& report) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  std::unordered_set<std::int32_t> cutInputs(report.notes->cutInputs.begin(),
                                             report.notes->cutInputs.end());
  for (const Path& path : paths) {
    nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
    for (std::size_t n = 0; n < path.nodes.size(); ++n) {
      const Gate& gate = *path.nodes[n];
      nlohmann::ordered_json node = nodeJson(refOf(gate, *report.notes, cutInputs));
      node["type"] = typeName(gate);
      node["cut"] = isInputNode(gate) && cutInputs.count(gate.id) != 0;
      node["arrival"] = path.arrivals[n];
      nodes.push_back(std::move(node));
    }
    list.push_back({{"delay", path.delay}, {"nodes", std::move(nodes)}});
  }
  return {{"delay", delay}, {"paths", std::move(list)}};
}

}  // namespace

Report buildReport(ArrivalGraph& graph, const tools::GateFileNotes& notes, const Options& options,
                   std::string file) {
  Report report;
  report.file = std::move(file);
  report.notes = &notes;
  report.options = options;
  Counts& counts = report.counts;
  for (std::uint32_t node = 0; node < graph.size(); ++node) {
    const Gate& gate = graph.gate(node);
    counts.nodes++;
    counts.inputs += isInputNode(gate) ? 1 : 0;
    counts.gates += gateTypeWord(gate.type) != nullptr ? 1 : 0;
    counts.edges += static_cast<std::uint32_t>(gate.fanouts);
  }
  counts.untimed = graph.untimedCount();
  const std::uint32_t output = graph.outputNode();
  const Gate& outputNode = graph.gate(output);
  counts.outputs = static_cast<std::uint64_t>(graph.inEnd(output) - graph.inBegin(output));
  report.longestDelay = outputNode.maxArrival;
  report.shortestDelay = outputNode.minArrival;
  report.longest = worstPaths(graph, Measure::Longest, options.top);
  report.shortest = worstPaths(graph, Measure::Shortest, options.top);
  if (!options.endpoints && !options.histogram) return report;

  const std::unordered_set<std::int32_t> cutInputs(notes.cutInputs.begin(), notes.cutInputs.end());
  std::unordered_map<std::int32_t, std::size_t> cutLeft;  // the file's last OUT entries
  for (std::int32_t id : notes.cutOutputs) cutLeft[id]++;
  for (const std::uint32_t* at = graph.inBegin(output); at != graph.inEnd(output); ++at) {
    const Gate& gate = graph.gate(*at);
    Endpoint row;
    row.node = refOf(gate, notes, cutInputs);
    auto left = cutLeft.find(gate.id);
    if (left != cutLeft.end() && left->second > 0) {
      row.cut = true;
      left->second--;
    }
    row.timed = graph.timed(*at);
    if (row.timed) {
      row.longest = passedArrival(gate, gate.maxArrival);
      row.shortest = passedArrival(gate, gate.minArrival);
      for (auto [measure, from] : {std::pair{Measure::Longest, &row.longestFrom},
                                   std::pair{Measure::Shortest, &row.shortestFrom}}) {
        const std::uint32_t start = graph.pathStart(*at, measure);
        if (start != ArrivalGraph::kNone) *from = refOf(graph.gate(start), notes, cutInputs);
      }
    }
    report.endpoints.push_back(row);
  }
  std::stable_sort(report.endpoints.begin(), report.endpoints.end(),
                   [](const Endpoint& a, const Endpoint& b) {
                     if (a.timed != b.timed) return a.timed;
                     if (a.longest != b.longest) return a.longest > b.longest;
                     if (a.node.id != b.node.id) return a.node.id < b.node.id;
                     return !a.cut && b.cut;
                   });
  if (options.histogram) report.histogram = histogramOf(report.endpoints, *options.histogram);
  if (!options.endpoints) report.endpoints.clear();
  return report;
}

std::string textReport(const Report& report) {
  const Counts& counts = report.counts;
  std::string out = report.file + ": " + counted(counts.inputs, "input") + ", " +
                    counted(counts.gates, "gate") + ", " + counted(counts.outputs, "output") +
                    ", " + counted(counts.edges, "edge") + "\n";
  out += pathsText("Longest", report.longestDelay, report.longest, report);
  out += pathsText("Shortest", report.shortestDelay, report.shortest, report);
  if (report.options.endpoints) {
    out += "\nEndpoints, worst first:\n";
    std::vector<std::vector<std::string>> rows = {
        {"node", "name", "kind", "longest", "from", "shortest", "from"}};
    for (const Endpoint& row : report.endpoints) {
      rows.push_back({std::to_string(row.node.id), nameText(row.node), row.cut ? "cut" : "primary",
                      row.timed ? std::to_string(row.longest) : "-", fromText(row.longestFrom),
                      row.timed ? std::to_string(row.shortest) : "-", fromText(row.shortestFrom)});
    }
    out += table(rows, {true, false, false, true, false, true, false}, "  ");
  }
  if (report.options.histogram) {
    out += "\nLongest delays of the endpoints:\n";
    std::uint64_t most = 0;
    for (const Bin& bin : report.histogram) most = std::max(most, bin.count);
    std::vector<std::vector<std::string>> rows;
    for (const Bin& bin : report.histogram) {
      const std::uint64_t bar = most == 0 ? 0 : (bin.count * 40 + most - 1) / most;
      rows.push_back({std::to_string(bin.low), "-", std::to_string(bin.high),
                      std::to_string(bin.count), std::string(bar, '#')});
    }
    out += table(rows, {true, false, true, true, false}, "  ");
  }
  return out;
}

nlohmann::ordered_json jsonReport(const Report& report) {
  const Counts& counts = report.counts;
  nlohmann::ordered_json out = {
      {"format", "gatepaths"},
      {"version", kSchemaVersion},
      {"file", report.file},
      {"counts",
       {{"nodes", counts.nodes},
        {"inputs", counts.inputs},
        {"gates", counts.gates},
        {"outputs", counts.outputs},
        {"edges", counts.edges},
        {"untimed", counts.untimed}}},
      {"longest", pathsJson(report.longestDelay, report.longest, report)},
      {"shortest", pathsJson(report.shortestDelay, report.shortest, report)},
  };
  if (report.options.endpoints) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const Endpoint& row : report.endpoints) {
      nlohmann::ordered_json item = nodeJson(row.node);
      item["kind"] = row.cut ? "cut" : "primary";
      item["timed"] = row.timed;
      item["longest"] = row.timed ? nlohmann::ordered_json(row.longest) : nlohmann::ordered_json();
      item["shortest"] =
          row.timed ? nlohmann::ordered_json(row.shortest) : nlohmann::ordered_json();
      for (auto [key, from] : {std::pair{"longest_from", &row.longestFrom},
                               std::pair{"shortest_from", &row.shortestFrom}}) {
        nlohmann::ordered_json start;
        if (*from) {
          start = nodeJson(**from);
          start["kind"] = (*from)->cut ? "cut" : "input";
        }
        item[key] = std::move(start);
      }
      rows.push_back(std::move(item));
    }
    out["endpoints"] = std::move(rows);
  }
  if (report.options.histogram) {
    nlohmann::ordered_json bins = nlohmann::ordered_json::array();
    for (const Bin& bin : report.histogram) {
      bins.push_back({{"low", bin.low}, {"high", bin.high}, {"count", bin.count}});
    }
    out["histogram"] = std::move(bins);
  }
  return out;
}

}  // namespace gatepaths
