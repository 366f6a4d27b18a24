// The gatepaths report: counts, the K longest and K shortest paths, the
// endpoint table and the histogram, as aligned text or as JSON.
#include "tools/gatepaths/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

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

std::string nodeName(const Gate& gate, const tools::GateFileNotes& notes) {
  const std::string* name = notes.nameOf(gate.id);
  return name != nullptr ? *name : std::to_string(gate.id);
}

bool isCutInput(const Gate& gate, const std::unordered_set<std::int32_t>& cutInputs) {
  return isInputNode(gate) && cutInputs.count(gate.id) != 0;
}

std::string pathsText(const char* measure, std::int32_t delay, Report::Paths& paths,
                      const Report& report) {
  const tools::GateFileNotes& notes = *report.notes;
  const std::unordered_set<std::int32_t> cutInputs(notes.cutInputs.begin(), notes.cutInputs.end());
  std::string out = std::string("\n") + measure + " delay = " + std::to_string(delay);
  const std::size_t count = paths.found.size();
  if (report.options.top > 1)
    out += "; " + std::to_string(count) + " path" + (count == 1 ? "" : "s");
  out += "\n";
  const std::vector<std::uint32_t>& first = paths.search->firstPath();
  const std::vector<std::int32_t>& firstArrivals = paths.search->firstArrivals();
  for (std::size_t i = 0; i < count; ++i) {
    const FoundPath& path = paths.found[i];
    if (report.options.top > 1) {
      out += "\n  #" + std::to_string(i + 1) + "  delay " + std::to_string(path.delay) + "\n";
    }
    std::vector<std::vector<std::string>> rows = {{"node", "name", "type", "arrival"}};
    auto addNode = [&](const Gate& gate, std::int32_t arrival) {
      rows.push_back({std::to_string(gate.id), nodeName(gate, notes),
                      isCutInput(gate, cutInputs) ? "Cut input" : typeName(gate),
                      std::to_string(arrival)});
    };
    std::int32_t arrival = 0;
    for (const Piece& piece : paths.search->pieces(path)) {
      if (!piece.stretch) {
        addNode(paths.search->graph().gate(piece.node), piece.arrival);
      } else if (i == 0 || piece.last - piece.first + 1 <= kShownStretch) {
        const auto before =
            piece.first == 0 ? 0u : static_cast<std::uint32_t>(firstArrivals[piece.first - 1]);
        for (std::uint32_t n = piece.first; n <= piece.last; ++n) {
          const std::uint32_t gained = static_cast<std::uint32_t>(firstArrivals[n]) - before;
          addNode(paths.search->graph().gate(first[n]),
                  piece.first == 0
                      ? firstArrivals[n]
                      : static_cast<std::int32_t>(static_cast<std::uint32_t>(arrival) + gained));
        }
      } else {
        const Gate& from = paths.search->graph().gate(first[piece.first]);
        const Gate& to = paths.search->graph().gate(first[piece.last]);
        rows.push_back({"...", "path 1: " + nodeName(from, notes) + " .. " + nodeName(to, notes),
                        std::to_string(piece.last - piece.first + 1) + " nodes",
                        std::to_string(piece.arrival)});
      }
      arrival = piece.arrival;
    }
    out += table(rows, {true, false, false, true}, "    ");
  }
  return out;
}

// Path 1's node objects, made once: the other paths run along stretches of
// it, copied whole where their arrivals agree with path 1's and head by head
// where they are shifted.
struct FirstPathJson {
  static constexpr std::size_t kHead = 64;  // heads up to this long are copied as one block
  std::string text;                 // the objects, comma separated, then kHead bytes of padding
  std::vector<std::size_t> heads;   // per node: where its object starts
  std::vector<std::size_t> digits;  // per node: where its arrival's digits start
  std::vector<std::size_t> ends;    // per node: one past its object
  /// An arrival's digits and the closing brace; the last byte is their length.
  using Arrival = std::array<char, 8>;
  std::vector<Arrival> arrivalText;  // for arrivals from 0 up
};

