// A circuit read from one gate file and owned in one place: the index with
// every record, the input list until the analysis takes it, the output node.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "circuit/gate.h"
#include "index/avl_tree.h"
#include "reader/gate_file_reader.h"
#include "tools/common/files.h"

namespace tools {

/// `messages` with "NAME:LINE: " in front of each of its lines, the name and
/// the lines shown by the one rule of text.h (a reader's message quotes the
/// file's bytes).
[[nodiscard]] std::string locatedMessages(std::string_view name, std::int64_t line,
                                          std::string_view messages);

class LoadedCircuit {
 public:
  LoadedCircuit() = default;
  ~LoadedCircuit() { releaseList(inputList_); }
  LoadedCircuit(const LoadedCircuit&) = delete;
  LoadedCircuit& operator=(const LoadedCircuit&) = delete;

  /// Reads the gate file `file` (left open) into this circuit. False after
  /// the reader's message, and every other message, went to `messages`.
  [[nodiscard]] bool read(std::FILE* file, std::FILE* messages);

  /// Reads like read(file, messages), but a failure is told as
  /// "NAME:LINE: message" with NAME displayName(path): how every companion
  /// reports a gate file that does not read. `where` receives where reading
  /// stopped, when given.
  [[nodiscard]] bool read(std::FILE* file, std::string_view path, std::FILE* messages,
                          ReadPosition* where = nullptr);

  /// Reads and times the gate file `path` (open as `file`), as every
  /// companion that reports on a timed circuit does. False after the
  /// reader's located message and "Error on reading file !!", after
  /// "No output node!!", or when the analysis ran out of memory, each on
  /// `messages`.
  [[nodiscard]] bool readAndTime(std::FILE* file, std::string_view path, std::FILE* messages);

  /// The same, with `beside` run on a thread of its own while the analysis
  /// runs, once the file has read: for work that reads only what the reader
  /// wrote (numbers, types, counts, fan-out lists), never the timing fields
  /// the analysis writes. An exception from `beside` is rethrown here.
  [[nodiscard]] bool readAndTime(std::FILE* file, std::string_view path, std::FILE* messages,
                                 const std::function<void()>& beside);

  /// The record numbered `id`, or null.
  [[nodiscard]] Gate* node(std::int32_t id) const {
    return index_.find(static_cast<std::uint32_t>(id));
  }
  /// The output node (number 0), or null when the file made none.
  [[nodiscard]] Gate* outputNode() const { return node(kOutputNodeId); }

  /// Times the circuit: hands the input list to the delay analysis, once.
  /// False after "Out of memory !!" went to `messages`.
  [[nodiscard]] bool propagate(std::FILE* messages);

  /// Gives the input list away (the caller releases it), for other passes.
  [[nodiscard]] GateLink* takeInputList() {
    GateLink* list = inputList_;
    inputList_ = nullptr;
    return list;
  }

  [[nodiscard]] const AVLTree& index() const { return index_; }
  [[nodiscard]] AVLTree& index() { return index_; }

 private:
  AVLTree index_;                  // owns every record and fan-out cell
  GateLink* inputList_ = nullptr;  // ours until the analysis takes it
};

}  // namespace tools
