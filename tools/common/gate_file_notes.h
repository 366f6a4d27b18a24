// The comment blocks that converters write at the top of a gate file: the
// `! names:` block (node names), and the `! cut inputs:` / `! cut outputs:`
// blocks (the ports made by cutting flip-flops). The file is read once: the
// reader gets a stream over the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tools {

struct GateFileNotes {
  std::unordered_map<std::int32_t, std::string> names;  ///< node number -> name
  std::vector<std::int32_t> cutInputs;                  ///< IN nodes that are flip-flop outputs
  std::vector<std::int32_t> cutOutputs;                 ///< the last OUT entries, flip-flop inputs

  /// The node's name, or null when the file names it not.
  [[nodiscard]] const std::string* nameOf(std::int32_t id) const {
    const auto found = names.find(id);
    return found == names.end() ? nullptr : &found->second;
  }
};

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
