// Cutting input bytes into pieces. Most pieces hold neither byte that the
// conversion acts on, and are handed out where they lie; the others are
// converted into the cutter's own buffer.
#include "reader/gate_file_bytes.h"

namespace gate_file {

namespace {

// The first CR or Ctrl-Z byte in [at, end), or end.
const char* nextSpecialByte(const char* at, const char* end) {
  const auto length = static_cast<std::size_t>(end - at);
  const char* cr = static_cast<const char*>(std::memchr(at, '\r', length));
  const char* stop = cr != nullptr ? cr : end;
  const char* ctrlZ =
      static_cast<const char*>(std::memchr(at, kCtrlZ, static_cast<std::size_t>(stop - at)));
  return ctrlZ != nullptr ? ctrlZ : stop;
}

// Converts the bytes from `at` into `out` up to a line feed, kPieceMax
// characters, a Ctrl-Z byte or the window's end; returns where it stopped.
const char* convertPiece(PieceCutter& cutter, char* out, std::size_t& length) {
  const char* p = cutter.at;
  length = 0;
  while (length < kPieceMax && p != cutter.end) {
    const char c = *p;
    if (c == kCtrlZ) {
      cutter.atCtrlZ = true;
      break;
    }
    ++p;
    // A CR right before a LF is dropped; any other CR is kept.
    if (c == '\r' && p != cutter.end && *p == '\n') continue;
    out[length++] = c;
    if (c == '\n') break;
  }
  return p;
}

}  // namespace

void setWindow(PieceCutter& cutter, const char* at, const char* end, bool last) {
  cutter.at = at;
  cutter.end = end;
  cutter.plainEnd = at;
  cutter.last = last;
}

bool cutPiece(PieceCutter& cutter, Piece& piece) {
  if (cutter.atCtrlZ || cutter.at == cutter.end) return false;
  const auto available = static_cast<std::size_t>(cutter.end - cutter.at);
  const std::size_t most = available < kPieceMax ? available : kPieceMax;
  const auto* lineFeed = static_cast<const char*>(std::memchr(cutter.at, '\n', most));
  const std::size_t span =
      lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - cutter.at) + 1 : most;
  if (cutter.plainEnd < cutter.at + span) cutter.plainEnd = nextSpecialByte(cutter.at, cutter.end);

  const char* next;
  if (cutter.at + span <= cutter.plainEnd) {
    piece.begin = cutter.at;
    piece.end = cutter.at + span;
    next = piece.end;
  } else {
    std::size_t length;
    next = convertPiece(cutter, cutter.converted, length);
    if (length == 0) return false;
    piece.begin = cutter.converted;
    piece.end = cutter.converted + length;
  }
  piece.offset = cutter.offset;
  cutter.offset += next - cutter.at;
  cutter.at = next;
  if (piece.end[-1] == '\n') ++cutter.lineFeeds;
  const auto* nul = static_cast<const char*>(
      std::memchr(piece.begin, '\0', static_cast<std::size_t>(piece.end - piece.begin)));
  piece.textEnd = nul != nullptr ? nul : piece.end;
  return true;
}

bool numberWraps(const char* p, const char* end) {
  std::uint64_t exact = 0;
  for (; p != end && isDigit(*p); ++p) {
    exact = exact * 10 + static_cast<std::uint64_t>(*p - '0');
    if (exact > 0x7FFFFFFFu) return true;
  }
  return false;
}

}  // namespace gate_file
