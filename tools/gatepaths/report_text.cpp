// The aligned text report: each path's table is gathered, measured and
// written before the next path is taken.
#include "tools/gatepaths/report_text.h"

#include <algorithm>
#include <charconv>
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

// A missing origin shows as "-"; a cut one carries its mark inside the cell, so "ff1" becomes "ff1
// (cut)".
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
  // Must come before the first cell: the length of `right` sets the column count, and add()
  // divides by it, so it may not be empty.
  void start(std::vector<char> right) {
    right_ = std::move(right);
    widths_.assign(right_.size(), 0);
    text_.clear();
    cells_.clear();
  }
  // The width is measured on the text as given, while the bytes stored are its printable form. The
  // start is an offset, since text_ may move when it grows.
  void cell(std::string_view text) {
    const std::size_t from = text_.size();
    tools::appendPrintable(text_, text);
    add(from, tools::displayWidth(text));
  }
  /// A cell already shown, `width` characters wide.
  void shown(std::string_view text, std::size_t width) {
    const std::size_t from = text_.size();
    text_.append(text);
    add(from, width);
  }
  void cell(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the to_chars result needs
    // no check. Each is one byte, so the length is also the width.
    char digits[24];
    const std::size_t length =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    shown(std::string_view(digits, length), length);
  }
  // Runs once the cells are in, because the widths are known only then. Nothing marks a row's end:
  // the next right_.size() cells, in the order added, make one row.
  void write(ReportStream& out, std::string_view indent) {
    const std::size_t columns = right_.size();
    for (std::size_t row = 0; row < cells_.size(); row += columns) {
      std::string& line = out.text();
      // The line is built in the stream's own buffer, which may hold earlier output; `start` keeps
      // the trimming of trailing blanks from reaching back into it.
      const std::size_t start = line.size();
      line.append(indent);
      for (std::size_t c = 0; c < columns; ++c) {
        const Cell& cell = cells_[row + c];
        // widths_ holds the column's maximum, so this cannot go below zero. A cell of width 2 in a
        // column of width 5 gets 3 blanks, before it when right-aligned, after it otherwise.
        const std::size_t pad = widths_[c] - cell.width;
        if (right_[c]) line.append(pad, ' ');
        line.append(text_, cell.from, cell.length);
        if (!right_[c]) line.append(pad, ' ');
        if (c + 1 < columns) line.append("  ");
      }
      while (line.size() > start && line.back() == ' ') line.pop_back();
      line += '\n';
      // May flush and empty the buffer, so `start` holds for one row only.
      out.written();
    }
  }

 private:
  void add(std::size_t from, std::size_t width) {
    // The column follows from the count of cells before this one: with 6 columns the eighth cell
    // lands in 7 % 6 = 1, the second column.
    const std::size_t column = cells_.size() % right_.size();
    widths_[column] = std::max(widths_[column], width);
    cells_.push_back({from, text_.size() - from, width});
  }

  struct Cell {
    std::size_t from;
    std::size_t length;
    std::size_t width;
  };
  std::vector<char> right_;  // per column: right-aligned
  std::vector<std::size_t> widths_;
  std::string text_;
  std::vector<Cell> cells_;
};

// Each node's name or number as the tables show it, worked out the first
// time the node is shown: a path report meets the same nodes again and
// again. Memory: 4 bytes per node of the circuit, and the text of those
// shown.
class ShownNames {
 public:
  // The slots are sized by the first graph and looked up by dense number alone, so later graphs
  // must number their nodes the same way.
  void put(Table& table, const ArrivalGraph& graph, std::uint32_t node,
           const tools::GateFileNotes& notes) {
    if (slots_.empty()) slots_.assign(graph.size(), 0);
    std::uint32_t& slot = slots_[node];
    if (slot == 0) {
      const std::size_t from = text_.size();
      const Gate& gate = graph.gate(node);
      const std::string* name = notes.nameOf(gate.id);
      const std::string number = name == nullptr ? std::to_string(gate.id) : std::string();
      const std::string_view shown = name != nullptr ? std::string_view(*name) : number;
      tools::appendPrintable(text_, shown);
      entries_.push_back({from, text_.size() - from, tools::displayWidth(shown)});
      // Taken after the push, so the first entry gives 1 and 0 keeps meaning not shown yet.
      slot = static_cast<std::uint32_t>(entries_.size());
    }
    const Entry& entry = entries_[slot - 1];
    table.shown(std::string_view(text_).substr(entry.from, entry.length), entry.width);
  }

