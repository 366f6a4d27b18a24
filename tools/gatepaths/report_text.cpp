// The aligned text report: each path's table is gathered, measured and
// written before the next path is taken.
#include "tools/gatepaths/report_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tools/common/text.h"
#include "tools/gatepaths/report_histogram.h"

namespace gatepaths {

namespace {

using tools::counted;

std::string nameText(const NodeRef& node) {
  return node.name != nullptr ? *node.name : std::to_string(node.id);
}

std::string fromText(const std::optional<NodeRef>& node) {
  if (!node) return "-";
  return nameText(*node) + (node->cut ? " (cut)" : "");
}

// Rows of cells, columns separated by two blanks and padded to the widest
// cell in characters (tools::displayWidth); cells show through
// tools::printable. Reused from table to table, so that a path's rows cost
// no allocation once the first long path was written.
class Table {
 public:
  void start(std::vector<bool> right) {
    right_ = std::move(right);
    widths_.assign(right_.size(), 0);
    text_.clear();
    cells_.clear();
  }
  void cell(std::string_view text) {
    const std::size_t from = text_.size();
    tools::appendPrintable(text_, text);
    const std::size_t width = tools::displayWidth(text);
    const std::size_t column = cells_.size() % right_.size();
    widths_[column] = std::max(widths_[column], width);
    cells_.push_back({from, text_.size() - from, width});
  }
  void cell(std::int64_t value) { cell(std::string_view(std::to_string(value))); }
  void write(Output& out, std::string_view indent) {
    const std::size_t columns = right_.size();
    for (std::size_t row = 0; row < cells_.size(); row += columns) {
      line_.assign(indent);
      for (std::size_t c = 0; c < columns; ++c) {
        const Cell& cell = cells_[row + c];
        const std::string_view text(text_.data() + cell.from, cell.length);
        const std::size_t pad = widths_[c] - cell.width;
        if (right_[c]) line_.append(pad, ' ');
        line_.append(text);
        if (!right_[c]) line_.append(pad, ' ');
        if (c + 1 < columns) line_.append("  ");
      }
      while (!line_.empty() && line_.back() == ' ') line_.pop_back();
      line_ += '\n';
      out.write(line_);
    }
  }

 private:
  struct Cell {
    std::size_t from;
    std::size_t length;
    std::size_t width;
  };
  std::vector<bool> right_;
  std::vector<std::size_t> widths_;
  std::string text_;
  std::vector<Cell> cells_;
  std::string line_;
};

std::string wiresLeftOut(std::uint64_t count) {
  return "  left out: " + counted(count, "path") + " that pass" + (count == 1 ? "es" : "") +
         " no gate\n";
}

// The node a path ends at.
std::uint32_t endOf(const PathView& path) {
  std::uint32_t last = 0;
  path.forEachNode(path.pieces.size() - 1, path.pieces.size(),
                   [&](const NodeRow& row) { last = row.node; });
  return last;
}

class TextWriter : public ReportWriter {
 public:
  explicit TextWriter(Output& out) : out_(out) {}

  void begin(const Report& report) override {
    const Counts& counts = report.counts;
    out_.write(tools::printable(report.file) + ": " + counted(counts.inputs, "input") + ", " +
               counted(counts.gates, "gate") + ", " + counted(counts.outputs, "output") + ", " +
               counted(counts.edges, "edge") + "\n");
    if (report.options.skipWires && !report.options.groups)
      out_.write(wiresLeftOut(report.skippedWires));
  }

  void beginGroup(const Report&, const Group& group, std::size_t) override {
    out_.write(std::string("\nGroup ") + group.from + " -> " + group.to + "\n");
    if (group.query->skippedWires() > 0) out_.write(wiresLeftOut(group.query->skippedWires()));
  }

  void beginPaths(const Report& report, const Side& side, std::size_t shown) override {
    std::string head = side.measure == Measure::Longest ? "\nLongest" : "\nShortest";
    head += side.none ? ": no path" : " delay = " + std::to_string(side.delay);
    if (side.required && !side.none) {
      head += ", required " + std::to_string(*side.required) + ", slack " +
              std::to_string(*side.slackOf(side.delay));
    }
    if ((report.options.top > 1 || report.options.violators) && !side.none)
      head += "; " + counted(shown, "path");
    if (report.options.perEndpoint > 0 && !side.none)
      head += ", up to " + std::to_string(report.options.perEndpoint) + " into each endpoint";
    out_.write(head + "\n");
  }

