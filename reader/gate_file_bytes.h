// The gate file's bytes as the reader sees them: the text conversion (CR LF
// reads as LF, a Ctrl-Z byte ends the file), the cut into pieces of at most
// 255 characters, and the items a piece holds (numbers, words, blanks).
// Shared by the reader and by the tools that must see a file exactly as the
// reader does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gate_file {

/// Most characters one read takes, the line feed included.
inline constexpr std::size_t kPieceMax = 255;
/// Ctrl-Z: ends the file where it stands.
inline constexpr char kCtrlZ = 26;
/// Most input bytes one piece spans, with the byte after it that tells
/// whether a carriage return is dropped: a dropped CR is always followed by
/// the line feed that ends its piece.
inline constexpr std::size_t kPieceSpanMax = kPieceMax + 2;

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

/// One piece, converted: [begin, end) are its characters, its text ends at
/// `textEnd` (the first NUL byte, or `end`), and `offset` is where its first
/// byte lies in the input.
struct Piece {
  const char* begin;
  const char* textEnd;
  const char* end;
  std::int64_t offset;
};

/// Input bytes on their way to pieces. The caller hands over a window of the
/// input (setWindow) and keeps at least kPieceSpanMax bytes in it until the
/// window reaches the input's end.
struct PieceCutter {
  const char* at = nullptr;  // the next byte to cut
  const char* end = nullptr;
  const char* plainEnd = nullptr;  // bytes before it hold no CR and no Ctrl-Z
  bool last = false;               // the window reaches the end of the input
  bool atCtrlZ = false;            // cutting stopped at a Ctrl-Z byte
  std::int64_t offset = 0;         // where `at` lies in the input
  std::int64_t lineFeeds = 0;      // in the pieces cut so far
  char converted[kPieceMax];       // a piece whose bytes the conversion changed
};

/// Cuts from [at, end), which continues the input where the cutter stopped.
void setWindow(PieceCutter& cutter, const char* at, const char* end, bool last);

/// The next piece, valid until the next call; false at the end of the input
/// or at a Ctrl-Z byte.
[[nodiscard]] bool cutPiece(PieceCutter& cutter, Piece& piece);

/// Whether input bytes other than a Ctrl-Z follow the last piece cut.
[[nodiscard]] inline bool moreBytes(const PieceCutter& cutter) {
  return !cutter.atCtrlZ && cutter.at != cutter.end && *cutter.at != kCtrlZ;
}

/// The digits at p as a 32-bit number with wrap-around, read as signed.
[[nodiscard]] inline std::int32_t readNumber(const char* p, const char* end) {
  std::uint32_t value = 0;
  for (; p != end && isDigit(*p); ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  return static_cast<std::int32_t>(value);
}

/// Whether the digits at p stand for 2^31 or more, so that readNumber's
/// value differs from what they say.
[[nodiscard]] bool numberWraps(const char* p, const char* end);

/// Passes over the current item and the blanks after it.
[[nodiscard]] inline const char* skipItem(const char* p, const char* end) {
  while (p != end && !isBlank(*p)) ++p;
  while (p != end && isBlank(*p)) ++p;
  return p;
}

/// A word: the characters from its first to the next white space.
struct Word {
  const char* begin;
  const char* end;
  bool operator==(const char* text) const {
    const auto length = static_cast<std::size_t>(end - begin);
    return std::strlen(text) == length && std::memcmp(begin, text, length) == 0;
  }
};

/// The word starting at p after any white space; empty when none is there.
[[nodiscard]] inline Word readWord(const char* p, const char* end) {
  while (p != end && isWhiteSpace(*p)) ++p;
  const char* wordEnd = p;
  while (wordEnd != end && !isWhiteSpace(*wordEnd)) ++wordEnd;
  return {p, wordEnd};
}

}  // namespace gate_file
