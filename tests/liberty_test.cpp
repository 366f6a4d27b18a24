// Liberty: a table of small libraries with what the reader keeps or the
// message it gives, functions parsed, matched to gate types and written back,
// and the public Nangate45 and sky130 libraries read whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "circuit/gate.h"
#include "test_support.h"
#include "tools/netlist/liberty_function.h"
#include "tools/netlist/liberty_reader.h"

namespace {

// A compact account of what was read: per cell "NAME: pin(dir[,clock])[=function] ...
// | state ...", or the message.
std::string summary(const std::string& text) {
  // Each call starts with an empty library and its own diagnostics, so no row of a table can
  // affect another. The name "lib" is what the expected messages begin with.
  netlist::CellLibrary library;
  netlist::Diagnostics diagnostics("lib", "t", nullptr);
  // When reading fails, the message is the whole result, and cells read before the fault are not
  // shown.
  if (!netlist::readLiberty(text, library, diagnostics)) return diagnostics.text();
  // Both tables are indexed by the numeric value of an enumerator, so their order must follow that
  // of the enums. An enumerator added in the middle there needs an entry in the same place here.
  static const char* kDirections[] = {"?", "in", "out", "inout", "internal"};
  static const char* kKinds[] = {"ff", "latch", "statetable"};
  std::string out;
  for (const netlist::LibertyCell& cell : library.cells) {
    out += cell.name + ":";
    for (const netlist::LibertyPin& pin : cell.pins) {
      out += " " + pin.name + "(" + kDirections[static_cast<int>(pin.direction)] +
             (pin.clock ? ",clock" : "") + ")";
      // Parts that are empty are left out here and below, so a cell with nothing in it comes out
      // as its name and a colon, as "FILL:" does.
      if (!pin.function.empty()) out += "=" + pin.function;
    }
    for (const std::string& power : cell.powerPins) out += " pg:" + power;
    for (const netlist::LibertyState& state : cell.states) {
      out += std::string(" | ") + kKinds[static_cast<int>(state.kind)];
      for (const std::string& variable : state.variables) out += " " + variable;
      if (!state.data.empty()) out += " data=" + state.data;
      if (!state.clock.empty()) out += " clock=" + state.clock;
      if (!state.clear.empty()) out += " clear=" + state.clear;
      if (!state.preset.empty()) out += " preset=" + state.preset;
      for (const std::string& input : state.tableInputs) out += " in:" + input;
      if (!state.table.empty()) out += " table=" + state.table;
    }
    out += "\n";
  }
  return out;
}

// The result is either the account that summary builds or the complete error message, so good and
// faulty libraries share one table.
struct Case {
  const char* liberty;
  const char* result;
};

const Case kLibraries[] = {
    // Quoted and bare names, pins in order, timing and power groups skipped.
    {"library (l) {\n"
     "  cell (NAND2) { area : 1.0;\n"
     "    pin (A) { direction : input; capacitance : 0.001; }\n"
     "    pin (\"B\") { direction : \"input\"; }\n"
     "    pin (Y) { direction : output; function : \"!(A & B)\";\n"
     "      timing () { related_pin : \"A\"; cell_rise (t) { values (\"1, 2\", \\\n"
     "        \"3, 4\"); } }\n"
     "    }\n"
     "    leakage_power () { when : \"A\"; value : 1; }\n"
     "  }\n"
     "}\n",
     "NAND2: A(in) B(in) Y(out)=!(A & B)\n"},
    // A flip-flop with clear and preset, power pins, a clock pin and a comment.
    {"library(l){ /* a\ncomment */ cell(DFFRS){ pg_pin(VDD){pg_type:primary_power;}\n"
     " ff(IQ,IQN){next_state:\"D\";clocked_on:\"CK\";clear:\"!RN\";preset:\"!SN\";}\n"
     " pin(D){direction:input;} pin(CK){direction:input;clock:true;}\n"
     " pin(RN){direction:input;} pin(SN){direction:input;}\n"
     " pin(Q){direction:output;function:\"IQ\";} pin(QN){direction:output;function:\"IQN\";}}}\n",
     "DFFRS: D(in) CK(in,clock) RN(in) SN(in) Q(out)=IQ QN(out)=IQN pg:VDD | ff IQ IQN data=D "
     "clock=CK clear=!RN preset=!SN\n"},
    // A latch and a statetable with its table joined across lines; a
    // state_function when there is no function.
    {"library(l){cell(DL){latch(IQ,IQN){data_in:\"D\";enable:\"G\";}\n"
     "pin(D){direction:input;}pin(G){direction:input;}pin(Q){direction:output;function:\"IQ\";}}\n"
     "cell(ICG){statetable(\"CLK GATE\",\"M0\"){table:\"L L : - : L,\\\n   H - : - : N\";}\n"
     "pin(CLK){direction:input;clock:\"true\";}pin(GATE){direction:input;}\n"
     "pin(M0){direction:internal;internal_node:\"M0\";}\n"
     "pin(GCLK){direction:output;state_function:\"(CLK*M0)\";}}}\n",
     "DL: D(in) G(in) Q(out)=IQ | latch IQ IQN data=D clock=G\n"
     "ICG: CLK(in,clock) GATE(in) M0(internal) GCLK(out)=(CLK*M0) | statetable M0 in:CLK in:GATE "
     "table=L L : - : L,   H - : - : N\n"},
    // One pin group for several pins; a test_cell's pins are not the cell's.
    {"library(l){cell(AND3){pin(A,B,C){direction:input;}pin(Y){direction:output;function:\"A B "
     "C\";}\n"
     "test_cell(){pin(T){direction:input;}}}}\n",
     "AND3: A(in) B(in) C(in) Y(out)=A B C\n"},
    // A cell defined again keeps its first definition; a cell without pins is kept.
    {"library(l){cell(X){pin(A){direction:input;}}cell(X){pin(B){direction:input;}}cell(FILL){}}\n",
     "X: A(in)\nFILL:\n"},
    // Faults, each with its line.
    {"", "lib:1: no 'library' group in the file\n"},
    {"library(l){\ncell(X){\npin(A){direction:input;}\n", "lib:2: group 'cell' is never closed\n"},
    {"library(l){}\n}\n", "lib:2: unexpected '}'\n"},
    {"library(l){\ncell(X) pin;\n}", "lib:2: expected ':' or '(' after 'pin', found ';'\n"},
    {"library(l){\n cell(X){ pin(A){direction:;}}}",
     "lib:2: expected a value after 'direction :', found ';'\n"},
    {"library(l){\n cell(){}}", "lib:2: a 'cell' group without a name\n"},
    {"library(l){\n cell(X){pin(){}}}", "lib:2: a 'pin' group without a name\n"},
    {"library(l){\n cell(X){ /* open\n\n", "lib:2: a '/*' comment that is never closed\n"},
    {"library(l){\n cell(\"X){}}\n", "lib:2: a string that is never closed\n"},
    {"library(l){ cell(X\n{}}", "lib:2: unexpected '{' in a group's arguments\n"},
    {"library(l){ cell(X", "lib:1: ')' missing at end of file\n"},
    {"library(l){ cell(X,{)}}", "lib:1: unexpected '{' in a group's arguments\n"},
};

TEST(LibertyReader, TableOfLibraries) {
  for (const Case& c : kLibraries) {
    EXPECT_EQ(summary(c.liberty), c.result) << c.liberty;
  }
}

TEST(LibertyReader, GroupsNestedTooDeeplyAreAnError) {
  std::string text = "library(l){";
  for (int i = 0; i < 100; ++i) text += "g(){\n";
  EXPECT_EQ(summary(text), "lib:64: groups nested too deeply\n");
}

// Functions over pins A, B, C: the gate type each computes, or none, and
// how it is written back.
struct FunctionCase {
  const char* text;
  int type;  ///< a GateType code, 0 for none, -1/-2 for the constants 0/1
  const char* written;
};

// Types, constants and "no type" share one int in the table, so this works only while no GateType
// has the code 0 or a negative one.
constexpr int kNoType = 0;

// The type follows from the values a function takes, not from how it is spelled, so "!A | !B" is a
// Nand and "A ^ !B" an Xnor. A function that just passes its input on counts as an And of one
// input. XOR binds tighter than AND, and AND tighter than OR: "A ^ B & C" is written back as
// "(A^B)&C", but "A | B & C" as "A|(B&C)". The writer keeps the given form, so "!!!A" is not
// shortened.
const FunctionCase kFunctions[] = {
    {"A", typeCode(GateType::And), "A"},
    {"!A", typeCode(GateType::Inv), "!A"},
    {"A'", typeCode(GateType::Inv), "!A"},
    {"(A & B)", typeCode(GateType::And), "A&B"},
    {"A B", typeCode(GateType::And), "A&B"},
    {"A*B*C", typeCode(GateType::And), "A&B&C"},
    {"!(A1 | A2)", typeCode(GateType::Nor), "!(A1|A2)"},
    {"(A+B)'", typeCode(GateType::Nor), "!(A|B)"},
    {"!A | !B", typeCode(GateType::Nand), "!A|!B"},
    {"(CI ^ (A ^ B))", typeCode(GateType::Xor), "CI^A^B"},
    {"!(A ^ B)", typeCode(GateType::Xnor), "!(A^B)"},
    {"A ^ !B", typeCode(GateType::Xnor), "A^!B"},
    {"((A & B) | (CI & (A | B)))", kNoType, "(A&B)|(CI&(A|B))"},
    {"((S & B) | (A & !S))", kNoType, "(S&B)|(A&!S)"},
    {"A | B & C", kNoType, "A|(B&C)"},
    {"A ^ B & C", kNoType, "(A^B)&C"},
    {"A & (B | C)", kNoType, "A&(B|C)"},
    {"!(!(!(A)))", typeCode(GateType::Inv), "!!!A"},
    {"1", -2, "1"},
    {"0", -1, "0"},
    {"A | !A", -2, "A|!A"},
    {"A & !A", -1, "A&!A"},
};

TEST(LibertyFunction, TypesAndWriting) {
  for (const FunctionCase& c : kFunctions) {
    std::string error;
    const auto function = netlist::parseLibertyFunction(c.text, error);
    ASSERT_TRUE(function.has_value()) << c.text << ": " << error;
    // Each name is bound to the table variable of the same index, so "A*B*C" gets 0, 1, 2 over
    // three variables. For "1" and "0" there are no names, and the table has no variables.
    std::vector<std::int32_t> binding;
    for (std::size_t k = 0; k < function->names.size(); ++k) {
      binding.push_back(static_cast<std::int32_t>(k));
    }
    const netlist::TruthTable table =
        netlist::truthTable(*function, binding, function->names.size());
    const int constant = netlist::constantValue(table);
    const auto type = netlist::gateTypeOf(table);
    // A constant is looked at first: 0 becomes -1 and 1 becomes -2, which keeps both clear of the
    // type codes. A negative result from constantValue means that the function is not constant,
    // and then the type counts, or kNoType if there is none.
    const int got = constant >= 0 ? -1 - constant : type.value_or(kNoType);
    EXPECT_EQ(got, c.type) << c.text;
    // The function is written with its own names, so only spacing, brackets and the signs for the
    // operators can differ from the text.
    EXPECT_EQ(netlist::writeLibertyFunction(*function, function->names), c.written) << c.text;
  }
}

TEST(LibertyFunction, ConstantsBoundIntoAFunction) {
  // !(A&B | C) with B tied to 1 is !(A|C); with B tied to 0 it is !C.
  std::string error;
  const auto function = netlist::parseLibertyFunction("!((A & B) | C)", error);
  ASSERT_TRUE(function.has_value());
  // The binding has one entry per name, in the order A, B, C: A is variable 0, B is fixed at 1 and
  // C is variable 1. The last argument counts the variables left, not the names.
  const netlist::TruthTable nor = netlist::truthTable(*function, {0, netlist::kBindOne, 1}, 2);
  EXPECT_EQ(netlist::gateTypeOf(nor), typeCode(GateType::Nor));
  // With B at 0 the result no longer depends on A, yet the table still has two variables. An
  // inverter has one input, so no type is found.
  const netlist::TruthTable inv = netlist::truthTable(*function, {0, netlist::kBindZero, 1}, 2);
  EXPECT_EQ(netlist::gateTypeOf(inv), std::nullopt);  // !C over A and C
  // With A and C at 0, !((0 & B) | 0) is 1 for both values of B, so the table is constant although
  // it has a variable.
  const netlist::TruthTable one =
      netlist::truthTable(*function, {netlist::kBindZero, 0, netlist::kBindZero}, 1);
  EXPECT_EQ(netlist::constantValue(one), 1);
}

TEST(LibertyFunction, WideTablesSpanWords) {
  std::string text;
  for (int k = 0; k < 9; ++k) text += (k ? "&" : "") + std::string("P") + std::to_string(k);
  std::string error;
  const auto function = netlist::parseLibertyFunction(text, error);
  ASSERT_TRUE(function.has_value());
  std::vector<std::int32_t> binding;
  for (int k = 0; k < 9; ++k) binding.push_back(k);
  const netlist::TruthTable table = netlist::truthTable(*function, binding, 9);
  // Nine variables give 512 rows, and at 64 rows to a word that takes 8 words.
  EXPECT_EQ(table.words.size(), 8U);
  EXPECT_EQ(netlist::gateTypeOf(table), typeCode(GateType::And));
  // Eight inputs give 256 rows, which still need several words. An Xor of many inputs is their
  // parity: 1 when an odd number of them are 1.
  const auto parity = netlist::parseLibertyFunction("P0^P1^P2^P3^P4^P5^P6^P7", error);
  EXPECT_EQ(netlist::gateTypeOf(netlist::truthTable(*parity, {0, 1, 2, 3, 4, 5, 6, 7}, 8)),
            typeCode(GateType::Xor));
}

TEST(LibertyFunction, FaultsAreNamed) {
  const std::pair<const char*, const char*> kFaults[] = {
      {"", "an operand missing at the end"},
      {"A &", "an operand missing at the end"},
      {"(A | B", "')' missing"},
      {"A | B)", "unexpected ')'"},
      {"A # B", "unexpected '#'"},
  };
  for (const auto& [text, message] : kFaults) {
    std::string error;
    EXPECT_FALSE(netlist::parseLibertyFunction(text, error).has_value()) << text;
    EXPECT_EQ(error, message) << text;
  }
  std::string deep(300, '!');
  std::string error;
  EXPECT_FALSE(netlist::parseLibertyFunction(deep + "A", error).has_value());
  EXPECT_EQ(error, "function nested too deeply");
  // Quotes after an operand nest as deeply as '!' before it, the writer
  // recursing down each: a million of them, or a thousand at each of 150
  // parentheses, are refused; a thousand in all are written back.
  EXPECT_FALSE(netlist::parseLibertyFunction("A" + std::string(1000000, '\''), error));
  EXPECT_EQ(error, "function nested too deeply");
  std::string stacked;
  for (int k = 0; k < 150; ++k)
    stacked = "(" + stacked + (k == 0 ? "A" : "") + ")" + std::string(10, '\'');
  EXPECT_FALSE(netlist::parseLibertyFunction(stacked, error));
  EXPECT_EQ(error, "function nested too deeply");
  const auto quoted = netlist::parseLibertyFunction("A" + std::string(999, '\''), error);
  ASSERT_TRUE(quoted.has_value()) << error;
  EXPECT_EQ(netlist::writeLibertyFunction(*quoted, {"A"}), std::string(999, '!') + "A");
  EXPECT_FALSE(netlist::parseLibertyFunction(std::string(4194305, 'A'), error));
  EXPECT_EQ(error, "longer than 4194304 bytes");
}

// Names are looked up as they are read: a function of 200,000 names keeps
// each once, in the order of first use.
TEST(LibertyFunction, ManyNamesEachOnce) {
  std::string text;
  for (int k = 0; k < 200000; ++k) text += (k > 0 ? "|P" : "P") + std::to_string(k % 100000);
  std::string error;
  const auto function = netlist::parseLibertyFunction(text, error);
  ASSERT_TRUE(function.has_value()) << error;
  ASSERT_EQ(function->names.size(), 100000u);
  EXPECT_EQ(function->names.front(), "P0");
  EXPECT_EQ(function->names.back(), "P99999");
  EXPECT_EQ(function->nodes.size(), 200001u);
}

// Every cell of the public libraries is read, and every function parses.
TEST(LibertyReaderShared, PublicLibrariesReadWhole) {
  struct Library {
    const char* file;
    std::size_t cells;
  };
  for (const Library& expected :
       {Library{"cells/nangate45_typ.lib.gz", 134}, Library{"cells/sky130hd_tt.lib.gz", 428}}) {
    const std::string path = sharedCircuitPath(expected.file);
    if (path.empty()) GTEST_SKIP() << "../shared/circuits is not beside the checkout";
    netlist::CellLibrary library;
    netlist::Diagnostics diagnostics(path, "t", nullptr);
    ASSERT_TRUE(netlist::readLibertyFile(path, library, diagnostics)) << diagnostics.text();
    EXPECT_EQ(library.cells.size(), expected.cells) << path;
    for (const netlist::LibertyCell& cell : library.cells) {
      for (const netlist::LibertyPin& pin : cell.pins) {
        if (pin.function.empty()) continue;
        std::string error;
        EXPECT_TRUE(netlist::parseLibertyFunction(pin.function, error).has_value())
            << cell.name << "." << pin.name << ": " << pin.function << ": " << error;
      }
    }
  }
}

}  // namespace
