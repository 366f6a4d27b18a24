// Showing outside text by one rule: see text.h.
#include "tools/common/text.h"

#include <cstdint>
#include <string>

namespace tools {

namespace {

// Characters that show nothing or reorder what follows: the byte-order
// mark, the soft hyphen, zero-width and bidirectional marks, embeddings and
// isolates. Shown as they are, a name would look like another, or a message
// would hide a byte-order mark where it refuses one.
bool isInvisible(std::uint32_t point) {
  return point == 0xad || point == 0x61c || point == 0x180e ||
         (point >= 0x200b && point <= 0x200f) || (point >= 0x202a && point <= 0x202e) ||
         (point >= 0x2060 && point <= 0x2064) || (point >= 0x2066 && point <= 0x206f) ||
         point == 0xfeff || (point >= 0xfff9 && point <= 0xfffb);
}

// The length of the valid, printable UTF-8 sequence at the start of `text`,
// or 0 when its first byte must be escaped. Overlong forms, surrogates and
// code points past U+10FFFF are not valid; C1 controls (U+0080..U+009F) and
// the invisible characters above do not print.
std::size_t printableSequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7f ? 1 : 0;
  std::size_t length = 0;
  std::uint32_t point = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    point = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    point = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0u) != 0x80u) return 0;
    point = point << 6 | (byte(i) & 0x3fu);
  }
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  const bool surrogate = point >= 0xd800 && point <= 0xdfff;
  const bool control = point >= 0x80 && point <= 0x9f;
  if (overlong || surrogate || control || point > 0x10ffff || isInvisible(point)) return 0;
  return length;
}

template <typename Visit>
void forEachPiece(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t length = printableSequence(text);
    if (length == 0) {
      visit(text.substr(0, 1), false);
      text.remove_prefix(1);
    } else {
      visit(text.substr(0, length), true);
      text.remove_prefix(length);
    }
  }
}

}  // namespace

bool isPrintable(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = printableSequence(text);
    if (length == 0) return false;  // the rest need not be looked at
    text.remove_prefix(length);
  }
  return true;
}

std::string printableLines(std::string_view text, std::string_view prefix) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    out.append(prefix);
    appendPrintable(out, text.substr(0, end));
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

void appendJsonString(std::string& out, std::string_view text) {
  // Shown text has no control character and is valid UTF-8, so only the
  // quote and the backslash need escapes.
  const std::string shown = printable(text);
  out += '"';
  for (const char c : shown) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void appendPrintable(std::string& out, std::string_view text) {
  if (isPrintable(text)) {
    out.append(text);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  forEachPiece(text, [&](std::string_view piece, bool shows) {
    if (shows) {
      out.append(piece);
      return;
    }
    const auto byte = static_cast<unsigned char>(piece[0]);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0fu];
  });
}

std::string printable(std::string_view text) {
  std::string out;
  appendPrintable(out, text);
  return out;
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  forEachPiece(text, [&](std::string_view, bool shows) { width += shows ? 1 : 4; });
  return width;
}

std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count) + " ";
  if (count == 1) return text.append(one);
  if (many.empty()) return text.append(one).append("s");
  return text.append(many);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace tools
