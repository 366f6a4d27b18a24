// The CSV table: every path listed whole, one row per node.
#include "tools/gatepaths/report_csv.h"

#include <string>

#include "tools/common/text.h"

namespace gatepaths {

namespace {

// Builds one table in which path rows and endpoint rows share a header, each kind leaving empty
// the columns it has no value for. begin picks the header and sets instances_, which path and
// endpoints read to keep their rows as wide as that header, so it has to run first. Rows are put
// together in row_ and written one at a time; number and field put the comma before their value,
// so they can follow whatever the row already holds.
constexpr std::string_view kHeader =
    "section,kind,path,delay,slack,node,name,type,cell,fanout,increment,arrival,from\r\n";
// A file whose nodes come from cell instances has their column too.
constexpr std::string_view kHeaderWithInstances =
    "section,kind,path,delay,slack,node,name,type,cell,instance,fanout,increment,arrival,from\r\n";

const char* kindWord(Measure measure) {
  return measure == Measure::Longest ? "longest" : "shortest";
}

class CsvWriter : public ReportWriter {
 public:
  explicit CsvWriter(ReportStream& out) : out_(out) {}

  void begin(const Report& report) override {
    instances_ = !report.notes->cells.empty();
    out_.write(instances_ ? kHeaderWithInstances : kHeader);
  }

  void path(const Report& report, const PathView& path) override {
    const ArrivalGraph& graph = path.search().graph();
    // What every row of the path begins with.
    std::string head = "path,";
    head += kindWord(path.set.measure);
    // The index counts from 0, the table from 1. The last comma opens the slack column, which
    // stays empty without a slack: index 0 with delay 42 gives "path,longest,1,42,", and the node
    // id then brings its own comma.
    head += ',' + std::to_string(path.index + 1) + ',' + std::to_string(path.found.delay) + ',';
    if (path.slack) head += std::to_string(*path.slack);
    path.forEachNode([&](const NodeRow& row) {
      const Gate& gate = graph.gate(row.node);
      row_ = head;
      number(gate.id);
      field(report.notes->nameOf(gate.id));
      field(rowTypeName(report, gate));
      field(cellName(*report.notes, gate.id));
      if (instances_) field(report.notes->instanceOf(gate.id));
      number(gate.fanouts);
      number(row.increment);
      number(row.arrival);
      // The lone comma is the empty from column, which only endpoint rows fill.
      row_ += ",\r\n";
      out_.write(row_);
    });
  }

  void endpoints(const Report& report) override {
    for (const Endpoint& row : report.endpoints) {
      for (const Measure measure : {Measure::Longest, Measure::Shortest}) {
        const bool longest = measure == Measure::Longest;
        row_ = "endpoint,";
        row_ += kindWord(measure);
        row_ += ",,";  // no path index
        // An untimed endpoint still gets both its rows, with the delay left empty rather than a 0
        // that would read as a time.
        if (row.timed) row_ += std::to_string(longest ? row.longest : row.shortest);
        const std::optional<std::int64_t>& slack = longest ? row.longestSlack : row.shortestSlack;
        row_ += ',';
        if (slack) row_ += std::to_string(*slack);
        number(row.node.id);
        field(row.node.name);
        field(row.cut ? "cut" : "primary");
        // Four commas for the empty cell, fanout, increment and arrival, a fifth for instance; the
        // comma of the from column is added below.
        row_ += instances_ ? ",,,,," : ",,,,";
        const std::optional<NodeRef>& from = longest ? row.longestFrom : row.shortestFrom;
        if (from) {
          std::string text = from->name != nullptr ? *from->name : std::to_string(from->id);
          if (from->cut) text += " (cut)";
          field(text);
        } else {
          row_ += ',';
        }
        row_ += "\r\n";
        out_.write(row_);
      }
    }
  }

  [[nodiscard]] bool stopped() const override { return out_.failed(); }

 private:
  void number(std::int64_t value) {
    row_ += ',';
    row_ += std::to_string(value);
  }
  // A comma, then the text shown by tools::printable, quoted where it must be.
  void field(std::string_view text) {
    row_ += ',';
    const std::string shown = tools::printable(text);
    if (shown.find_first_of(",\"") == std::string::npos) {
      row_ += shown;
      return;
    }
    // A quote inside the text is doubled: a"b,c becomes "a""b,c".
    row_ += '"';
    for (const char c : shown) {
      if (c == '"') row_ += '"';
      row_ += c;
    }
    row_ += '"';
  }
  // A null pointer gives an empty column, so the columns after it keep their places.
  void field(const std::string* text) { field(text == nullptr ? std::string_view() : *text); }
  void field(const char* text) { field(std::string_view(text)); }

  ReportStream& out_;
  std::string row_;         // kept for its capacity
  bool instances_ = false;  // the instance column is written
};

}  // namespace

std::unique_ptr<ReportWriter> csvWriter(ReportStream& out) {
  return std::make_unique<CsvWriter>(out);
}

}  // namespace gatepaths
