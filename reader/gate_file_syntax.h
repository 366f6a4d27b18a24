// The gate file's character classes and limits, shared by the reader and by
// the tools that must see a file exactly as the reader does.
#pragma once

#include <cstddef>

namespace gate_file {

/// Most characters one read takes, the line feed included.
inline constexpr std::size_t kPieceMax = 255;
/// Ctrl-Z: ends the file where it stands.
inline constexpr char kCtrlZ = 26;

/// What separates items on a line.
inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
/// What ends a word.
inline bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace gate_file
