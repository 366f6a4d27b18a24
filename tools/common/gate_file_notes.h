// The comment blocks that converters write at the top of a gate file: the
// `! names:` block (node names), the `! cut inputs:` / `! cut outputs:`
// blocks (the ports made by cutting flip-flops), `! undriven inputs:` (input
// nodes made for signals nothing drives), `! cut pins:` (the register pin
// each cut endpoint is), `! inverting cuts:` (flip-flops that store their
// data inverted), `! output ports:` (every output port's own name, in OUT
// order), `! cells:` (each node's instance and cell) and `! functions:` (the
// real logic of a node whose AND type stands in for it). The file is read once: the reader gets a
// stream over the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tools {

/// The cell instance a node comes from, from `! cells: INSTANCE:CELL=N`.
struct NodeInstance {
  std::string instance;
  std::string cell;
};

/// A name given to one node among several that a block lists in order, from
/// `NAME=N`.
struct NamedEntry {
  std::string name;
  std::int32_t id = 0;
};

/// A node's logic, from `! functions: PINS:EXPR=N`: its input pins in the
/// order of the node's inputs on its gate line, and the function over them
/// in Liberty's expression syntax.
struct NodeFunction {
  std::vector<std::string> pins;
  std::string expression;
};

struct GateFileNotes {
  std::unordered_map<std::int32_t, std::string> names;  ///< node number -> name
  std::vector<std::int32_t> cutInputs;                  ///< IN nodes that are flip-flop outputs
  std::vector<std::int32_t> cutOutputs;                 ///< the last OUT entries, flip-flop inputs
  std::vector<std::int32_t> undrivenInputs;             ///< IN nodes made for undriven signals
  std::vector<NamedEntry> cutPins;          ///< per cut output, in order: its register pin
  std::vector<std::int32_t> invertingCuts;  ///< cut inputs of flip-flops storing data inverted
  std::vector<NamedEntry> outputPorts;      ///< per primary OUT entry, in order: its port
  std::unordered_map<std::int32_t, NodeInstance> cells;  ///< node number -> instance and cell
  /// Node number -> its first entry's name in outputPorts, else in cutPins.
  std::unordered_map<std::int32_t, std::string> endpointNames;
  std::unordered_map<std::int32_t, NodeFunction> functions;  ///< node number -> logic

  /// The node's name, or null when the file names it not.
  [[nodiscard]] const std::string* nameOf(std::int32_t id) const {
    const auto found = names.find(id);
    return found == names.end() ? nullptr : &found->second;
  }
  /// The name of the OUT entry that node `id` is, as the designer knows it:
  /// the first output port it drives by that port's own name, else the
  /// register pin of the first cut endpoint it is; null when neither block
  /// names it.
  [[nodiscard]] const std::string* endpointNameOf(std::int32_t id) const {
    const auto found = endpointNames.find(id);
    return found == endpointNames.end() ? nullptr : &found->second;
  }
  /// The instance the node comes from, or null when the file gives none.
  [[nodiscard]] const std::string* instanceOf(std::int32_t id) const {
    const auto found = cells.find(id);
    return found == cells.end() ? nullptr : &found->second.instance;
  }
  /// The node's cell, or null when the file gives none.
  [[nodiscard]] const NodeInstance* cellOf(std::int32_t id) const {
    const auto found = cells.find(id);
    return found == cells.end() ? nullptr : &found->second;
  }
  /// The node's function, or null when its gate type is its logic.
  [[nodiscard]] const NodeFunction* functionOf(std::int32_t id) const {
    const auto found = functions.find(id);
    return found == functions.end() ? nullptr : &found->second;
  }
};

/// Splits a block's item `TEXT=N` at its last `=`, with N read as every
/// block reads node numbers; false when either side is missing. How a
/// `! names:` item is read, for a tool that checks the block.
[[nodiscard]] bool splitNumberedItem(std::string_view item, std::string_view& text,
                                     std::int32_t& id);

/// Reads the blocks from the comment lines that open `text` (up to its first
/// line that is not a comment). Items that do not parse are skipped.
[[nodiscard]] GateFileNotes parseGateFileNotes(std::string_view text);

/// A gate file opened for the reader, with its notes. Owns the stream.
class NotedGateFile {
 public:
  NotedGateFile() = default;
  ~NotedGateFile();
  NotedGateFile(const NotedGateFile&) = delete;
  NotedGateFile& operator=(const NotedGateFile&) = delete;

  /// Opens `path` ("-": standard input). A regular file is rewound after its
  /// opening comments; any other stream is read whole into memory and handed
  /// to the reader from there. False after a message naming `tool`.
  [[nodiscard]] bool open(const char* tool, const std::string& path);

  /// The stream for loadGateFile, at the file's first byte.
  [[nodiscard]] std::FILE* stream() const { return stream_; }
  [[nodiscard]] const GateFileNotes& notes() const { return notes_; }

 private:
  std::FILE* source_ = nullptr;  // from openInput, closed with closeInput
  std::FILE* stream_ = nullptr;  // source_, or an fmemopen stream over bytes_
  std::string bytes_;            // the whole input when it could not be rewound
  GateFileNotes notes_;
};

}  // namespace tools