 private:
  struct Entry {
    std::size_t from;
    std::size_t length;
    std::size_t width;
  };
  std::vector<std::uint32_t> slots_;  // per node: its entry + 1, or 0
  std::vector<Entry> entries_;
  std::string text_;
};

std::string wiresLeftOut(std::uint64_t count) {
  return "  left out: " + counted(count, "path") + " that pass" + (count == 1 ? "es" : "") +
         " no gate\n";
}

// The node a path ends at.
std::uint32_t endOf(const PathView& path) {
  // Pieces run input first, so the final node of the last piece is the end. The path must have a
  // piece: with none, size() - 1 would wrap round.
  std::uint32_t last = 0;
  path.forEachNode(path.pieces.size() - 1, path.pieces.size(),
                   [&](const NodeRow& row) { last = row.node; });
  return last;
}

// Prints each part as it arrives. One table and one name cache serve the whole report, so names
// worked out for one measure or group are reused in the next. The stream is held by reference and
// must outlive the writer.
class TextWriter : public ReportWriter {
 public:
  explicit TextWriter(ReportStream& out) : out_(out) {}

  void begin(const Report& report) override {
    const Counts& counts = report.counts;
    out_.write(tools::printable(report.file) + ": " + counted(counts.inputs, "input") + ", " +
               counted(counts.gates, "gate") + ", " + counted(counts.outputs, "output") + ", " +
               counted(counts.edges, "edge") + "\n");
    // With groups, beginGroup() prints each group's own count instead. A count of 0 is printed
    // here, but left out for a group.
    if (report.options.skipWires && !report.options.groups)
      out_.write(wiresLeftOut(report.skippedWires));
  }

  void beginGroup(const Report&, const Group& group, std::size_t) override {
    out_.write(std::string("\nGroup ") + group.from + " -> " + group.to + "\n");
    if (group.query->skippedWires() > 0) out_.write(wiresLeftOut(group.query->skippedWires()));
  }

  void beginPaths(const Report& report, const PathSet& set) override {
    std::string head = set.measure == Measure::Longest ? "\nLongest" : "\nShortest";
    head += set.none ? ": no path" : " delay = " + std::to_string(set.delay);
    // Without a path there is no delay to measure slack from. The dereference relies on slackOf()
    // giving a value whenever `required` is set.
    if (set.required && !set.none) {
      head += ", required " + std::to_string(*set.required) + ", slack " +
              std::to_string(*set.slackOf(set.delay));
    }
    // The head is written before any path is taken, so these counts must be in the set already. A
    // count that is only a lower bound reads, say, "at least 50 violating paths, 10 shown".
    if (report.options.violators && !set.none) {
      head += std::string("; ") + (set.moreViolating ? "at least " : "") +
              counted(set.violating, "violating path") + ", " + std::to_string(set.shown) +
              " shown";
    } else if (report.options.top > 1 && !set.none) {
      head += "; " + counted(set.shown, "path");
    }
    if (report.options.perEndpoint > 0 && !set.none)
      head += ", up to " + std::to_string(report.options.perEndpoint) + " into each endpoint";
    out_.write(head + "\n");
  }

