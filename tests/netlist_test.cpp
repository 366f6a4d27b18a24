// The netlist library in-process: the .bench reader from bytes to model or
// message, and the gate-file writer from model to gate file or message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "circuit/gate.h"
#include "netlist_proof.h"
#include "tools/common/gate_file_notes.h"
#include "tools/netlist/bench_reader.h"
#include "tools/netlist/expression.h"
#include "tools/netlist/gate_file_writer.h"

namespace {

using netlist::Diagnostics;
using netlist::Netlist;
using netlist::SignalId;
using netlist::SignalKind;

// The model as one line per defined signal in order of first mention, then the outputs:
// "in a@1", "y=AND(a,b)@3", "q=DFF(d)@4", "out y@2".
std::string describe(const Netlist& n) {
  std::string text;
  // Ids follow the order of first mention. Signals that are mentioned but never defined are
  // skipped here, though they still show up by name in a fanin list.
  for (SignalId id = 0; id < n.signals.size(); ++id) {
    const auto& signal = n.signals[id];
    const std::string name(netlist::signalName(n, id));
    const std::string at = "@" + std::to_string(signal.definedOn);
    if (signal.kind == SignalKind::PrimaryInput) {
      text += "in " + name + at + "\n";
    } else if (signal.kind != SignalKind::Undefined) {
      // A flip-flop is told by its kind and not by a gate type, so it gets its word here.
      text += name + "=" +
              (signal.kind == SignalKind::FlipFlop ? "DFF" : gateTypeWord(signal.gateType)) + "(";
      const char* comma = "";
      for (SignalId source : netlist::faninOf(n, id)) {
        text.append(comma).append(netlist::signalName(n, source));
        comma = ",";
      }
      text += ")" + at + "\n";
    }
  }
  for (const auto& port : n.outputs) {
    // Uses the port's name and the line of its declaration, which may differ from the name and
    // defining line of the signal behind it.
    text += "out " + std::string(netlist::portName(n, port)) + "@" +
            std::to_string(port.declaredOn) + "\n";
  }
  return text;
}

struct ReadCase {
  const char* bench;
  const char* model;     // describe() of the result
  const char* messages;  // diagnostics, "f" as the file name
};

TEST(BenchReader, BuildsTheModel) {
  // Names on the right of a gate line are entered before the one on the left: "y = BUFF(x)" lists
  // x ahead of y, unless an earlier line mentioned y. BUFF is kept as an AND with one input. Empty
  // text reads successfully as an empty model; that a netlist needs outputs is not the reader's
  // rule.
  const ReadCase cases[] = {
      {"INPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = nand(a, b)\n",
       "in a@1\nin b@2\ny=NAND(a,b)@4\nout y@3\n", ""},
      {"y = BUFF(x)\nx = not(a)\nINPUT(a)\n", "x=INV(a)@2\ny=AND(x)@1\nin a@3\n", ""},
      {"q = DFF(d)\nd = XNOR(q, q, q)\n", "d=XNOR(q,q,q)@2\nq=DFF(d)@1\n", ""},
      {"OUTPUT(y)\r\nOUTPUT(z)\nOUTPUT(y) # again\ny=OR(z)\nINPUT(z)\n",
       "y=OR(z)@4\nin z@5\nout y@1\nout z@2\n",
       "f:3: warning: output 'y' declared again (first on line 1); the repeat is ignored\n"},
      {"", "", ""},
  };
  for (const ReadCase& row : cases) {
    SCOPED_TRACE(row.bench);
    Netlist n;
    Diagnostics diagnostics("f", "t", nullptr);
    // A warning does not make the read fail, as the row with the repeated output shows.
    EXPECT_TRUE(netlist::readBench(row.bench, n, diagnostics));
    EXPECT_EQ(describe(n), row.model);
    EXPECT_EQ(diagnostics.text(), row.messages);
  }
}

TEST(BenchReader, StopsAtTheFirstErrorWithOneMessage) {
  // The MUX row has two bad lines and reports only the first. A duplicate definition is reported
  // on the later line and names the earlier one.
  const std::pair<const char*, const char*> cases[] = {
      {"INPUT(a)\nINPUT(a)\n", "f:2: signal 'a' defined twice (first on line 1)\n"},
      {"y = MUX(a)\nz = MUX(a)\n", "f:1: unknown gate type 'MUX'\n"},
      {"INPUT(\x01)\n", "f:1: unexpected control character (code 1)\n"},
      {"y = AND(a \x02\n", "f:1: unexpected control character (code 2)\n"},
      {"y = AND(a, b) x\n", "f:1: unexpected 'x' after the statement\n"},
      {"OUTPUT(a\n", "f:1: expected ')' after 'a', found end of line\n"},
      {"q = DFF()\n", "f:1: gate 'q' has no inputs\n"},
  };
  for (const auto& [bench, message] : cases) {
    SCOPED_TRACE(bench);
    Netlist n;
    Diagnostics diagnostics("f", "t", nullptr);
    EXPECT_FALSE(netlist::readBench(bench, n, diagnostics));
    EXPECT_EQ(diagnostics.text(), message);
    EXPECT_EQ(diagnostics.errors(), 1);
  }
}

// A small model built through the front-end interface.
struct Builder {
  // Public so that tests can reach parts of the interface that the helpers do not cover, such as
  // flip-flops and outputs.
  Netlist n;
  // "f" prefixes messages tied to a line of the source, and "t" those that are not.
  Diagnostics diagnostics{"f", "t", nullptr};
  // Stands in for the source line. Each definition takes the next number, so "f:2" in a message
  // means the second one made; tests that call the interface directly pass ++b.line to keep the
  // count going.
  int line = 0;

