// The JSON document, written by hand rather than through nlohmann-json's
// serializer: the library builds every value in memory before it writes it.
// Built and dumped one path at a time, it took 9.1x the time of these direct
// writes (hyp, --top 1000, version 1: 12.2 s against 1.33 s, whole process,
// median of 5). One thread writes: rendering parts on 8 threads into a ring
// of buffers, as an earlier writer did, gained 1.48x on version 1 of the
// 10^6-gate DAG at --top 3000 (245 MB), lost 1.36x on hyp at --top 1000, and
// version 2, the default, is a small part of version 1's size.
#include "tools/gatepaths/report_json.h"

#include <string>

#include "tools/common/text.h"

namespace gatepaths {

namespace {

class JsonWriter : public ReportWriter {
 public:
  JsonWriter(ReportStream& out, int version) : out_(out), version_(version) {}

  void begin(const Report& report) override {
    const Counts& counts = report.counts;
    text_ = "{\"format\":\"gatepaths\",\"version\":" + std::to_string(version_) + ",\"file\":";
    appendJsonString(text_, report.file);
    text_ += ",\"counts\":{";
    member("nodes", counts.nodes, false);
    member("inputs", counts.inputs);
    member("gates", counts.gates);
    member("outputs", counts.outputs);
    member("edges", counts.edges);
    member("untimed", counts.untimed);
    text_ += '}';
    if (report.options.skipWires && !report.options.groups)
      member("skipped_wires", report.skippedWires);
    out_.write(text_);
  }

  void beginGroup(const Report& report, const Group& group, std::size_t index) override {
    text_ = index == 0 ? ",\"groups\":[{\"group\":" : ",{\"group\":";
    appendJsonString(text_, group.name);
    if (report.options.skipWires) member("skipped_wires", group.query->skippedWires());
    out_.write(text_);
  }

  void endGroup(const Report&, const Group&, bool last) override { out_.write(last ? "}]" : "}"); }

  void beginPaths(const Report&, const PathSet& set) override {
    text_ = set.measure == Measure::Longest ? ",\"longest\":{" : ",\"shortest\":{";
    if (set.none) {
      text_ += "\"delay\":null";
    } else {
      member("delay", set.delay, false);
    }
    if (version_ >= 2) {
      optionalMember("required", set.required);
      optionalMember("slack", set.none ? std::nullopt : set.slackOf(set.delay));
    }
    text_ += ",\"paths\":[";
    out_.write(text_);
  }

  void path(const Report& report, const PathView& path) override {
    text_ = path.index == 0 ? "{" : ",{";
    member("delay", path.found.delay, false);
    if (version_ >= 2) optionalMember("slack", path.slack);
    text_ += ",\"nodes\":[";
    out_.write(text_);
    const ArrivalGraph& graph = path.search().graph();
    bool comma = false;
    const auto writeNode = [&](const NodeRow& row) {
      text_ = comma ? ",{" : "{";
      comma = true;
      nodeMembers(report, graph.gate(row.node));
      if (version_ >= 2) {
        const std::int32_t id = graph.gate(row.node).id;
        const std::string* cell = cellName(*report.notes, id);
        text_ += ",\"cell\":";
        if (cell == nullptr) {
          text_ += "null";
        } else {
          appendJsonString(text_, *cell);
          // Beside its cell, the instance the node comes from.
          text_ += ",\"instance\":";
          appendJsonString(text_, *report.notes->instanceOf(id));
        }
        member("fanout", graph.gate(row.node).fanouts);
        member("increment", row.increment);
      }
      member("arrival", row.arrival);
      text_ += '}';
      out_.write(text_);
    };
    for (std::size_t p = 0; p < path.pieces.size(); ++p) {
      const PathPiece& piece = path.pieces[p];
      if (version_ < 2 || !path.folded(piece)) {
        path.forEachNode(p, p + 1, writeNode);
        continue;
      }
      text_ = comma ? ",{" : "{";
      comma = true;
      member("path", 1, false);
      member("from", piece.first);
      member("to", piece.last);
      member("arrival", piece.arrival);
      text_ += '}';
      out_.write(text_);
    }
    out_.write("]}");
  }

  void endPaths(const Report&, const PathSet&) override { out_.write("]}"); }

  void endpoints(const Report& report) override {
    out_.write(",\"endpoints\":[");
    bool comma = false;
    for (const Endpoint& row : report.endpoints) {
      text_ = comma ? ",{" : "{";
      comma = true;
      node(row.node);
      text_ += row.cut ? ",\"kind\":\"cut\"" : ",\"kind\":\"primary\"";
      text_ += row.timed ? ",\"timed\":true" : ",\"timed\":false";
      timedMember("longest", row.timed, row.longest);
      if (version_ >= 2) optionalMember("longest_slack", row.longestSlack);
      timedMember("shortest", row.timed, row.shortest);
      if (version_ >= 2) optionalMember("shortest_slack", row.shortestSlack);
      for (auto [key, from] : {std::pair{",\"longest_from\":", &row.longestFrom},
                               std::pair{",\"shortest_from\":", &row.shortestFrom}}) {
        text_ += key;
        if (!*from) {
          text_ += "null";
          continue;
        }
        text_ += '{';
        node(**from);
        text_ += (*from)->cut ? ",\"kind\":\"cut\"}" : ",\"kind\":\"input\"}";
      }
      text_ += '}';
      out_.write(text_);
    }
    out_.write("]");
  }

  void histogram(const Report& report) override {
    text_ = ",\"histogram\":[";
    bool comma = false;
    for (const Bin& bin : report.histogram) {
      text_ += comma ? ",{" : "{";
      comma = true;
      member("low", bin.low, false);
      member("high", bin.high);
      member("count", bin.count);
      text_ += '}';
    }
    text_ += ']';
    out_.write(text_);
  }

  void end(const Report&) override { out_.write("}\n"); }

  [[nodiscard]] bool stopped() const override { return out_.failed(); }

 private:
  template <typename Number>
  void member(const char* key, Number value, bool comma = true) {
    if (comma) text_ += ',';
    text_ += '"';
    text_ += key;
    text_ += "\":";
    text_ += std::to_string(value);
  }
  template <typename Number>
  void optionalMember(const char* key, const std::optional<Number>& value) {
    if (value) {
      member(key, *value);
    } else {
      text_ += ",\"";
      text_ += key;
      text_ += "\":null";
    }
  }
  void timedMember(const char* key, bool timed, std::int32_t value) {
    optionalMember(key, timed ? std::optional<std::int32_t>(value) : std::nullopt);
  }
  // "id" and "name" of a node.
  void node(const NodeRef& node) {
    member("id", node.id, false);
    text_ += ",\"name\":";
    if (node.name == nullptr) {
      text_ += "null";
    } else {
      appendJsonString(text_, *node.name);
    }
  }
  // A path node's members up to its timing.
  void nodeMembers(const Report& report, const Gate& gate) {
    const NodeRef ref = report.refOf(gate);
    node(ref);
    text_ += ",\"type\":\"";
    text_ += typeName(gate);
    // Only an input node can be a cut flip-flop output: others leave "cut" out.
    text_ += !isInputNode(gate) ? "\"" : ref.cut ? "\",\"cut\":true" : "\",\"cut\":false";
  }

  ReportStream& out_;
  int version_;
  std::string text_;  // the piece being written, kept for its capacity
};

}  // namespace

std::unique_ptr<ReportWriter> jsonWriter(ReportStream& out, int version) {
  return std::make_unique<JsonWriter>(out, version);
}

}  // namespace gatepaths
