// The gate file reader: messages, results and the circuit it builds, for
// small gate files given as bytes.
#include "reader/gate_file_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

// Gives small gate files as bytes to the reader and compares its result, its messages and a
// one-line text of the circuit it built. The table cases go through readBytes, where a callback
// hands the input list and the index to describe, which writes each record with describeRecord. A
// circuit is described after a failed read too, so the tables also fix what an error leaves
// behind. The tests after the tables call loadGateFile themselves where they need a null stream,
// two files in one circuit or a message stream of their own, and then release the input list they
// hold.
void describeRecord(const Gate& gate, std::string& text) {
  text.append(" ").append(std::to_string(gate.id)).append(":");
  text.append(std::to_string(gate.type)).append("/").append(std::to_string(gate.inputs));
  int cells = 0;
  for (const GateLink* cell = gate.fanoutList; cell != nullptr; cell = cell->next, ++cells) {
    text.append(cells == 0 ? ">" : ",").append(std::to_string(cell->gate->id));
  }
  if (cells != gate.fanouts) text.append("!fanouts=").append(std::to_string(gate.fanouts));
}

// "in 1 2 |" then every record in index order as id:type/inputs>targets.
std::string describe(const GateLink* inputList, const AVLTree& index) {
  std::string text = "in";
  for (const GateLink* cell = inputList; cell != nullptr; cell = cell->next) {
    text.append(" ").append(std::to_string(cell->gate->id));
  }
  text += " |";
  // The index decides the order and not the file: node 0 comes first and negative numbers come
  // after the positive ones, as in "7:1/0 -1:1/0".
  index.forEach([&](const Gate& gate) { describeRecord(gate, text); });
  return text;
}

// ok starts as false, so a read that did not set it would not pass for a success.
struct ReadResult {
  bool ok = false;
  std::string messages;
  std::string circuit;
};

ReadResult readBytes(const std::string& bytes) {
  ReadResult result;
  // The list and the index are turned into text inside the callback, so the result holds strings
  // alone and no pointer into the reader's structures.
  result.messages =
      readGateBytes(bytes, result.ok, [&](const GateLink* inputList, const AVLTree& index) {
        result.circuit = describe(inputList, index);
      });
  return result;
}

// One row of the tables: a file's bytes and all that reading them has to give. The name also
// becomes part of the test's name.
struct ReaderCase {
  const char* name;
  // A string, so that NUL bytes can be part of a file. Such a case needs the s suffix on its
  // literal, since a plain literal converted to a string would stop at the first NUL.
  std::string bytes;
  bool ok;
  const char* messages;
  const char*
      circuit;  // as produced by describe(); type codes: 1 Input, 2 Output, 3 INV, 4 AND ...
};

// GoogleTest finds this function by its name and argument type and uses it to print a parameter.
// Otherwise a failure would show the raw bytes of the struct.
void PrintTo(const ReaderCase& c, std::ostream* out) {
  *out << c.name;
}

class ReaderTable : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, ReadsAsExpected) {
  const ReaderCase& c = GetParam();
  const ReadResult result = readBytes(c.bytes);
  EXPECT_EQ(result.ok, c.ok);
  EXPECT_EQ(result.messages, c.messages);
  // Compared after a failure as well, so a case with ok false also checks that the rejected line
  // left no gate or fan-out behind.
  EXPECT_EQ(result.circuit, c.circuit);
}

using namespace std::string_literals;

