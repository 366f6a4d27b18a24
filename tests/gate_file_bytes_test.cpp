// The byte layer: the text conversion and the cut into pieces, whole and
// through the smallest window a reader may hold, and the number rule.
#include "reader/gate_file_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using gate_file::kPieceMax;

// Each piece as "offset:text", the text after a NUL byte shown as "|rest".
std::string describe(const gate_file::Piece& piece) {
  // textEnd is the first NUL of the piece, or its end when there is none.
  std::string text(piece.begin, piece.textEnd);
  // The + 1 steps over the NUL itself: the bytes of IN 1, a NUL and " x" with its line feed read
  // as "IN 1| x". Showing the rest proves that the cutter still takes those bytes into the piece.
  if (piece.textEnd != piece.end) text += "|" + std::string(piece.textEnd + 1, piece.end);
  // The offset counts bytes of the file before conversion. After 254 characters and CR LF the next
  // piece is at 256, although the piece before holds 255 characters.
  return std::to_string(piece.offset) + ":" + text;
}

std::vector<std::string> cutWhole(const std::string& bytes) {
  gate_file::PieceCutter cutter;
  // The true says that no bytes follow this window, so the cutter may decide about a CR or an
  // unfinished line at its end. The pieces point into bytes, which has to outlive the loop.
  gate_file::setWindow(cutter, bytes.data(), bytes.data() + bytes.size(), true);
  std::vector<std::string> pieces;
  gate_file::Piece piece;
  while (gate_file::cutPiece(cutter, piece)) pieces.push_back(describe(piece));
  return pieces;
}

// Through a buffer that holds no more than the cutter needs, refilled from
// the front as a reader refills its blocks.
std::vector<std::string> cutThroughWindow(const std::string& bytes, std::size_t room) {
  // room has to be at least kPieceSpanMax, or the buffer could fill up before one piece is
  // complete.
  std::vector<char> buffer(room);
  gate_file::PieceCutter cutter;
  std::size_t fed = 0;
  std::vector<std::string> pieces;
  gate_file::Piece piece;
  for (;;) {
    // Refills when fewer than kPieceSpanMax bytes are left and more may follow. With less in view
    // the cutter could meet the window's end inside a piece, or between a CR and the LF that
    // decides about it.
    if (!cutter.last &&
        static_cast<std::size_t>(cutter.end - cutter.at) < gate_file::kPieceSpanMax) {
      const auto kept = static_cast<std::size_t>(cutter.end - cutter.at);
      // The old and the new place may overlap, hence memmove. On the first pass nothing is kept
      // and the cutter has no bytes to point at, so the call is skipped.
      if (kept > 0) std::memmove(buffer.data(), cutter.at, kept);
      // kept is below kPieceSpanMax here and so below room, which leaves space for at least one
      // byte and lets each refill make progress.
      const std::size_t count = std::min(room - kept, bytes.size() - fed);
      std::memcpy(buffer.data() + kept, bytes.data() + fed, count);
      fed += count;
      // The last window is the one that takes the final byte. For empty input that is the first
      // window, so the loop still ends.
      gate_file::setWindow(cutter, buffer.data(), buffer.data() + kept + count,
                           fed == bytes.size());
    }
    if (!gate_file::cutPiece(cutter, piece)) break;
    // The text has to be copied now, because the next refill moves the bytes the piece points to.
    pieces.push_back(describe(piece));
  }
  return pieces;
}

