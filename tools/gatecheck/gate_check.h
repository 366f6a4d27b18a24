// gatecheck's checks: a gate file read with the project's reader, then a
// light pass of its own over the same bytes that names, line by line, what
// the reader accepts without a word, and the text report, summary and JSON
// document made of the findings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/avl_tree.h"
#include "reader/gate_file_reader.h"
#include "tools/common/gate_file_notes.h"

namespace gatecheck {

/// What the reader accepts silently although it usually means a broken file.
enum class WarningKind {
  LongLine,       ///< a line read in pieces of 255 characters
  WrappedNumber,  ///< a number of 2^31 or more, read modulo 2^32 as signed
  RepeatedInput,  ///< an IN number already stored, skipped
  RepeatedEdge,   ///< a gate naming one input twice: two edges
  DeadLogic,      ///< a gate from which no path reaches the output
  InputOnOutput,  ///< an OUT entry that is an input node: a zero-delay path
  AfterEnd,       ///< text after END, never read
  NulByte,        ///< text after a NUL byte in a line, ignored
  CtrlZ,          ///< text after a Ctrl-Z byte, never read
  CrLineEnd,      ///< a carriage return that ends no line
  NamesBlock,     ///< an item of the `! names:` block that names nothing, or clashes
};
inline constexpr std::size_t kWarningKinds = 11;

/// The kind's name, as --no-warn and the report spell it ("long-line").
[[nodiscard]] const char* warningName(WarningKind kind);
/// The kind of that name, if any.
[[nodiscard]] std::optional<WarningKind> warningOfName(std::string_view name);

struct Warning {
  std::int64_t line;
  WarningKind kind;
  std::string hint;
};

/// What the light pass may ask about the circuit the reader built.
struct CircuitFacts {
  AVLTree* index = nullptr;  ///< records are marked in their timing fields
  /// Gates from which no path reaches the output, sorted; empty when unknown.
  std::vector<std::int32_t> deadGates;
  /// Names that messages give beside node numbers; none when null.
  const tools::GateFileNotes* notes = nullptr;
};

/// What the light pass found about where reading stops.
struct LightResult {
  ReadPosition stop;        ///< the END line, or just past the last byte read
  bool rejected = false;    ///< a line the reader rejects whatever nodes exist
  ReadPosition rejectedAt;  ///< that line
  std::string message;      ///< the reader's message for it
};

/// The light pass over `bytes` with the reader's byte and line rules. It ends
/// at the END line, the end of the text, or after the line at `limit` (when
/// given). Warnings go to `warnings` (when given) in line order; node facts
/// come from `facts` (none when its index is null).
LightResult lightPass(std::string_view bytes, const CircuitFacts& facts,
                      std::vector<Warning>* warnings, const ReadPosition* limit = nullptr);

/// Warnings about the `! names:` lines among the comment lines that open
/// `bytes` (the lines every tool takes names from), in line order: items
/// that name nothing, a name given to two nodes, a number named twice
/// (unless it drives the output node: converters name an output port
/// apart from its signal so) and, when `index` is given, numbers that name
/// no node of the circuit.
void checkNamesBlock(std::string_view bytes, const AVLTree* index, std::vector<Warning>& warnings);

/// The gates of `index` from which no path of fan-out edges reaches number
/// 0, sorted; empty when there is no record numbered 0. Linear in nodes and
/// edges; marks the records in their minArrival field, which must still be 0
/// (records not yet timed).
[[nodiscard]] std::vector<std::int32_t> deadGates(AVLTree& index);

struct FileReport {
  std::string name;          ///< as the report prints it
  bool opened = true;        ///< false: the file could not be read at all
  bool read = false;         ///< the reader succeeded
  bool outputNode = false;   ///< read, and a record numbered 0 exists
  std::string readMessages;  ///< what the reader printed, its own words
  ReadPosition where;        ///< where the reader stopped
  std::vector<Warning> warnings;
  /// The circuit read, every record and cell. Releasing tens of millions of
  /// them makes the allocator's next large request slow, so a caller may
  /// keep it until the report is written.
  std::unique_ptr<AVLTree> circuit;
};

/// Reads `bytes` (the file `name`) with the reader, then the light pass.
/// Warnings whose kind is off in `enabled` are left out.
[[nodiscard]] FileReport checkGateFile(std::string_view name, std::string_view bytes,
                                       const std::array<bool, kWarningKinds>& enabled);

struct Summary {
  std::size_t files = 0;
  std::size_t readingErrors = 0;
  std::size_t noOutputNode = 0;  ///< files that read but have no output node
  std::array<std::size_t, kWarningKinds> warnings{};
  void add(const FileReport& report);
  [[nodiscard]] std::size_t totalWarnings() const;
};

/// The report's lines for one file: "NAME:LINE: message" for the reader's
/// failure or "NAME: No output node!!", then "NAME:LINE: warning: HINT
/// [KIND]" for each warning. Bytes that do not print are shown as escapes.
[[nodiscard]] std::string textReport(const FileReport& report);
/// "gatecheck: 2 files, 1 reading error, 3 warnings (long-line 2, ...)\n".
[[nodiscard]] std::string summaryLine(const Summary& summary);
/// Every report and the summary as one JSON document.
[[nodiscard]] std::string jsonReport(const std::vector<FileReport>& reports,
                                     const Summary& summary);
/// 1 after any reading error or file without an output node, 2 after
/// warnings when `strict`, 0 otherwise.
[[nodiscard]] int exitStatus(const Summary& summary, bool strict);

}  // namespace gatecheck
