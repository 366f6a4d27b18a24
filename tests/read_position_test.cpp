// Where the gate file reader says it stopped: the line and byte offset of a
// failing line, of the END line, or just past the last byte read.
#include <gtest/gtest.h>

#include <string>

#include "reader/gate_file_reader.h"
#include "test_support.h"

namespace {

// One file's bytes with the result and stopping position expected from loading them.
struct PositionCase {
  const char* name;
  std::string bytes;
  bool ok;
  std::int64_t line;
  std::int64_t offset;
};

// Loads the bytes through a real stream and returns the position reported; the load's result goes
// out through `ok`.
ReadPosition positionOf(const std::string& bytes, bool& ok) {
  std::FILE* file = streamOf(bytes);
  std::FILE* sink = std::fopen("/dev/null", "w");
  AVLTree index;
  GateLink* inputList = nullptr;
  // No row expects -1, so a position left unwritten fails the comparison.
  ReadPosition where{-1, -1};
  ok = loadGateFile(file, inputList, index, sink, &where);
  releaseList(inputList);
  std::fclose(sink);
  std::fclose(file);
  return where;
}

std::string repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

TEST(ReadPosition, NamesTheLineAndItsOffset) {
  const std::string comment300 = "!" + std::string(299, 'x') + "\n";
  // 40000 CR LF lines carry the failing line past the first 64 KiB block.
  const std::string crlfLines = repeat("IN 1\r\n", 40000);
  // Offsets sum the bytes of the lines before: 5 + 7 = 12 for the third line, 40000 * 6 = 240000
  // for the CR LF rows. The NUL row passes its length, 10, because the string would otherwise end
  // at the NUL.
  const PositionCase cases[] = {
      {"empty", "", true, 1, 0},
      {"end of file", "IN 1\nIN 2\n", true, 3, 10},
      {"no final line feed", "IN 1\nIN 2", true, 2, 9},
      {"first line fails", "in 1\n", false, 1, 0},
      {"third line fails", "IN 1\n! note\n4 and 1\n", false, 3, 12},
      {"END line", "IN 1\nEND\nrubbish\n", true, 2, 5},
      {"CR LF counted as two bytes", "IN 1\r\nIN 2\r\nin 3\r\n", false, 3, 12},
      {"CR CR LF", "IN 1\r\r\nx\n", false, 2, 7},
      {"CR alone ends no line", "IN 1\r in\n", false, 1, 0},
      {"Ctrl-Z ends the file",
       "IN 1\n\x1a"
       "4 and 1\n",
       true, 2, 5},
      {"NUL ends the piece", std::string("IN 1\0 x\nx\n", 10), false, 2, 8},
      {"tail of a long line", comment300 + "IN 1\n", false, 1, 255},
      {"line after a long line", "IN 1" + std::string(296, ' ') + "\nx\n", false, 2, 301},
      {"CR LF across blocks", crlfLines + "x\r\n", false, 40001, 240000},
      {"CR LF across blocks, end of file", crlfLines, true, 40001, 240000},
  };
  for (const PositionCase& row : cases) {
    SCOPED_TRACE(row.name);
    bool ok = false;
    const ReadPosition where = positionOf(row.bytes, ok);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(where.line, row.line);
    EXPECT_EQ(where.offset, row.offset);
  }
}

TEST(ReadPosition, NullStreamLeavesZero) {
  AVLTree index;
  GateLink* inputList = nullptr;
  // Starts nonzero so that the zeros below prove the call wrote them.
  ReadPosition where{5, 5};
  EXPECT_FALSE(loadGateFile(nullptr, inputList, index, stdout, &where));
  EXPECT_EQ(where.line, 0);
  EXPECT_EQ(where.offset, 0);
}

}  // namespace