// In ExampleFile "5:7/2>6,0" is gate 5 of type 7, NOR, with two inputs, feeding gate 6 and then
// the output node 0 in the order the file names them. OUT adds to node 0 whatever its type: in
// GateNumberedZeroServesAsOutput the AND has one input and OUT 1 0 adds two, hence "0:4/3".
// Numbers are kept modulo 2^32: 4294967297 reads as 1, and 99999999999 less 23 times 2^32 is
// 1215752191.
const ReaderCase kStructure[] = {
    {"ExampleFile", "! a small circuit\nIN 1 2 3\n4 AND 1 2\n5 NOR 2 3\n6 XOR 4 5\nOUT 6 5\nEND\n",
     true, "", "in 1 2 3 | 0:2/2 1:1/0>4 2:1/0>4,5 3:1/0>5 4:4/2>6 5:7/2>6,0 6:8/2>0"},
    {"RepeatedInputOnOneLine", "IN 1 1\n", true, "", "in 1 | 1:1/0"},
    {"RedeclarationChangesNothing", "IN 1\n4 AND 1 1\nIN 4\n", true, "", "in 1 | 1:1/0>4,4 4:4/2"},
    {"SingleInputAnd", "IN 1\n7 AND 1\n", true, "", "in 1 | 1:1/0>7 7:4/1"},
    {"EveryTypeWord", "IN 1\n2 INV 1\n3 AND 1\n4 OR 1\n5 NAND 1\n6 NOR 1\n7 XOR 1\n8 XNOR 1\n",
     true, "", "in 1 | 1:1/0>2,3,4,5,6,7,8 2:3/1 3:4/1 4:5/1 5:6/1 6:7/1 7:8/1 8:9/1"},
    {"OutTwice", "IN 1\n6 INV 1\nOUT 6 6\n", true, "", "in 1 | 0:2/2 1:1/0>6 6:3/1>0,0"},
    {"NoOutputNode", "IN 1\n2 INV 1\n", true, "", "in 1 | 1:1/0>2 2:3/1"},
    {"OutNamingZeroGivesSelfEdge", "IN 5\nOUT 5 0\n", true, "", "in 5 | 0:2/2>0 5:1/0>0"},
    {"InputNodeZeroServesAsOutput", "IN 0 1\nOUT 1\n", true, "", "in 0 1 | 0:1/1 1:1/0>0"},
    {"GateNumberedZeroServesAsOutput", "IN 1\n0 AND 1\nOUT 1 0\n", true, "",
     "in 1 | 0:4/3>0 1:1/0>0,0"},
    {"GateMayNameTheOutputNode", "IN 1\nOUT 1\n2 INV 0\n", true, "",
     "in 1 | 0:2/1>2 1:1/0>0 2:3/1"},
    {"GluedCharactersSkipped", "IN 1! 3x 4,5\n", true, "", "in 1 3 4 | 1:1/0 3:1/0 4:1/0"},
    {"NegativeSortsLast", "IN 4294967295 7\n", true, "", "in -1 7 | 7:1/0 -1:1/0"},
    {"NumbersWrapAt32Bits", "IN 4294967297 99999999999\n", true, "",
     "in 1 1215752191 | 1:1/0 1215752191:1/0"},
    {"EmptyListsDoNothing", "IN\nOUT \t\n", true, "", "in |"},
    {"EmptyFile", "", true, "", "in |"},
    {"BlankAndCommentLines", "\n  \t\n\v\f\r\n   ! note\n!\nIN 1\n  \t", true, "", "in 1 | 1:1/0"},
    {"LastLineWithoutLineFeed", "IN 1\n2 INV 1", true, "", "in 1 | 1:1/0>2 2:3/1"},
    {"TabsSeparate", "IN\t1\t2\n3\tAND\t1\t2\n", true, "", "in 1 2 | 1:1/0>3 2:1/0>3 3:4/2"},
    {"EndStopsReading", "IN 1\nEND junk\n7 bogus\n", true, "", "in 1 | 1:1/0"},
    {"EndGluedIsAnotherWord", "IN 1\nEND!\n", false, "Unknown keyword `END!` !!\n", "in 1 | 1:1/0"},
};
// GoogleTest builds test names from these, so a case name has to be unique within its table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Structure, ReaderTable, testing::ValuesIn(kStructure),
                         [](const auto& info) { return std::string(info.param.name); });

