// How a report reaches its reader: a writer gets the report's parts in
// order, each path on its own as it is taken from its search, and writes
// them through a small buffer to a stream, so that memory holds one path at
// a time however long the output.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gatepaths/report.h"

namespace gatepaths {

/// Buffered writes to a stream; remembers whether any failed.
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) { buffer_.reserve(kBlock + kBlock / 4); }
  ~Output() { (void)flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kBlock) (void)flush();
  }
  void write(char c) {
    buffer_ += c;
    if (buffer_.size() >= kBlock) (void)flush();
  }
  void number(std::int64_t value) {
    char digits[24];
    write(std::string_view(digits,
                           std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
  }
  /// The buffer itself, for a writer that appends to it in place; written()
  /// after each piece.
  [[nodiscard]] std::string& text() { return buffer_; }
  void written() {
    if (buffer_.size() >= kBlock) (void)flush();
  }
  /// Writes out what is buffered; false when any write failed.
  [[nodiscard]] bool flush();
  /// Whether a write failed already: nothing more will reach the stream.
  [[nodiscard]] bool failed() const { return !ok_; }
  /// The errno of the first failed write, or 0.
  [[nodiscard]] int error() const { return error_; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  std::FILE* file_;
  std::string buffer_;
  bool ok_ = true;
  int error_ = 0;
};

/// A node as a path row shows it.
struct NodeRow {
  std::uint32_t node = 0;      ///< dense number in the graph
  std::int32_t arrival = 0;    ///< what it passes on along this path
  std::int32_t increment = 0;  ///< its own delay: inputs plus fan-outs, 0 for an input node
};

/// One path as a writer gets it.
struct PathView {
  const Side& side;
  std::size_t index;  ///< 0 for path 1
  const FoundPath& found;
  std::optional<std::int64_t> slack;
  const std::vector<Piece>& pieces;  ///< input first; stretches name nodes of path 1

  [[nodiscard]] const PathSearch& search() const { return side.searchOf(index); }
  [[nodiscard]] bool listedWhole() const { return side.listedWhole(index); }
  /// Calls `visit(NodeRow)` for the nodes of pieces[from..to), input first.
  template <typename Visit>
  void forEachNode(std::size_t from, std::size_t to, Visit visit) const;
  template <typename Visit>
  void forEachNode(Visit visit) const {
    forEachNode(0, pieces.size(), visit);
  }
};

/// Receives the report's parts in document order. Each has a default that
/// writes nothing, so a writer takes only the parts it shows.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  virtual void begin(const Report&) {}
  /// The paths of one side: `shown` of them follow, then endPaths.
  virtual void beginPaths(const Report&, const Side&, std::size_t /*shown*/) {}
  virtual void path(const Report&, const PathView&) {}
  virtual void endPaths(const Report&, const Side&) {}
  /// With --group: each group's two sides come between these.
  virtual void beginGroup(const Report&, const Group&, std::size_t /*index*/) {}
  virtual void endGroup(const Report&, const Group&, bool /*last*/) {}
  virtual void endpoints(const Report&) {}
  virtual void histogram(const Report&) {}
  virtual void end(const Report&) {}
  /// True once nothing more can be written, so that no more paths are taken.
  [[nodiscard]] virtual bool stopped() const { return false; }
};

/// Hands the report to `writer`: the longest paths, the shortest, then the
/// endpoint rows and the histogram where they were asked for.
void writeReport(const Report& report, ReportWriter& writer);

/// The node's cell from the cells block, or null.
[[nodiscard]] const std::string* cellName(const tools::GateFileNotes& notes, std::int32_t id);

/// The node's name from the names block, or its number.
[[nodiscard]] std::string nameOrNumber(const Gate& gate, const tools::GateFileNotes& notes);

template <typename Visit>
void PathView::forEachNode(std::size_t from, std::size_t to, Visit visit) const {
  const ArrivalGraph& graph = search().graph();
  const std::vector<std::uint32_t>& first = search().firstPath();
  const std::vector<std::int32_t>& firstArrivals = search().firstArrivals();
  std::int32_t arrival = from == 0 ? 0 : pieces[from - 1].arrival;
  for (std::size_t p = from; p < to; ++p) {
    const Piece& piece = pieces[p];
    if (!piece.stretch) {
      visit(NodeRow{piece.node, piece.arrival, nodeDelay(graph.gate(piece.node))});
    } else {
      // Along a stretch the arrivals are path 1's, shifted by where this
      // path enters it (modulo 2^32, as the arrivals add up).
      const auto before =
          piece.first == 0 ? 0u : static_cast<std::uint32_t>(firstArrivals[piece.first - 1]);
      const auto base = piece.first == 0 ? 0u : static_cast<std::uint32_t>(arrival);
      for (std::uint32_t n = piece.first; n <= piece.last; ++n) {
        const auto gained = static_cast<std::uint32_t>(firstArrivals[n]) - before;
        visit(NodeRow{first[n], static_cast<std::int32_t>(base + gained),
                      nodeDelay(graph.gate(first[n]))});
      }
    }
    arrival = piece.arrival;
  }
}

}  // namespace gatepaths
