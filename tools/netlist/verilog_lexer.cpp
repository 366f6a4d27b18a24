// The structural Verilog lexer.
#include "tools/netlist/verilog_lexer.h"

#include <algorithm>
#include <string>

namespace netlist::verilog {

namespace {

// Cuts Verilog text into tokens that are views into the text, counting lines on the way. Each call
// of next first passes blanks, comments, attributes and timescale lines, then reads one token by
// its first character. The position and line number move on together, and the first fault is
// stored and sends the position to the end, so that later calls yield End tokens. A caller must
// look at error() to tell a fault from a normal end.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
// The underscore counts as a letter, so it may start a name and may stand among the digits after a
// number's base.
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

Token Lexer::next() {
  if (!skipBlanksAndComments()) return {Token::End, {}, false, line_};
  // Built after the blanks are skipped, so that the line is the token's own.
  Token token{Token::End, {}, false, line_};
  if (pos_ >= text_.size()) return token;
  const char c = text_[pos_];
  const std::size_t start = pos_;
  if (isLetter(c)) {
    while (pos_ < text_.size() &&
           (isLetter(text_[pos_]) || isDigit(text_[pos_]) || text_[pos_] == '$')) {
      ++pos_;
    }
    token.kind = Token::Name;
  } else if (c == '\\') {
    ++pos_;
    // The cast keeps bytes from 0x80 up inside the name; as negative char values they would
    // compare below the space and end it.
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) > ' ' &&
           text_[pos_] != 0x7f) {
      ++pos_;
    }
    if (pos_ == start + 1) return fault("a '\\' without an escaped name");
    token.kind = Token::Name;
    token.escaped = true;
    // The backslash is dropped, so an escaped name and a plain one of the same spelling give equal
    // text. The escaped flag keeps the two apart where it matters, as for keywords.
    token.text = text_.substr(start + 1, pos_ - start - 1);
    return token;
  } else if (isDigit(c) || c == '\'') {
    while (pos_ < text_.size() && (isDigit(text_[pos_]) || text_[pos_] == '_')) ++pos_;
    // Takes the base and digits with the width, so 4'hF is one token. Which digits suit the base
    // is left to the parser.
    if (pos_ < text_.size() && text_[pos_] == '\'') {
      ++pos_;
      while (pos_ < text_.size() &&
             (isLetter(text_[pos_]) || isDigit(text_[pos_]) || text_[pos_] == '?')) {
        ++pos_;
      }
    }
    token.kind = Token::Number;
  } else if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7f) {
    return fault("unexpected character (code " + std::to_string(static_cast<unsigned char>(c)) +
                 ")");
  } else {
    // One character at a time: && arrives as two tokens, which the parser recognises as a pair.
    ++pos_;
    token.kind = Token::Punct;
  }
  token.text = text_.substr(start, pos_ - start);
  return token;
}

// Keeps the first message and its line, and moves to the end of the text so that no token after
// the fault is read.
Token Lexer::fault(const std::string& message) {
  if (error_.empty()) {
    error_ = message;
    errorLine_ = line_;
  }
  pos_ = text_.size();
  return {Token::End, {}, false, line_};
}

// `(*` opens an attribute, but `@(*)` is an event list of every input.
bool Lexer::startsAttribute() const {
  // The order of the tests matters: substr throws for a start past the end, and the first test
  // proves that two characters are there.
  return text_.substr(pos_, 2) == "(*" && text_.substr(pos_ + 2, 1) != ")";
}

// The position of the closing quote of the string opened at `open`, or the
// end of the text; a backslash escapes the next character.
std::size_t Lexer::skipString(std::size_t open) const {
  std::size_t at = open + 1;
  while (at < text_.size() && text_[at] != '"') at += text_[at] == '\\' ? 2 : 1;
  // A backslash as the last character steps two ahead, past the end, so the result is capped.
  return std::min(at, text_.size());
}

// Loops because blanks, comments and attributes can follow each other in any order. Returns false
// only on a fault; reaching the end of the text is a success.
bool Lexer::skipBlanksAndComments() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (isSpace(c)) {
      if (c == '\n') ++line_;
      ++pos_;
    } else if (text_.substr(pos_, 2) == "//") {
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    } else if (text_.substr(pos_, 2) == "/*") {
      const std::int64_t opened = line_;
      const std::size_t close = text_.find("*/", pos_ + 2);
      const std::size_t end = close == std::string_view::npos ? text_.size() : close + 2;
      for (std::size_t i = pos_; i < end; ++i) line_ += text_[i] == '\n' ? 1 : 0;
      pos_ = end;
      if (close == std::string_view::npos) {
        // fault records line_, which has counted to the end by now; the opening line tells the
        // reader more.
        line_ = opened;
        fault("a '/*' comment that is never closed");
        return false;
      }
    } else if (startsAttribute()) {
      // Attributes (Yosys writes `(* src = "..." *)` before ports, wires and
      // instances) say nothing about the gates.
      const std::int64_t opened = line_;
      std::size_t close = pos_ + 2;
      for (; close < text_.size() && text_.substr(close, 2) != "*)"; ++close) {
        // A *) inside a quoted string does not close the attribute, so the string is jumped over.
        if (text_[close] == '"') close = skipString(close);
      }
      const std::size_t end = close >= text_.size() ? text_.size() : close + 2;
      for (std::size_t i = pos_; i < end; ++i) line_ += text_[i] == '\n' ? 1 : 0;
      pos_ = end;
      if (close >= text_.size()) {
        line_ = opened;
        fault("a '(*' attribute that is never closed");
        return false;
      }
    } else if (text_.substr(pos_, 10) == "`timescale") {
      // Timing units say nothing about the gates.
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    } else {
      return true;
    }
  }
  return true;
}

}  // namespace netlist::verilog