// One case per message; the circuit shows what stays after the failure.
const ReaderCase kErrors[] = {
    {"UnknownKeyword", "in 1\n", false, "Unknown keyword `in` !!\n", "in |"},
    {"KeywordWithBang", "IN!\n", false, "Unknown keyword `IN!` !!\n", "in |"},
    {"WrongFormatOnInputNode", "IN 1 ! inputs\n", false, "Wrong Format on Input Node !!\n",
     "in 1 | 1:1/0"},
    {"WrongFormatOnOutputNode", "IN 1\nOUT 1 x\n", false, "Wrong Format on Output Node !!\n",
     "in 1 | 0:2/1 1:1/0>0"},
    {"OutputNotDeclared", "IN 1\nOUT 1 9\n", false, "Gate 9 not declared !!\n",
     "in 1 | 0:2/1 1:1/0>0"},
    {"OutZeroBeforeOutputNodeExists", "IN 5\nOUT 0 5\n", false, "Gate 0 not declared !!\n",
     "in 5 | 5:1/0"},
    {"InputNotDeclared", "4 AND 1 2\nIN 1 2\n", false, "Gate 1 not declared !!\n", "in |"},
    {"GateNamesItself", "IN 1\n2 AND 1 2\n", false, "Gate 2 not declared !!\n", "in 1 | 1:1/0"},
    {"NoTypeAtEndOfFile", "IN 1\n7", false, "No gate type information !! (7)\n", "in 1 | 1:1/0"},
    {"NoTypeAtEndOfLine", "IN 1\n7 \n", false, "No gate type information !! (7)\n", "in 1 | 1:1/0"},
    {"NoTypeBeforeDigit", "IN 1\n7 3 AND 1\n", false, "No gate type information !! (7)\n",
     "in 1 | 1:1/0"},
    {"UnknownGateType", "IN 1 2\n7 and 1 2\n", false, "Unknown gate type `and` !!\n",
     "in 1 2 | 1:1/0 2:1/0"},
    {"WrongFormatOnGateInputs", "IN 1 2\n7 AND 1 y 2\n", false, "Wrong Format on Gate Inputs !!\n",
     "in 1 2 | 1:1/0 2:1/0"},
    {"GateWithoutInput", "IN 1\n7 AND\n", false, "Define a gate without input !! (7)\n",
     "in 1 | 1:1/0"},
    {"InverterWithTwoInputs", "IN 1 2\n7 INV 1 2\n", false, "Inverter has only one input !! (7)\n",
     "in 1 2 | 1:1/0 2:1/0"},
    {"DuplicateGate", "IN 1\n5 INV 1\n5 INV 1\n", false, "Duplicate Gate declaration !! (5)\n",
     "in 1 | 1:1/0>5 5:3/1"},
    {"GateNumberOfAnInput", "IN 1 5\n5 INV 1\n", false, "Duplicate Gate declaration !! (5)\n",
     "in 1 5 | 1:1/0 5:1/0"},
    {"WrappedNumbersPrintSigned", "IN 1\n4294967295 INV 1 1\n", false,
     "Inverter has only one input !! (-1)\n", "in 1 | 1:1/0"},
    // A rejected gate's cells are withdrawn from every source, a repeated one included.
    {"RejectedGateLeavesNoCells", "IN 1 2\n3 AND 2\n4 AND 1 2 1 3 9\n", false,
     "Gate 9 not declared !!\n", "in 1 2 | 1:1/0 2:1/0>3 3:4/1"},
};
INSTANTIATE_TEST_SUITE_P(Errors, ReaderTable, testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Pads a file so that a boundary falls on a chosen byte. "IN 1" and 251 blanks make 255
// characters, a full piece; so do "IN", 250 blanks and "123", which is why the number 12345 is cut
// there and gate 45 starts the next piece. 65531 line feeds and the 5 bytes of "IN 1" with its CR
// end exactly at 65536, so the byte that decides about the CR is the first of the next block.
std::string repeat(char c, std::size_t count) {
  return std::string(count, c);
}

// The byte stream: CR LF, Ctrl-Z, NUL, vertical tab and 255-character pieces.
const ReaderCase kBytes[] = {
    {"CrLfReadsAsLf", "IN 1 2\r\n3 AND 1 2\r\nOUT 3\r\n", true, "",
     "in 1 2 | 0:2/1 1:1/0>3 2:1/0>3 3:4/2>0"},
    // Of CR CR LF only the second CR goes: the first ends the word "AND\r".
    {"CrCrLfKeepsOneCr", "IN 1\n3 AND\r\r\n", false, "Define a gate without input !! (3)\n",
     "in 1 | 1:1/0"},
    {"CrInsideWordIsKept", "IN 1\n3 AN\rD 1\n", false, "Unknown gate type `AN` !!\n",
     "in 1 | 1:1/0"},
    // A CR not followed by a LF stays: it is glued to the items it touches.
    {"LoneCrIsKept", "IN 1\r2 3\rIN 4\n", true, "", "in 1 3 4 | 1:1/0 3:1/0 4:1/0"},
    {"CtrlZEndsTheFile",
     "IN 1\n\x1a"
     "4 AND 1 1\n",
     true, "", "in 1 | 1:1/0"},
    {"CtrlZMidLine", "IN 1 2\x1a 3\n", true, "", "in 1 2 | 1:1/0 2:1/0"},
    {"NulEndsThePiece", "IN 1\0 junk\nIN 2\n"s, true, "", "in 1 2 | 1:1/0 2:1/0"},
    {"NulOpensThePiece", "\0IN 1\nIN 2\n"s, true, "", "in 2 | 2:1/0"},
    {"VerticalTabBeforeKeyword", "\vIN 1 2\n", true, "", "in 1 2 | 1:1/0 2:1/0"},
    {"VerticalTabThenBlank", "\v IN 1 2\n", false, "Wrong Format on Input Node !!\n", "in |"},
    {"VerticalTabThenBang", "\v!\n", false, "Unknown keyword `!` !!\n", "in |"},
    {"VerticalTabBeforeTypeWord", "IN 1\n7 \vAND 1\n", true, "", "in 1 | 1:1/0>7 7:4/1"},
    // Form feed ends a word but does not separate items.
    {"FormFeedIsNoBlank", "IN\f1\n", true, "", "in |"},
    // 255 characters then a line feed: the second piece holds only the line feed.
    {"PieceOfExactly255", "IN 1" + repeat(' ', 251) + "\nIN 2\n", true, "", "in 1 2 | 1:1/0 2:1/0"},
    // A long line: the rest after 255 characters is read as a line of its own.
    {"LongLineSplits", "IN 1" + repeat(' ', 251) + "2 AND 1\n", true, "", "in 1 | 1:1/0>2 2:4/1"},
    {"NumberCutAtPieceEnd", "IN" + repeat(' ', 250) + "123" + "45 AND 123\n", true, "",
     "in 123 | 45:4/1 123:1/0>45"},
    {"CommentDoesNotReachNextPiece", "!" + repeat('x', 254) + "IN 3\n", true, "", "in 3 | 3:1/0"},
    // Across the reader's 64 KiB blocks: a CR decided by the next block's first
    // byte, and a piece that starts in one block and ends in the next.
    {"CrAcrossBlocks", repeat('\n', 65531) + "IN 1\r2 3\n", true, "", "in 1 3 | 1:1/0 3:1/0"},
    {"CrLfAcrossBlocks", repeat('\n', 65531) + "IN 1\r\nIN 2\n", true, "", "in 1 2 | 1:1/0 2:1/0"},
    {"PieceAcrossBlocks",
     repeat('\n', 65536 - 100) + "IN" + repeat(' ', 250) + "123" + "45 AND 123\n", true, "",
     "in 123 | 45:4/1 123:1/0>45"},
};
INSTANTIATE_TEST_SUITE_P(Bytes, ReaderTable, testing::ValuesIn(kBytes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, NullStreamFailsSilently) {
  AVLTree index;
  GateLink* inputList = nullptr;
  // Starts as true so that the check below shows the call itself returned false.
  bool ok = true;
  EXPECT_EQ(captureStdout([&] { ok = loadGateFile(nullptr, inputList, index); }), "");
  EXPECT_FALSE(ok);
  // The list must not have been touched either.
  EXPECT_EQ(inputList, nullptr);
}

TEST(Reader, NewInputsGoAfterCellsAlreadyInTheList) {
  AVLTree index;
  GateLink* inputList = nullptr;
  std::FILE* first = streamOf("IN 1 2\n");
  std::FILE* second = streamOf("IN 2 3\n4 AND 1 3\n");
  ASSERT_TRUE(loadGateFile(first, inputList, index));
  // The second file reads into the same list and index. Input 2 is known already and is not listed
  // twice, input 3 goes to the end, and gate 4 may use input 1 from the first file.
  ASSERT_TRUE(loadGateFile(second, inputList, index));
  EXPECT_EQ(describe(inputList, index), "in 1 2 3 | 1:1/0>4 2:1/0 3:1/0>4 4:4/2");
  // The cells of the input list belong to the caller, who has to release them after the last read.
  releaseList(inputList);
  std::fclose(first);
  std::fclose(second);
}

TEST(Reader, MessagesGoToTheGivenStream) {
  std::FILE* file = streamOf("IN 1\n7 FOO 1\n");
  std::FILE* messages = std::tmpfile();
  AVLTree index;
  GateLink* inputList = nullptr;
  bool ok = true;
  // With a stream given for the messages, standard output has to stay empty, even though the read
  // fails.
  EXPECT_EQ(captureStdout([&] { ok = loadGateFile(file, inputList, index, messages); }), "");
  EXPECT_FALSE(ok);
  // The stream was just written to, and C asks for a repositioning before it is read. It also
  // brings the position back to the first message.
  std::rewind(messages);
  char line[64] = {};
  // fgets keeps the line feed, so the comparison below covers the end of the message too.
  ASSERT_NE(std::fgets(line, sizeof line, messages), nullptr);
  EXPECT_STREQ(line, "Unknown gate type `FOO` !!\n");
  releaseList(inputList);
  std::fclose(messages);
  std::fclose(file);
}

// Fan-out lists keep the order read however long they grow.
TEST(Reader, WideFanoutKeepsOrder) {
  std::string text = "IN 1\n";
  // 3000 gates, 2 to 3001, all fed by input 1, so that one fan-out list grows far beyond those in
  // the tables.
  for (int gate = 2; gate < 3002; ++gate) text += std::to_string(gate) + " AND 1\n";
  const ReadResult result = readBytes(text);
  ASSERT_TRUE(result.ok);
  std::string expected = "in 1 | 1:1/0>2";
  // Gate 2 already stands in the text after the ">", so the loop adds the rest from 3 on, each
  // with a comma.
  for (int gate = 3; gate < 3002; ++gate) expected.append(",").append(std::to_string(gate));
  // Compares just the part up to the last target of input 1. The records of the 3000 gates follow
  // it and are not checked here.
  EXPECT_EQ(result.circuit.substr(0, expected.size()), expected);
}

}  // namespace
