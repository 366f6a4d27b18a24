// How a report reaches its reader: a writer gets the report's parts in
// order, each path on its own as it is taken from its search, and writes
// them through a small buffer to a stream, so that memory holds one path at
// a time however long the output. The writers (text, JSON, CSV, the page)
// stand side by side on the helpers here: what a node is called, and how a
// path's pieces are shown.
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
class ReportStream {
 public:
  explicit ReportStream(std::FILE* file) : file_(file) { buffer_.reserve(kBlock + kBlock / 4); }
  ~ReportStream() { (void)flush(); }
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;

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

/// Paths after path 1 show a stretch they share with it of more nodes than
/// this as one line (JSON from layout 2), naming the stretch.
inline constexpr std::uint32_t kShownStretch = 3;

/// A node as a path row shows it.
struct NodeRow {
  std::uint32_t node = 0;      ///< dense number in the graph
  std::int32_t arrival = 0;    ///< what it passes on along this path
  std::int32_t increment = 0;  ///< its own delay: inputs plus fan-outs, 0 for an input node
};

/// One path as a writer gets it.
struct PathView {
  const PathSet& set;
  std::size_t index;  ///< 0 for path 1
  const FoundPath& found;
  std::optional<std::int64_t> slack;
  const std::vector<PathPiece>& pieces;  ///< input first; stretches name nodes of path 1
  const PathSearch& foundBy;             ///< the search it came from

  [[nodiscard]] const PathSearch& search() const { return foundBy; }
  [[nodiscard]] bool listedWhole() const { return set.listedWhole(index); }
  /// Whether `piece` is shown as one line that names its stretch of path 1
  /// rather than node by node.
  [[nodiscard]] bool folded(const PathPiece& piece) const {
    return piece.stretch && !listedWhole() && piece.length() > kShownStretch;
  }
  /// Node `n` (from 0, input first) of the nodes `piece` stands for.
  [[nodiscard]] std::uint32_t nodeOf(const PathPiece& piece, std::uint32_t n) const {
    return piece.stretch ? search().firstPath()[piece.first + n] : piece.node;
  }
  /// Calls `visit(NodeRow)` for the nodes of pieces[from..to), input first.
  template <typename Visit>
  void forEachNode(std::size_t from, std::size_t to, Visit visit) const {
    const ArrivalGraph& graph = search().graph();
    search().forEachNode(pieces, from, to, [&](std::uint32_t node, std::int32_t arrival) {
      visit(NodeRow{node, arrival, nodeDelay(graph.gate(node))});
    });
  }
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
  /// The paths of one measure follow, then endPaths (the text report's
  /// sets count them ahead: PathSet::shown).
  virtual void beginPaths(const Report&, const PathSet&) {}
  virtual void path(const Report&, const PathView&) {}
  virtual void endPaths(const Report&, const PathSet&) {}
  /// With --group: each group's two path sets come between these.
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

/// The node type word a path shows: "Input", "Output" or a gate word.
[[nodiscard]] const char* typeName(const Gate& gate);

/// The type word of a path row: "Cut input" for a cut flip-flop output,
/// else typeName.
[[nodiscard]] const char* rowTypeName(const Report& report, const Gate& gate);

/// The node's cell from the cells block, or null.
[[nodiscard]] const std::string* cellName(const tools::GateFileNotes& notes, std::int32_t id);

/// The node's name from the names block, or its number.
[[nodiscard]] std::string nameOrNumber(const Gate& gate, const tools::GateFileNotes& notes);

/// The name of the OUT entry the node is (its port, or its register pin
/// `INSTANCE/PIN`), else nameOrNumber.
[[nodiscard]] std::string endpointNameOrNumber(const Gate& gate, const tools::GateFileNotes& notes);

}  // namespace gatepaths