  void path(const Report& report, const PathView& path) override {
    // With one path asked for, the line from beginPaths() already gives its delay, so the numbered
    // heading is left out.
    if (report.options.top > 1 || report.options.violators) {
      std::string head =
          "\n  #" + std::to_string(path.index + 1) + "  delay " + std::to_string(path.found.delay);
      if (path.slack) head += "  slack " + std::to_string(*path.slack);
      if (report.options.perEndpoint > 0) {
        const Gate& end = path.search().graph().gate(endOf(path));
        tools::appendPrintable(head, "  into " + endpointNameOrNumber(end, *report.notes));
      }
      out_.write(head + "\n");
    }
    const ArrivalGraph& graph = path.search().graph();
    const tools::GateFileNotes& notes = *report.notes;
    // Decides the table's layout: the flags given to start(), the titles and addNode() must agree
    // on the columns and their order.
    const bool cells = !notes.cells.empty();
    if (cells) {
      table_.start({true, false, false, false, false, true, true, true});
      for (const char* title :
           {"node", "name", "type", "instance", "cell", "fanout", "incr", "arrival"})
        table_.cell(title);
    } else {
      table_.start({true, false, false, true, true, true});
      for (const char* title : {"node", "name", "type", "fanout", "incr", "arrival"})
        table_.cell(title);
    }
    const auto addNode = [&](const NodeRow& row) {
      const Gate& gate = graph.gate(row.node);
      table_.cell(gate.id);
      names_.put(table_, graph, row.node, notes);
      const std::string_view type = rowTypeName(report, gate);
      table_.shown(type, type.size());
      if (cells) {
        for (const std::string* text : {notes.instanceOf(gate.id), cellName(notes, gate.id)})
          table_.cell(text != nullptr ? std::string_view(*text) : "-");
      }
      table_.cell(gate.fanouts);
      table_.cell(row.increment);
      table_.cell(row.arrival);
    };
    // Folded pieces give positions in this list, not node numbers, so their ends are looked up
    // here to be named.
    const std::vector<std::uint32_t>& first = path.search().firstPath();
    std::int32_t arrival = 0;  // where the piece before ended
    for (std::size_t p = 0; p < path.pieces.size(); ++p) {
      const PathPiece& piece = path.pieces[p];
      // Saved for listed pieces too, since a stretch's increment is its arrival less the one
      // before it: from 12 to 20 shows 8. That subtraction is done unsigned, so an overflow wraps
      // instead of being undefined.
      const std::int32_t before = arrival;
      arrival = piece.arrival;
      if (!path.folded(piece)) {
        path.forEachNode(p, p + 1, addNode);
        continue;
      }
      table_.cell("...");
      table_.cell("path 1: " + nameOrNumber(graph.gate(first[piece.first]), notes) + " .. " +
                  nameOrNumber(graph.gate(first[piece.last]), notes));
      // Both ends count: positions 4 to 9 are 6 nodes.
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
    // Each measure gets a slack column only if it has a required time, and each such column shifts
    // those after it.
    const bool longestSlack = report.longest.required.has_value();
    const bool shortestSlack = report.shortest.required.has_value();
    // node, name, kind, longest, [slack], from, shortest, [slack], from
    std::vector<char> right(7 + longestSlack + shortestSlack, false);
    // Index 5 is the shortest delay; a longest slack column moves it to 6, and its own slack then
    // sits at 7. These positions must follow the titles below.
    right[0] = right[3] = right[5 + longestSlack] = true;
    if (longestSlack) right[4] = true;
    if (shortestSlack) right[6 + longestSlack] = true;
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
      // An untimed endpoint has no delay to show, so its stored number is passed over.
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
    // Found in a pass of its own, because each bar is sized against the largest count, which must
    // be known before the first row.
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
  ReportStream& out_;
  Table table_;
  ShownNames names_;
};

}  // namespace

std::unique_ptr<ReportWriter> textWriter(ReportStream& out) {
  return std::make_unique<TextWriter>(out);
}

}  // namespace gatepaths