TEST(GateFileBytes, ConversionAndPieces) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> pieces;
  };
  const std::string a255(kPieceMax, 'a');
  const Case cases[] = {
      {"empty", "", {}},
      {"lines and a last one without a line feed", "IN 1\nOUT 2", {"0:IN 1\n", "5:OUT 2"}},
      {"CR LF reads as LF", "IN 1\r\nx\r\n", {"0:IN 1\n", "6:x\n"}},
      {"of CR CR LF only the second CR goes", "a\r\r\nb", {"0:a\r\n", "4:b"}},
      {"a CR alone stays", "a\rb\n", {"0:a\rb\n"}},
      {"a CR at the end stays", "a\r", {"0:a\r"}},
      {"Ctrl-Z ends the file", std::string("IN 1\n4 AND\x1a 1\n"), {"0:IN 1\n", "5:4 AND"}},
      {"Ctrl-Z first", std::string("\x1aIN 1\n"), {}},
      {"a CR before Ctrl-Z stays", std::string("a\r\x1a\n"), {"0:a\r"}},
      {"NUL ends the text", std::string("IN 1\0 x\nz\n", 10), {"0:IN 1| x\n", "8:z\n"}},
      {"255 characters and a line feed", a255 + "\n", {"0:" + a255, "255:\n"}},
      {"300 characters",
       a255 + std::string(45, 'b') + "\n",
       {"0:" + a255, "255:" + std::string(45, 'b') + "\n"}},
      {"CR LF after 254 characters",
       std::string(254, 'a') + "\r\nz",
       {"0:" + std::string(254, 'a') + "\n", "256:z"}},
      {"CR LF after 255 characters", a255 + "\r\nz", {"0:" + a255, "255:\n", "257:z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cutWhole(c.bytes), c.pieces);
    // A window one byte above the least size forces refills on the longer cases, and the pieces
    // must be the same as for the whole.
    EXPECT_EQ(cutThroughWindow(c.bytes, gate_file::kPieceSpanMax + 1), c.pieces);
  }
}

// Bytes rich in what the conversion acts on, cut whole and through windows
// of several sizes: the pieces never differ.
TEST(GateFileBytes, WindowsCutAsTheWholeDoes) {
  std::mt19937 rng(20261224u);  // fixed random start value: failures reproduce
  // CR stands twice, so it is drawn twice as often as the others and more often meets a LF,
  // another CR or the edge of a window.
  const char alphabet[] = {'a', ' ', '\n', '\r', '\r', '\0', '1'};
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    const std::size_t length = rng() % 3000;
    for (std::size_t i = 0; i < length; ++i) {
      // About one step in fifty adds a run of up to 599 characters. Without such runs few lines
      // would pass the 255 characters at which a piece is split.
      const bool longRun = rng() % 50 == 0;
      bytes += longRun ? std::string(rng() % 600, 'x') : std::string(1, alphabet[rng() % 7]);
    }
    // Every fifth round ends with Ctrl-Z and text behind it, so a window may be refilled close to
    // the end mark or beyond it.
    if (round % 5 == 0) bytes += '\x1a' + std::string("after\n");
    const auto whole = cutWhole(bytes);
    // kPieceSpanMax is the smallest window the refill above can work with; the other sizes shift
    // where the window edges fall.
    for (std::size_t room :
         {gate_file::kPieceSpanMax, gate_file::kPieceSpanMax + 7, std::size_t{1000}}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", room " << room);
      EXPECT_EQ(cutThroughWindow(bytes, room), whole);
    }
  }
}

TEST(GateFileBytes, NumbersWrapAt32Bits) {
  struct Case {
    const char* digits;
    std::int32_t value;
    bool wraps;
  };
  // Values are taken modulo 2^32 and read as signed: 2147483648 is 2^31 and gives the least value,
  // 4294967295 gives -1 and 4294967296 gives 0. Wrapping is reported as soon as the true value
  // exceeds 2147483647. Reading stops at the first character that is no digit, and leading zeros
  // do not count as overflow, however many there are.
  const Case cases[] = {{"0", 0, false},
                        {"2147483647", 2147483647, false},
                        {"2147483648", INT32_MIN, true},
                        {"4294967295", -1, true},
                        {"4294967296", 0, true},
                        {"12abc", 12, false},
                        {"000000000000000000007", 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    const char* end = c.digits + std::strlen(c.digits);
    EXPECT_EQ(gate_file::readNumber(c.digits, end), c.value);
    EXPECT_EQ(gate_file::numberWraps(c.digits, end), c.wraps);
  }
}

}  // namespace