// Bulk JSON into one buffer that goes out in large blocks: numbers and fixed
// words written directly, names escaped by nlohmann.
class JsonWriter {
 public:
  explicit JsonWriter(std::FILE* file) : file_(file), buffer_(new char[kCapacity]) {}
  ~JsonWriter() { flush(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void raw(std::string_view text) {
    if (text.size() > kCapacity - used_) flush();
    if (text.size() >= kCapacity) {
      // A long stretch of a path goes out from where it is kept.
      ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), file_) == text.size();
      return;
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  bool flush() {
    ok_ = ok_ && std::fwrite(buffer_.get(), 1, used_, file_) == used_;
    used_ = 0;
    return ok_;
  }
  void number(std::int64_t value) {
    if (kDigits > kCapacity - used_) flush();
    char* at = buffer_.get() + used_;
    used_ += static_cast<std::size_t>(std::to_chars(at, at + kDigits, value).ptr - at);
  }
  void string(const std::string* text) {
    if (text == nullptr) {
      raw("null");
    } else {
      raw(nlohmann::json(*text).dump());
    }
  }
  void node(const NodeRef& node) {
    raw("{\"id\":");
    number(node.id);
    raw(",\"name\":");
    string(node.name);
  }
  /// Nodes `first` to `last` of path 1, each with its arrival plus `shift`
  /// (modulo 2^32, as the arrivals add up), after a comma if `comma`.
  void shiftedStretch(const FirstPathJson& path, const std::int32_t* arrivals, std::uint32_t first,
                      std::uint32_t last, std::uint32_t shift, bool comma) {
    const char* text = path.text.data();
    for (std::uint32_t i = first; i <= last; ++i) {
      const std::size_t length = path.digits[i] - path.heads[i];
      const auto arrival = static_cast<std::uint32_t>(arrivals[i]) + shift;
      if (length > FirstPathJson::kHead || arrival >= path.arrivalText.size()) {
        if (comma) raw(",");
        raw(std::string_view(text + path.heads[i], length));
        number(static_cast<std::int32_t>(arrival));
        raw("}");
        comma = true;
        continue;
      }
      // Whole blocks of fixed size: the bytes past the object are overwritten.
      if (kBlock > kCapacity - used_) flush();
      char* at = buffer_.get() + used_;
      *at = ',';
      at += comma ? 1 : 0;
      comma = true;
      std::memcpy(at, text + path.heads[i], FirstPathJson::kHead);
      at += length;
      const FirstPathJson::Arrival& digits = path.arrivalText[arrival];
      std::memcpy(at, digits.data(), digits.size());
      at += static_cast<unsigned char>(digits.back());
      used_ = static_cast<std::size_t>(at - buffer_.get());
    }
  }

 private:
  // Small enough to stay in the cache; a whole document may be gigabytes.
  static constexpr std::size_t kCapacity = 1 << 18;
  static constexpr std::size_t kDigits = 24;
  static constexpr std::size_t kBlock = 1 + FirstPathJson::kHead + sizeof(FirstPathJson::Arrival);
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;  // kCapacity bytes, released with the writer
  std::size_t used_ = 0;
  bool ok_ = true;
};

// A node object up to its arrival's digits, appended to `out`. Should its
// name not be valid UTF-8, nlohmann throws and `out` ends after "name":.
void appendHead(std::string& out, const Gate& gate, const std::string* name,
                const std::unordered_set<std::int32_t>& cutInputs) {
  char digits[16];
  out += "{\"id\":";
  out.append(digits, std::to_chars(digits, digits + sizeof digits, gate.id).ptr);
  out += ",\"name\":";
  if (name == nullptr) {
    out += "null";
  } else {
    out += nlohmann::json(*name).dump();
  }
  out += ",\"type\":\"";
  out += typeName(gate);
  // Only an input node can be a cut flip-flop output: others leave "cut" out.
  out += !isInputNode(gate)            ? "\""
         : isCutInput(gate, cutInputs) ? "\",\"cut\":true"
                                       : "\",\"cut\":false";
  out += ",\"arrival\":";
}

// appendHead, and on its failure the document up to there still written.
void appendHead(std::string& out, JsonWriter& json, const Gate& gate, const std::string* name,
                const std::unordered_set<std::int32_t>& cutInputs) {
  try {
    appendHead(out, gate, name, cutInputs);
  } catch (...) {
    json.raw(out);
    throw;
  }
}

FirstPathJson firstPathJson(JsonWriter& json, const PathSearch& search, const Report& report,
                            const std::unordered_set<std::int32_t>& cutInputs) {
  FirstPathJson first;
  const std::vector<std::uint32_t>& nodes = search.firstPath();
  const std::vector<std::int32_t>& arrivals = search.firstArrivals();
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (n > 0) first.text += ',';
    const Gate& gate = search.graph().gate(nodes[n]);
    first.heads.push_back(first.text.size());
    appendHead(first.text, json, gate, report.notes->nameOf(gate.id), cutInputs);
    first.digits.push_back(first.text.size());
    char digits[16];
    first.text.append(digits, std::to_chars(digits, digits + sizeof digits, arrivals[n]).ptr);
    first.text += '}';
    first.ends.push_back(first.text.size());
  }
  first.text.append(FirstPathJson::kHead, ' ');
  // The arrivals of the paths that run along path 1 are mostly below its delay.
  const std::int32_t most =
      arrivals.empty() ? 0 : *std::max_element(arrivals.begin(), arrivals.end());
  const auto count =
      static_cast<std::size_t>(std::min<std::int64_t>(std::max(most, 0) + 1, 999999));
  first.arrivalText.resize(count);
  for (std::size_t value = 0; value < count; ++value) {
    FirstPathJson::Arrival& text = first.arrivalText[value];
    char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    *end++ = '}';
    text.back() = static_cast<char>(end - text.data());
  }
  return first;
}

void pathsJson(JsonWriter& json, std::int32_t delay, Report::Paths& paths, const Report& report) {
  const std::unordered_set<std::int32_t> cutInputs(report.notes->cutInputs.begin(),
                                                   report.notes->cutInputs.end());
  PathSearch& search = *paths.search;
  const std::vector<std::int32_t>& arrivals = search.firstArrivals();
  FirstPathJson first;
  std::string head;  // of a node off path 1
  json.raw("{\"delay\":");
  json.number(delay);
  json.raw(",\"paths\":[");
  for (std::size_t i = 0; i < paths.found.size(); ++i) {
    json.raw(i > 0 ? ",{\"delay\":" : "{\"delay\":");
    json.number(paths.found[i].delay);
    json.raw(",\"nodes\":[");
    if (i == 0) first = firstPathJson(json, search, report, cutInputs);
    bool comma = false;
    std::int32_t arrival = 0;
    for (const Piece& piece : search.pieces(paths.found[i])) {
      if (!piece.stretch) {
        const Gate& gate = search.graph().gate(piece.node);
        head.clear();
        if (comma) head += ',';
        appendHead(head, json, gate, report.notes->nameOf(gate.id), cutInputs);
        json.raw(head);
        json.number(piece.arrival);
        json.raw("}");
      } else {
        const std::uint32_t shift = piece.first == 0
                                        ? 0u
                                        : static_cast<std::uint32_t>(arrival) -
                                              static_cast<std::uint32_t>(arrivals[piece.first - 1]);
        if (shift == 0) {
          if (comma) json.raw(",");
          const std::size_t from = first.heads[piece.first];
          json.raw(std::string_view(first.text).substr(from, first.ends[piece.last] - from));
        } else {
          json.shiftedStretch(first, arrivals.data(), piece.first, piece.last, shift, comma);
        }
      }
      comma = true;
      arrival = piece.arrival;
    }
    json.raw("]}");
  }
  json.raw("]}");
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
  for (auto [measure, paths] : {std::pair{Measure::Longest, &report.longest},
                                std::pair{Measure::Shortest, &report.shortest}}) {
    paths->search = std::make_unique<PathSearch>(graph, measure);
    paths->found = paths->search->find(options.top);
  }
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

std::string textReport(Report& report) {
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

bool jsonReport(Report& report, std::FILE* out) {
  const Counts& counts = report.counts;
  JsonWriter json(out);
  json.raw("{\"format\":\"gatepaths\",\"version\":");
  json.number(kSchemaVersion);
  json.raw(",\"file\":");
  json.string(&report.file);
  const nlohmann::ordered_json countsJson = {{"nodes", counts.nodes}, {"inputs", counts.inputs},
                                             {"gates", counts.gates}, {"outputs", counts.outputs},
                                             {"edges", counts.edges}, {"untimed", counts.untimed}};
  json.raw(",\"counts\":" + countsJson.dump());
  json.raw(",\"longest\":");
  pathsJson(json, report.longestDelay, report.longest, report);
  json.raw(",\"shortest\":");
  pathsJson(json, report.shortestDelay, report.shortest, report);
  if (report.options.endpoints) {
    json.raw(",\"endpoints\":[");
    bool comma = false;
    for (const Endpoint& row : report.endpoints) {
      if (comma) json.raw(",");
      comma = true;
      json.node(row.node);
      json.raw(row.cut ? ",\"kind\":\"cut\"" : ",\"kind\":\"primary\"");
      json.raw(row.timed ? ",\"timed\":true,\"longest\":" : ",\"timed\":false,\"longest\":null");
      if (row.timed) json.number(row.longest);
      json.raw(",\"shortest\":");
      if (row.timed) {
        json.number(row.shortest);
      } else {
        json.raw("null");
      }
      for (auto [key, from] : {std::pair{",\"longest_from\":", &row.longestFrom},
                               std::pair{",\"shortest_from\":", &row.shortestFrom}}) {
        json.raw(key);
        if (!*from) {
          json.raw("null");
          continue;
        }
        json.node(**from);
        json.raw((*from)->cut ? ",\"kind\":\"cut\"}" : ",\"kind\":\"input\"}");
      }
      json.raw("}");
    }
    json.raw("]");
  }
  if (report.options.histogram) {
    nlohmann::ordered_json bins = nlohmann::ordered_json::array();
    for (const Bin& bin : report.histogram) {
      bins.push_back({{"low", bin.low}, {"high", bin.high}, {"count", bin.count}});
    }
    json.raw(",\"histogram\":" + bins.dump());
  }
  json.raw("}\n");
  return json.flush();
}

}  // namespace gatepaths
