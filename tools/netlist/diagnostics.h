// Where the converters' messages go: "FILE:POSITION: message" for a fault in
// the source (POSITION is a line, or a byte offset in a binary format),
// "FILE:POSITION: warning: message" for a warning, "FILE: message" for a
// fault of the whole source, and "TOOL: message" for a fault with no place in
// the source. Quoted names show bytes that do not print as `\xHH`. Messages go to a stream, or are
// kept in text() when the stream is null (for tests).
//
// Interface (stable; extended only by additions): error(position, message),
// warning(position, message), error(message), errors(), warnings(), text().
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace netlist {

class Diagnostics {
 public:
  Diagnostics(std::string file, std::string tool, std::FILE* stream = stderr)
      : file_(std::move(file)), tool_(std::move(tool)), stream_(stream) {}

  void error(std::int64_t position, std::string_view message);
  void warning(std::int64_t position, std::string_view message);
  /// A fault without a place in the source.
  void error(std::string_view message);
  /// "OTHER:POSITION: message", for a fault that lies in another file read
  /// for this one (a cell library read for a netlist).
  void errorIn(std::string_view other, std::int64_t position, std::string_view message);
  /// A fault of the source as a whole: "FILE: message".
  void fileError(std::string_view message);

  [[nodiscard]] int errors() const { return errors_; }
  [[nodiscard]] int warnings() const { return warnings_; }
  [[nodiscard]] const std::string& file() const { return file_; }
  /// Every message so far when there is no stream.
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  void emit(const std::string& line);

  std::string file_;
  std::string tool_;
  std::FILE* stream_;
  std::string text_;
  int errors_ = 0;
  int warnings_ = 0;
};

/// `text` between single quotes, as messages name signals.
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace netlist