  SignalId in(const char* name) {
    const SignalId id = netlist::namedSignal(n, name);
    EXPECT_TRUE(netlist::defineInput(n, id, ++line, diagnostics));
    return id;
  }
  // Takes an id, so a gate can be given to an anonymous signal, or to one that other gates already
  // read.
  SignalId gate(SignalId id, GateType type, std::vector<SignalId> fanin) {
    EXPECT_TRUE(netlist::defineGate(n, id, typeCode(type), fanin, ++line, diagnostics));
    return id;
  }
  // The fanin is evaluated before the call, so signals created inside that list get their ids
  // before the one named here.
  SignalId gate(const char* name, GateType type, std::vector<SignalId> fanin) {
    return gate(netlist::namedSignal(n, name), type, std::move(fanin));
  }
  // Returns "failed" in place of the text when the writer refuses; the reason is then in
  // diagnostics.
  std::string write() {
    std::string out;
    netlist::WriteOptions options;
    options.tool = "conv";
    // The directory is there to be dropped: the first comment line names just src.x.
    options.source = "dir/src.x";
    if (!netlist::writeGateFile(n, options, out, diagnostics)) return "failed";
    return out;
  }
};

TEST(GateFileWriter, NumbersOrdersAndNamesSignals) {
  Builder b;
  const SignalId a = b.in("a");
  const SignalId seven = b.in("7");
  const SignalId anonymous = netlist::anonymousSignal(b.n);
  // Defined before the inverter it reads, so the writer has to sort the gates instead of keeping
  // the order of definition.
  const SignalId y = b.gate("y", GateType::Nor, {anonymous, a});
  b.gate(anonymous, GateType::Inv, {seven});
  const SignalId q = netlist::namedSignal(b.n, "q");
  EXPECT_TRUE(netlist::defineFlipFlop(b.n, q, y, ++b.line, b.diagnostics));
  netlist::addOutput(b.n, y, ++b.line, b.diagnostics);
  // The same signal under a second port name is an output of its own, without the warning a
  // repeated name gets.
  netlist::addOutput(b.n, y, ++b.line, b.diagnostics, "port");
  // Signal "7" keeps its name as its number, and the others take the free numbers: a 1, the cut
  // flip-flop q 2, the inverter 3, y 4. Neither "7" nor the unnamed inverter is listed under
  // names. OUT has 4 three times: for port y, for port "port" and for the data input of q.
  EXPECT_EQ(b.write(),
            "! conv from src.x: 2 inputs, 2 gates, 2 outputs; 1 DFF cut\n"
            "! names: a=1 q=2 y=4 port=4\n"
            "! cut inputs: 2\n"
            "! cut outputs: 4\n"
            "! output ports: y=4 port=4\n"
            "IN 1 7 2\n"
            "3 INV 7\n4 NOR 3 1\n"
            "OUT 4 4 4\n");
  EXPECT_EQ(b.diagnostics.text(), "");
}

// The inputs take 1 to 80 and w takes 81, so the parts come after it as 82 and 83. They are plain
// XOR and only the last gate is XNOR, because the inversion must be applied once. Part 83 picks up
// at input 65.
TEST(GateFileWriter, SplitsWideGatesIntoParts) {
  Builder b;
  std::vector<SignalId> inputs;
  for (int i = 0; i < 80; ++i)
    inputs.push_back(b.in(std::string("i").append(std::to_string(i)).c_str()));
  netlist::addOutput(b.n, b.gate("w", GateType::Xnor, inputs), ++b.line, b.diagnostics);
  const std::string file = b.write();
  EXPECT_NE(file.find("; 2 parts of wide gates\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\n82 XOR 1 2 3 "), std::string::npos) << file;
  EXPECT_NE(file.find("\n83 XOR 65 66 "), std::string::npos) << file;
  EXPECT_NE(file.find("\n81 XNOR 82 83\n"), std::string::npos) << file;
  for (std::size_t start = 0, end; (end = file.find('\n', start)) != std::string::npos;
       start = end + 1) {
    // Holds for comment lines too: the names of 80 inputs would not fit on one line, so that block
    // must be broken as well.
    EXPECT_LT(end - start + 1, 200u);
  }
}

TEST(GateFileWriter, RefusesUndefinedSignalsAndLoops) {
  {
    // No output is declared, yet the undefined signal is still refused. The line in the message is
    // that of the gate that reads it.
    Builder b;
    const SignalId ghost = netlist::namedSignal(b.n, "ghost");
    b.gate("y", GateType::Inv, {ghost});
    EXPECT_EQ(b.write(), "failed");
    EXPECT_EQ(b.diagnostics.text(), "f:1: undefined signal 'ghost'\n");
  }
  {
    // The loop is printed from one signal back to itself, with a placeholder for the signal that
    // has no name.
    Builder b;
    const SignalId x = netlist::namedSignal(b.n, "x");
    const SignalId anonymous = netlist::anonymousSignal(b.n);
    b.gate(anonymous, GateType::And, {x});
    b.gate(x, GateType::Inv, {anonymous});
    EXPECT_EQ(b.write(), "failed");
    EXPECT_EQ(b.diagnostics.text(), "f:1: combinational loop: (unnamed 1) -> x -> (unnamed 1)\n");
  }
}

// Cells and functions are written for written nodes only, one item per node
// (the later note wins), and read back by the notes parser as they were set.
TEST(GateFileWriter, WritesCellsFunctionsAndUndrivenInputs) {
  Builder b;
  const SignalId a = b.in("a");
  const SignalId c = netlist::namedSignal(b.n, "c");
  const SignalId y = netlist::namedSignal(b.n, "y");
  const SignalId z = netlist::namedSignal(b.n, "z");
  b.gate(y, GateType::And, {a, c});
  b.gate(z, GateType::Nand, {y, a});
  // Turns c into an input with a warning, since the last argument is not strict. It has to run
  // before write, which refuses undefined signals.
  ASSERT_TRUE(netlist::driveUndefined(b.n, b.diagnostics, false));
  netlist::addOutput(b.n, z, ++b.line, b.diagnostics);
  const std::vector<std::string> pins = {"A", "B"};
  // The gate is an AND while the function says XNOR; the writer keeps both as given and does not
  // compare them.
  netlist::setFunction(b.n, y, pins, "!(A^B)");
  netlist::setCell(b.n, y, "u:1", "wrong");
  // The second note for the same node replaces "wrong".
  netlist::setCell(b.n, y, "u:1", "XNOR2_X1");
  // A colon in one instance name and a trailing "=" in this one make the written items hard to
  // split again.
  netlist::setCell(b.n, z, "\\bus[3]=", "NAND2_X1");
  const std::string file = b.write();
  EXPECT_EQ(file,
            "! conv from src.x: 2 inputs, 2 gates, 1 output\n"
            "! names: a=1 c=2 y=3 z=4\n"
            "! undriven inputs: 2\n"
            "! cells: u:1:XNOR2_X1=3 \\bus[3]=:NAND2_X1=4\n"
            "! functions: A,B:!(A^B)=3\n"
            "IN 1 2\n"
            "3 AND 1 2\n"
            "4 NAND 3 1\n"
            "OUT 4\n");
  EXPECT_EQ(b.diagnostics.text(),
            "f:2: warning: signal 'c' is used but never driven; it is an input node\n");

  // Read back, the node number follows the last "=" and the cell name follows the last colon
  // before it. So "u:1:XNOR2_X1=3" gives instance "u:1", cell "XNOR2_X1" and node 3.
  const tools::GateFileNotes notes = tools::parseGateFileNotes(file);
  ASSERT_NE(notes.cellOf(3), nullptr);
  EXPECT_EQ(notes.cellOf(3)->instance, "u:1");
  EXPECT_EQ(notes.cellOf(3)->cell, "XNOR2_X1");
  ASSERT_NE(notes.cellOf(4), nullptr);
  EXPECT_EQ(notes.cellOf(4)->instance, "\\bus[3]=");
  // Node 1 is an input and has no cell; further down, node 4 has a cell but no function. Both
  // lookups give null.
  EXPECT_EQ(notes.cellOf(1), nullptr);
  ASSERT_NE(notes.functionOf(3), nullptr);
  EXPECT_EQ(notes.functionOf(3)->pins, pins);
  EXPECT_EQ(notes.functionOf(3)->expression, "!(A^B)");
  EXPECT_EQ(notes.functionOf(4), nullptr);
  EXPECT_EQ(notes.undrivenInputs, std::vector<std::int32_t>{2});
}

TEST(GateFileNotes, SkipsItemsThatDoNotParse) {
  // Of the cells only "i:c=4" is complete: the others lack the colon, the instance, the cell or a
  // numeric node. The functions of nodes 1 and 4 survive. A bad item does not end its block, so 8
  // is still read after x. The cells line after IN is not read, because notes end where the gate
  // lines begin.
  const tools::GateFileNotes notes = tools::parseGateFileNotes(
      "! cells: x=1 :c=2 i:=3 i:c=x i:c=4\n"
      "! functions: i0:i0=1 :i0=2 i0:=3 i0,i1:i0|i1=4 i0\t=5\n"
      "! undriven inputs: 7 x 8\n"
      "IN 1\n"
      "! cells: late:c=9\n");
  EXPECT_EQ(notes.cells.size(), 1u);
  ASSERT_NE(notes.cellOf(4), nullptr);
  EXPECT_EQ(notes.cellOf(4)->cell, "c");
  EXPECT_EQ(notes.functions.size(), 2u);
  ASSERT_NE(notes.functionOf(4), nullptr);
  EXPECT_EQ(notes.functionOf(4)->pins, (std::vector<std::string>{"i0", "i1"}));
  EXPECT_EQ(notes.undrivenInputs, (std::vector<std::int32_t>{7, 8}));
}

// The blocks listed in order keep their order and repeats: one net may be
// the data input of two registers, or drive two ports.
TEST(GateFileNotes, OrderedBlocksKeepEveryEntry) {
  // A second "cut pins" line continues the first. Node 5 stays listed under both pins, while
  // "bad", "=9" and "y=" are dropped for want of a number or a name.
  const tools::GateFileNotes notes = tools::parseGateFileNotes(
      "! cut pins: r1/D=5 r2/next_state=5 bad\n! cut pins: \\r[3]/D=7\n"
      "! inverting cuts: 3 x 4\n! output ports: g5437=9 g5472=9 =9 y=\n");
  ASSERT_EQ(notes.cutPins.size(), 3u);
  EXPECT_EQ(notes.cutPins[1].name, "r2/next_state");
  EXPECT_EQ(notes.cutPins[1].id, 5);
  EXPECT_EQ(notes.cutPins[2].name, "\\r[3]/D");
  EXPECT_EQ(notes.invertingCuts, (std::vector<std::int32_t>{3, 4}));
  ASSERT_EQ(notes.outputPorts.size(), 2u);
  EXPECT_EQ(notes.outputPorts[1].name, "g5472");
  EXPECT_EQ(notes.outputPorts[1].id, 9);
}

TEST(GateFileWriter, KeepsAFunctionNodeOnOneLine) {
  Builder b;
  std::vector<SignalId> inputs;
  std::vector<std::string> pins;
  for (int i = 0; i < 80; ++i) {
    inputs.push_back(b.in(("i" + std::to_string(i)).c_str()));
    pins.push_back("p" + std::to_string(i));
  }
  const SignalId w = b.gate("w", GateType::And, inputs);
  // A note on the whole node rules out splitting it into parts as the wide XNOR is, since the pins
  // belong to one gate. Eighty inputs do not fit on one line, so the write fails.
  netlist::setFunction(b.n, w, pins, "p0");
  netlist::addOutput(b.n, w, ++b.line, b.diagnostics);
  EXPECT_EQ(b.write(), "failed");
  EXPECT_EQ(b.diagnostics.text(), "t: a cell with too many inputs for one gate line\n");
}

TEST(Netlist, UndrivenSignalsAreAnErrorWhenStrict) {
  Builder b;
  // Two signals are undriven but only the first is reported. Neither becomes an input, as the last
  // check shows.
  b.gate("y", GateType::And, {netlist::namedSignal(b.n, "ghost")});
  b.gate("z", GateType::And, {netlist::namedSignal(b.n, "later")});
  EXPECT_FALSE(netlist::driveUndefined(b.n, b.diagnostics, true));
  EXPECT_EQ(b.diagnostics.text(), "f:1: undefined signal 'ghost'\n");
  EXPECT_TRUE(b.n.inputs.empty());
}

// The written form of a cover is its function: every function of up to four
// inputs, and random ones of six, evaluate back to their truth tables, on-set
// and off-set alike, in the plain forms and in the wider search (no room at
// all); six-input ones stay short enough for a comment line.
TEST(CoverExpression, EvaluatesBackToTheCover) {
  // Bit m of `table` is the function's value for assignment m. With `onSet` the rows are the
  // assignments giving 1, otherwise those giving 0. For width 2 and table 0x8 the on-set is the
  // row "11", and the off-set is "00", "10" and "01". `fits` is the room for the expression,
  // unlimited by default.
  const auto check = [](std::size_t width, std::uint64_t table, bool onSet,
                        std::size_t fits = SIZE_MAX) {
    std::vector<std::string> rows;
    for (unsigned m = 0; m < (1u << width); ++m) {
      if (((table >> m & 1) != 0) != onSet) continue;
      std::string row(width, '0');
      // Bit 0 goes to the leftmost character, so position i belongs to pin i, the order
      // evaluateExpression uses.
      for (std::size_t i = 0; i < width; ++i) row[i] = (m >> i & 1) != 0 ? '1' : '0';
      rows.push_back(row);
    }
    const std::string expression = netlist::coverExpression(width, rows, onSet, fits);
    const std::vector<std::string> pins = netlist::positionalPins(width);
    // The comparison is with the table itself whichever set the rows came from, so a missing
    // inversion of an off-set is caught.
    for (unsigned m = 0; m < (1u << width); ++m) {
      if (evaluateExpression(expression, pins, m) != ((table >> m & 1) != 0)) {
        ADD_FAILURE() << "width " << width << " table " << std::hex << table << ": " << expression;
        return expression;
      }
    }
    return expression;
  };
  // There are 2^(2^width) tables, so 4, 16 and 256 for these widths. They include the two
  // constants, where one of the sets has no rows at all.
  for (std::size_t width = 1; width <= 3; ++width) {
    for (std::uint64_t table = 0; table < (std::uint64_t{1} << (1u << width)); ++table) {
      check(width, table, true);
      check(width, table, false);
      check(width, table, true, 0);
    }
  }
  // The fixed seed gives the same tables on every run, so a failure can be repeated. It must not
  // be zero, because these shifts and XORs would then stay at zero.
  std::uint64_t state = 88172645463325252ull;
  for (int k = 0; k < 600; ++k) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Every third table has four inputs and uses the low 16 bits of the state; six inputs use all
    // 64.
    const std::size_t width = k % 3 == 0 ? 4 : 6;
    // Odd and even rounds alternate between on-set and off-set, and the call with no room takes
    // the opposite one.
    check(width, width == 4 ? state & 0xffff : state, k % 2 == 0);
    check(width, width == 4 ? state & 0xffff : state, k % 2 != 0, 0);
  }
  // LUTs of EPFL's div mapped to six inputs whose plain forms run past the
  // 153 characters a `! functions:` line leaves them.
  for (const std::uint64_t table :
       {0x1224811248812448ull, 0x12816c36dbed7eb7ull, 0x54fdfdab025454fdull}) {
    // Shows that the unlimited form really is too long; without this the next check could pass
    // with no wider search at all.
    EXPECT_GT(check(6, table, true).size(), 153u) << std::hex << table;
    EXPECT_LE(check(6, table, true, 153).size(), 153u) << std::hex << table;
  }
  // Wider covers are written row by row.
  const std::vector<std::string> wide = {"1-0-1-1", "-------"};
  // In a row, 1 gives the pin, 0 its inverse and "-" leaves it out. The row of dashes becomes the
  // constant 1, and it is joined on without simplifying the rest.
  EXPECT_EQ(netlist::coverExpression(7, wide, true), "i0&!i2&i4&i6|1");
  // An off-set is written the same way and then inverted as a whole.
  EXPECT_EQ(netlist::coverExpression(7, std::vector<std::string>{"0000000"}, false),
            "!(!i0&!i1&!i2&!i3&!i4&!i5&!i6)");
}

}  // namespace
