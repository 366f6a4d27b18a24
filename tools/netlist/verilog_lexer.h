// The structural Verilog lexer: names (escaped ones included), numbers with
// their base, one-character punctuation, line and block comments and
// attributes `(* ... *)` skipped and `timescale lines ignored. Lines are counted as the text is
// read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace netlist::verilog {

struct Token {
  enum Kind { End, Name, Number, Punct } kind = End;
  std::string_view text;
  bool escaped = false;
  std::int64_t line = 0;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  /// The next token; an End token with a non-empty error() on a fault.
  Token next();

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] std::string_view text() const { return text_; }
  [[nodiscard]] std::int64_t errorLine() const { return errorLine_; }

 private:
  Token fault(const std::string& message);
  bool skipBlanksAndComments();
  [[nodiscard]] bool startsAttribute() const;
  [[nodiscard]] std::size_t skipString(std::size_t open) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::int64_t line_ = 1;
  std::string error_;
  std::int64_t errorLine_ = 0;
};

}  // namespace netlist::verilog