  void path(const Report& report, const PathView& path) override {
    if (report.options.top > 1 || report.options.violators) {
      std::string head =
          "\n  #" + std::to_string(path.index + 1) + "  delay " + std::to_string(path.found.delay);
      if (path.slack) head += "  slack " + std::to_string(*path.slack);
      if (report.options.perEndpoint > 0) {
        const Gate& end = path.search().graph().gate(endOf(path));
        tools::appendPrintable(head, "  into " + nameOrNumber(end, *report.notes));
      }
      out_.write(head + "\n");
    }
    const ArrivalGraph& graph = path.search().graph();
    const tools::GateFileNotes& notes = *report.notes;
    const bool cells = !notes.cells.empty();
    if (cells) {
      table_.start({true, false, false, false, true, true, true});
      for (const char* title : {"node", "name", "type", "cell", "fanout", "incr", "arrival"})
        table_.cell(title);
    } else {
      table_.start({true, false, false, true, true, true});
      for (const char* title : {"node", "name", "type", "fanout", "incr", "arrival"})
        table_.cell(title);
    }
    const auto addNode = [&](const NodeRow& row) {
      const Gate& gate = graph.gate(row.node);
      table_.cell(gate.id);
      table_.cell(nameOrNumber(gate, notes));
      table_.cell(isInputNode(gate) && report.cutInputs.count(gate.id) != 0 ? "Cut input"
                                                                            : typeName(gate));
      if (cells) {
        const std::string* cell = cellName(notes, gate.id);
        table_.cell(cell != nullptr ? std::string_view(*cell) : "-");
      }
      table_.cell(gate.fanouts);
      table_.cell(row.increment);
      table_.cell(row.arrival);
    };
    const std::vector<std::uint32_t>& first = path.search().firstPath();
    std::int32_t arrival = 0;  // where the piece before ended
    for (std::size_t p = 0; p < path.pieces.size(); ++p) {
      const Piece& piece = path.pieces[p];
      const std::int32_t before = arrival;
      arrival = piece.arrival;
      if (!piece.stretch || path.listedWhole() || piece.last - piece.first + 1 <= kShownStretch) {
        path.forEachNode(p, p + 1, addNode);
        continue;
      }
      table_.cell("...");
      table_.cell("path 1: " + nameOrNumber(graph.gate(first[piece.first]), notes) + " .. " +
                  nameOrNumber(graph.gate(first[piece.last]), notes));
      table_.cell(std::to_string(piece.last - piece.first + 1) + " nodes");
      if (cells) table_.cell("");
      table_.cell("");
      // What the stretch adds: its nodes' own delays.
      table_.cell(static_cast<std::int32_t>(static_cast<std::uint32_t>(piece.arrival) -
                                            static_cast<std::uint32_t>(before)));
      table_.cell(piece.arrival);
    }
    table_.write(out_, "    ");
  }

  void endpoints(const Report& report) override {
    out_.write("\nEndpoints, worst first:\n");
    const bool longestSlack = report.longest.required.has_value();
    const bool shortestSlack = report.shortest.required.has_value();
    std::vector<bool> right = {true, false, false, true};
    if (longestSlack) right.push_back(true);
    right.insert(right.end(), {false, true});
    if (shortestSlack) right.push_back(true);
    right.push_back(false);
    table_.start(right);
    for (const char* title : {"node", "name", "kind", "longest"}) table_.cell(title);
    if (longestSlack) table_.cell("slack");
    table_.cell("from");
    table_.cell("shortest");
    if (shortestSlack) table_.cell("slack");
    table_.cell("from");
    const auto slack = [&](const std::optional<std::int64_t>& value) {
      table_.cell(value ? std::to_string(*value) : "-");
    };
    for (const Endpoint& row : report.endpoints) {
      table_.cell(row.node.id);
      table_.cell(nameText(row.node));
      table_.cell(row.cut ? "cut" : "primary");
      table_.cell(row.timed ? std::to_string(row.longest) : "-");
      if (longestSlack) slack(row.longestSlack);
      table_.cell(fromText(row.longestFrom));
      table_.cell(row.timed ? std::to_string(row.shortest) : "-");
      if (shortestSlack) slack(row.shortestSlack);
      table_.cell(fromText(row.shortestFrom));
    }
    table_.write(out_, "  ");
  }

  void histogram(const Report& report) override {
    out_.write("\nLongest delays of the endpoints:\n");
    std::uint64_t most = 0;
    for (const Bin& bin : report.histogram) most = std::max(most, bin.count);
    table_.start({true, false, true, true, false});
    for (const Bin& bin : report.histogram) {
      table_.cell(bin.low);
      table_.cell("-");
      table_.cell(bin.high);
      table_.cell(static_cast<std::int64_t>(bin.count));
      table_.cell(std::string(barLength(bin.count, most), '#'));
    }
    table_.write(out_, "  ");
  }

  [[nodiscard]] bool stopped() const override { return out_.failed(); }

 private:
  Output& out_;
  Table table_;
};

}  // namespace

std::unique_ptr<ReportWriter> textWriter(Output& out) {
  return std::make_unique<TextWriter>(out);
}

}  // namespace gatepaths
