// Standard-cell Verilog with Liberty: a table of small netlists over one
// small library, with their whole gate files or messages, and the public
// Nangate45 example converted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gate_conversion.h"
#include "netlist_proof.h"
#include "test_support.h"
#include "tools/netlist/cell_netlist.h"
#include "tools/netlist/gate_file_writer.h"

namespace {

// tests/data/cells/small.lib: gates, a full adder, flip-flops, statetables, cells without logic.

// Messages, then the gate file or "failed"; "f" is the netlist's name.
std::string convert(const std::string& verilog, const std::string& top = "") {
  // Every call reads the library again into fresh objects, so no netlist in a table can see state
  // left by the one before it.
  netlist::CellLibrary library;
  netlist::Diagnostics libraryDiagnostics("small.lib", "t", nullptr);
  if (!netlist::readLibertyFile(dataPath("cells/small.lib"), library, libraryDiagnostics)) {
    // A library that fails to load returns its own messages, so the comparison in the caller fails
    // showing the cause instead of an empty result.
    return libraryDiagnostics.text();
  }
  netlist::Netlist n;
  // The names given here appear in the expected texts: "f" in places such as f:4 and in the
  // header, "t" where a message has no line, as in "t: no top module".
  netlist::Diagnostics diagnostics("f", "t", nullptr);
  // A failed read does not return early. The flag goes on to writtenOrFailed with the diagnostics,
  // so messages come first and then either the gate file or "failed".
  const bool read = netlist::readCellVerilog(verilog, library, top, n, diagnostics);
  netlist::WriteOptions options;
  // The singular and plural words for the header's count, as in "1 flip-flop cut" and "3
  // flip-flops cut".
  options.flipFlopOne = "flip-flop";
  options.flipFlopMany = "flip-flops";
  return writtenOrFailed(read, n, diagnostics, options);
}

// The result is the whole text that convert returns, compared character for character. A warning
// therefore stands ahead of its gate file, and a refusal ends in "failed".
struct Case {
  const char* verilog;
  const char* result;
};

// Nodes are numbered inputs first, then cut nodes, then gates. In the flip-flop entry the inputs
// are 1 to 4, the cut nodes 5 to 7 and the gates 8 and 9, and OUT 5 8 1 5 9 lists the ports q and
// qn before the three cut endpoints. Constants are folded: the adder's carry input is tied to 1,
// so its carry becomes an OR and its sum an XNOR. Line breaks in the Verilog matter, since the
// messages quote its line numbers.
const Case kNetlists[] = {
    // One node per cell: a NAND2 is a NAND, a buffer a one-input AND, an
    // AOI21 the stand-in AND with its function; inputs in the cell's pin order.
    {"module m(a, b, c, y);\n input a, b, c;\n output y;\n wire n1, n2;\n"
     " NAND2 u1 (.B(b), .A(a), .Y(n1));\n BUF u2 (.A(n1), .Z(n2));\n"
     " AOI21 u3 (.B(c), .A2(n2), .A1(a), .ZN(y));\nendmodule\n",
     "! t from f: 3 inputs, 3 gates, 1 output\n! names: a=1 b=2 c=3 n1=4 n2=5 y=6\n"
     "! cells: u1:NAND2=4 u2:BUF=5 u3:AOI21=6\n! functions: A1,A2,B:!((A1&A2)|B)=6\n"
     "IN 1 2 3\n4 NAND 1 2\n5 AND 4\n6 AND 1 5 3\nOUT 6\n"},
    // A full adder is two nodes; positional connections follow the library's
    // pin order; buses, part-selects and a whole-bus assign.
    {"module add(x, s, co);\n input [1:0] x;\n output [1:0] s;\n output co;\n wire c;\n"
     " FA f0 (x[0], x[1], c, co, s[0]);\n assign s[1:1] = x[1:1];\n"
     " TIEHI t (.H(c));\nendmodule\n",
     "! t from f: 2 inputs, 2 gates, 3 outputs\n"
     "! names: x[1]=1 x[0]=2 co=3 s[0]=4 s[1]=1\n! output ports: s[1]=1 s[0]=4 co=3\n"
     "! cells: f0:FA=3 f0:FA=4\n"
     "IN 1 2\n3 OR 2 1\n4 XNOR 2 1\nOUT 1 4 3\n"},
    // Flip-flops are cut: Q is the cut node, QN an INV of it, an unconnected
    // pin is left out; clock and clear feed nothing; each cut endpoint is
    // named by its register pin, a scan flip-flop's data a node of its own
    // named INSTANCE/next_state, a state no pin shows INSTANCE/IQ; fill,
    // diode and unknown unconnected cells are counted.
    {"module r(d, ck, rn, se, q, qn);\n input d, ck, rn, se;\n output q, qn;\n wire \\q2 ;\n"
     " DFF r1 (.D(d), .CK(ck), .RN(rn), .Q(q), .QN());\n DFF r2 (.D(q), .CK(ck), .QN(qn));\n"
     " SDFF r3 (.D(d), .SI(q), .SE(se), .CK(ck), .Q(\\q2 ));\n"
     " FILL fill_1 (.VDD(rn));\n DIODE ant (.A(d));\n TAP tap_1 ();\nendmodule\n",
     "! t from f: 4 inputs, 2 gates, 2 outputs; 3 flip-flops cut; 3 cells without logic skipped\n"
     "! names: d=1 ck=2 rn=3 se=4 q=5 r2/IQ=6 q2=7 qn=8 r3/next_state=9\n"
     "! cut inputs: 5 6 7\n! cut outputs: 1 5 9\n! cut pins: r1/D=1 r2/D=5 r3/next_state=9\n"
     "! cells: r1:DFF=5 r2:DFF=6 r3:SDFF=7 r2:DFF=8 r3:SDFF=9\n"
     "! functions: D,SI,SE:(D&!SE)|(SI&SE)=9\n"
     "IN 1 2 3 4 5 6 7\n8 INV 6\n9 AND 1 5 4\nOUT 5 8 1 5 9\n"},
    // A register that stores !D adds no gate: D's net is the endpoint, the
    // inversion noted. A QN whose net nothing reads, and the logic only it
    // fed, make no node.
    {"module n(d, ck, q);\n input d, ck;\n output q;\n wire qn, n1, dangling;\n"
     " DFFHQN r1 (.D(d), .CLK(ck), .QN(q));\n DFF r2 (.D(q), .CK(ck), .Q(n1), .QN(dangling));\n"
     " BUF u1 (.A(dangling), .Z(qn));\n DFF r3 (.D(n1), .CK(ck), .Q());\nendmodule\n",
     "! t from f: 2 inputs, 0 gates, 1 output; 3 flip-flops cut; 2 cell outputs that reach no "
     "output or flip-flop left out\n"
     "! names: d=1 ck=2 q=3 n1=4 r3/IQ=5\n! cut inputs: 3 4 5\n! cut outputs: 1 3 4\n"
     "! cut pins: r1/D=1 r2/D=3 r3/D=4\n! inverting cuts: 3\n"
     "! cells: r1:DFFHQN=3 r2:DFF=4 r3:DFF=5\nIN 1 2 3 4 5\nOUT 3 1 3 4\n"},
    // A statetable is cut like a latch, its data input read from the table at
    // the clock level that lets the data through: E|SE for a clock gate, a
    // multiplexer for a latch of one; positional connections skip internal pins.
    {"module g(ck, e, se, a, b, s, gck, q);\n input ck, e, se, a, b, s;\n output gck, q;\n"
     " ICG g1 (ck, e, se, gck);\n MUXLATCH l1 (.G(ck), .A(a), .B(b), .S(s), .Q(q));\nendmodule\n",
     "! t from f: 6 inputs, 3 gates, 2 outputs; 2 flip-flops cut\n"
     "! names: ck=1 e=2 se=3 a=4 b=5 s=6 g1/IQ=7 q=8 g1/next_state=9 gck=10 l1/next_state=11\n"
     "! cut inputs: 7 8\n! cut outputs: 9 11\n! cut pins: g1/next_state=9 l1/next_state=11\n"
     "! cells: g1:ICG=7 l1:MUXLATCH=8 g1:ICG=9 g1:ICG=10 l1:MUXLATCH=11\n"
     "! functions: A,B,S:(A&!B&!S)|(A&B&!S)|(!A&B&S)|(A&B&S)=11\n"
     "IN 1 2 3 4 5 6 7 8\n9 OR 2 3\n10 AND 1 7\n11 AND 4 5 6\nOUT 10 8 9 11\n"},
    // Constants fold into the cells they feed.
    {"module k(a, b, y, z);\n input a, b;\n output y, z;\n"
     " AOI21 u1 (.A1(a), .A2(1'b1), .B(b), .ZN(y));\n NAND2 u2 (.A(1'b0), .B(a), .Y(z));\n"
     "endmodule\n",
     "f:3: warning: output 'z' is constant 1; left out\n"
     "! t from f: 2 inputs, 1 gate, 1 output\n! names: a=1 b=2 y=3\n! constant outputs: z=1\n"
     "! cells: u1:AOI21=3\nIN 1 2\n3 NOR 1 2\nOUT 3\n"},
    // Faults.
    {"module m(a, y);\n input a;\n output y;\n XOR9 u1 (.A(a), .Y(y));\nendmodule\n",
     "f:4: cell 'XOR9' of instance 'u1' is in no Liberty file given\nfailed\n"},
    {"module m(a, y);\n input a;\n output y;\n BUF u1 (.A(a), .Q(y));\nendmodule\n",
     "f:4: cell 'BUF' has no pin 'Q' (instance 'u1')\nfailed\n"},
    {"module m(a, y);\n input a;\n output y;\n NAND2 u1 (.A(a), .Y(y));\nendmodule\n",
     "f:4: pin 'B' of instance 'u1' (NAND2) is not connected\nfailed\n"},
    {"module m(a, y);\n input [1:0] a;\n output y;\n BUF u1 (.A(a), .Z(y));\nendmodule\n",
     "f:4: pin 'A' of instance 'u1' is connected to 2 bits\nfailed\n"},
    {"module m(a, y);\n input a;\n output y;\n BUF u1 (a, y, a);\nendmodule\n",
     "f:4: instance 'u1' has more connections than cell 'BUF' has pins\nfailed\n"},
    {"module m(a, y);\n input a;\n output y;\n BUF u1 (.A(a), .Z(y));\n BUF u2 (.A(a), .Z(y));\n"
     "endmodule\n",
     "f:5: signal 'y' defined twice (first on line 4)\nfailed\n"},
    {"module a(x); input x; endmodule\nmodule b(x); input x; endmodule\n"
     "module c(x); input x; endmodule\n",
     "t: several top modules ('a', 'b', 'c'); choose one with --top-module\nfailed\n"},
    // A hierarchy is flattened: names inside an instance are prefixed
    // INSTANCE/, ports connect by name or position, an unconnected output
    // port drives a net of its own (which reaches nothing here).
    {"module half (a, b, s, c);\n input a, b;\n output s, c;\n"
     " FA f (.A(a), .B(b), .CI(1'b0), .S(s), .CO(c));\nendmodule\n"
     "module reg2 (d, ck, q);\n input [1:0] d;\n input ck;\n output [1:0] q;\n"
     " DFF r0 (.D(d[0]), .CK(ck), .Q(q[0]));\n DFF r1 (.D(d[1]), .CK(ck), .Q(q[1]));\nendmodule\n"
     "module top (x, y, ck, s, c, q);\n input x, y, ck;\n output s, c;\n output [1:0] q;\n"
     " wire t;\n half h1 (.a(x), .b(y), .s(t), .c(c));\n half h2 (t, y, s, );\n"
     " reg2 r (.d({t, x}), .ck(ck), .q(q));\n FILL f ();\nendmodule\n",
     "! t from f: 3 inputs, 3 gates, 4 outputs; 2 flip-flops cut; 1 cell without logic skipped; "
     "1 cell output that reaches no output or flip-flop left out\n"
     "! names: x=1 y=2 ck=3 q[0]=4 q[1]=5 c=6 t=7 s=8\n! cut inputs: 4 5\n"
     "! cut outputs: 1 7\n! cut pins: r/r0/D=1 r/r1/D=7\n"
     "! cells: r/r0:DFF=4 r/r1:DFF=5 h1/f:FA=6 h1/f:FA=7 h2/f:FA=8\n"
     "IN 1 2 3 4 5\n6 AND 1 2\n7 XOR 1 2\n8 XOR 7 2\nOUT 8 6 5 4 1 7\n"},
    {"module sub (a, y); input [1:0] a; output y; NAND2 n (.A(a[0]), .B(a[1]), .Y(y)); endmodule\n"
     "module top (a, y); input a; output y; sub s (.a(a), .y(y)); endmodule\n",
     "f:2: port 'a' of 'sub' has 2 bits, connected to 1\nfailed\n"},
    {"module sub (a, y); input a; output y; BUF n (.A(a), .Z(y)); endmodule\n"
     "module top (a, y); input a; output y; sub s (.a(a), .z(y)); endmodule\n",
     "f:2: module 'sub' has no port 'z' (instance 's')\nfailed\n"},
    {"module sub (a, y); input a; output y; BUF n (.A(a), .Z(y)); endmodule\n"
     "module top (a, y); input a; output y; sub s (a, y, a); endmodule\n",
     "f:2: instance 's' has more connections than module 'sub' has ports\nfailed\n"},
    {"module loop (a, y); input a; output y; loop l (.a(a), .y(y)); endmodule\n"
     "module top (a, y); input a; output y; loop l (a, y); endmodule\n",
     "f:1: modules nested more than 64 deep (does 'loop' instantiate itself?)\nfailed\n"},
};

TEST(CellNetlist, TableOfNetlists) {
  for (const Case& c : kNetlists) {
    // The netlist text is printed with a mismatch because entries have no name of their own.
    // EXPECT rather than ASSERT lets the remaining entries run.
    EXPECT_EQ(convert(c.verilog), c.result) << c.verilog;
  }
}

// A module that instantiates the top, itself or through another, with and
// without --top, and a pin or port named twice.
TEST(CellNetlist, LoopsOfInstancesAndRepeatedPins) {
  // The inner instance connects nothing, so the loop has to be noticed from the module names
  // alone. With no top given, the only module counts as instantiated and no candidate is left.
  const char* self =
      "module top(a, y); input a; output y; BUF b (.A(a), .Z(y)); top u (); endmodule\n";
  // The same loop with its ports connected. The instance stands on the second line, hence f:2 in
  // the message.
  const char* selfConnected =
      "module top(a, y); input a; output y; wire t; BUF b (.A(a), .Z(t));\n"
      " top u (.a(t), .y(y)); endmodule\n";
  const char* mutual =
      "module top(a, y); input a; output y; sub s (.a(a), .y(y)); endmodule\n"
      "module sub(a, y); input a; output y; wire t; BUF b (.A(a), .Z(t));\n"
      " top u (.a(t), .y(y)); endmodule\n";
  const char* belowTop =
      "module top(a, y); input a; output y; p u (.a(a), .y(y)); endmodule\n"
      "module p(a, y); input a; output y; q v (.a(a), .y(y)); endmodule\n"
      "module q(a, y); input a; output y; p w (.a(a), .y(y)); endmodule\n";
  const struct {
    const char* verilog;
    // An empty name leaves the choice to the reader, which looks for a module that no other one
    // instantiates.
    const char* top;
    const char* result;
  } cases[] = {
      {self, "top", "f:1: module 'top' is instantiated inside itself (instance 'u')\nfailed\n"},
      {self, "", "t: no top module: every module is instantiated by another\nfailed\n"},
      {selfConnected, "top",
       "f:2: module 'top' is instantiated inside itself (instance 'u')\nfailed\n"},
      {mutual, "top", "f:3: module 'top' is instantiated inside itself (instance 's/u')\nfailed\n"},
      {mutual, "sub", "f:1: module 'sub' is instantiated inside itself (instance 'u/s')\nfailed\n"},
      {mutual, "", "t: no top module: every module is instantiated by another\nfailed\n"},
      {belowTop, "",
       "f:3: modules nested more than 64 deep (does 'p' instantiate itself?)\nfailed\n"},
      {belowTop, "top",
       "f:3: modules nested more than 64 deep (does 'p' instantiate itself?)\nfailed\n"},
      {"module m(a, b, y); input a, b; output y;\n NAND2 g (.A(a), .A(b), .Y(y)); endmodule\n", "",
       "f:2: pin 'A' of 'g' connected twice\nfailed\n"},
      {"module m(a, b, y); input a, b; output y;\n NAND2 g (.A(), .B(b), .A(a), .Y(y)); "
       "endmodule\n",
       "", "f:2: pin 'A' of 'g' connected twice\nfailed\n"},
      {"module s(a, y); input a; output y; BUF b (.A(a), .Z(y)); endmodule\n"
       "module m(a, b, y); input a, b; output y; s u (.a(a), .a(b), .y(y)); endmodule\n",
       "", "f:2: port 'a' of 'u' connected twice\nfailed\n"},
  };
  for (const auto& c : cases) {
    // The top is printed as well, since the same Verilog appears in several rows that differ only
    // in it.
    EXPECT_EQ(convert(c.verilog, c.top), c.result) << c.verilog << " --top " << c.top;
  }
}

// Statetables of every shape the group allows: no variable, one, two,
// tables that do not fit their inputs, clocks that never let the data
// through. Each converts or is refused with a message.
TEST(CellNetlist, EveryShapeOfStatetable) {
  // In the rows that convert with a clock, the table passes E while CK is low and holds (N) while
  // it is high, so the cut output is E, node 2, and the state is node 3. The output function then
  // decides the gate: CK & E gives AND 1 2, while CK & IQ reads the state and gives AND 1 3. With
  // IQ alone there is no gate and Q is node 3 itself.
  const struct {
    const char* group;     // the statetable group
    const char* function;  // the output's state_function
    const char* result;
  } cases[] = {
      {"statetable (\"CK E\") { table : \"L L : - : L, L H : - : H, H - : - : N\"; }", "CK & E",
       "! t from f: 2 inputs, 1 gate, 1 output; 1 flip-flop cut\n! names: ck=1 e=2 q=4\n"
       "! cut inputs: 3\n! cut outputs: 2\n! cut pins: g/E=2\n! cells: g:G=3 g:G=4\nIN 1 2 3\n4 "
       "AND 1 2\nOUT 4 2\n"},
      {"statetable () { table : \"L : - : L\"; }", "CK & E",
       "f:1: the statetable of cell 'G' is not read: its inputs are not one to six data inputs "
       "and at most two clocks\nfailed\n"},
      {"statetable (\"\", \"\") { }", "CK",
       "f:1: the statetable of cell 'G' is not read: its inputs are not one to six data inputs "
       "and at most two clocks\nfailed\n"},
      {"statetable (\"CK E\", \"IQ\") { table : \"L L : - : L, L H : - : H, H - : - : N\"; }",
       "CK & IQ",
       "! t from f: 2 inputs, 1 gate, 1 output; 1 flip-flop cut\n! names: ck=1 e=2 g/IQ=3 q=4\n"
       "! cut inputs: 3\n! cut outputs: 2\n! cut pins: g/E=2\n! cells: g:G=3 g:G=4\nIN 1 2 3\n4 "
       "AND 1 3\nOUT 4 2\n"},
      {"statetable (\"CK E\", \"IQ IQN\") { table : \"L L : - : L, L H : - : H, H - : - : N\"; }",
       "IQN",
       "f:6: the function of pin 'Q' of cell 'G' names 'IQN', which is no pin of the cell\n"
       "failed\n"},
      {"statetable (\"CK E\", \"IQ\") { table : \"L L L : - : L\"; }", "IQ",
       "f:1: the statetable of cell 'G' is not read: no clock level makes it follow its data "
       "inputs\nfailed\n"},
      {"statetable (\"CK E\", \"IQ\") { table : \": : :, ,, L\"; }", "IQ",
       "f:1: the statetable of cell 'G' is not read: no clock level makes it follow its data "
       "inputs\nfailed\n"},
      {"statetable (\"CK E\", \"IQ\") { }", "IQ",
       "f:1: the statetable of cell 'G' is not read: no clock level makes it follow its data "
       "inputs\nfailed\n"},
      {"statetable (\"CK\", \"IQ\") { table : \"L : - : L\"; }", "IQ",
       "f:1: the statetable of cell 'G' is not read: its inputs are not one to six data inputs "
       "and at most two clocks\nfailed\n"},
      {"statetable (\"E\", \"IQ\") { table : \"L : - : L, H : - : H\"; }", "IQ",
       "! t from f: 2 inputs, 0 gates, 1 output; 1 flip-flop cut\n! names: ck=1 e=2 q=3\n"
       "! cut inputs: 3\n! cut outputs: 2\n! cut pins: g/E=2\n! cells: g:G=3\nIN 1 2 3\nOUT 3 2\n"},
      {"statetable (\"CK E\", \"IQ\") { table : \"L L : - : L\"; }\n"
       " statetable (\"CK E\") { table : \"L L : - : L, L H : - : H\"; }",
       "IQ",
       "f:1: the statetable of cell 'G' is not read: no clock level makes it follow its data "
       "inputs\nfailed\n"},
  };
  for (const auto& c : cases) {
    const std::string liberty =
        std::string("library (x) {\n cell (G) {\n  ") + c.group +
        "\n  pin (CK) { direction : input; clock : true; }\n  pin (E) { direction : input; }\n"
        "  pin (Q) { direction : output; state_function : \"" +
        c.function + "\"; }\n }\n}\n";
    // Each row defines its own cell G, so each needs a library of its own.
    netlist::CellLibrary library;
    netlist::Diagnostics libraryDiagnostics("lib", "t", nullptr);
    // Reading the Liberty text must succeed even for tables that are refused later: the refusal is
    // expected only once a netlist uses the cell. A failure here ends the test, and the rows after
    // it do not run.
    ASSERT_TRUE(netlist::readLiberty(liberty, library, libraryDiagnostics)) << liberty;
    netlist::Netlist n;
    netlist::Diagnostics diagnostics("f", "t", nullptr);
    // The netlist is the same for all rows and fits on one line, which is why the refusals of a
    // statetable are placed at f:1.
    const bool read = netlist::readCellVerilog(
        "module m(ck, e, q); input ck, e; output q; G g (.CK(ck), .E(e), .Q(q)); endmodule\n",
        library, "", n, diagnostics);
    netlist::WriteOptions options;
    options.flipFlopOne = "flip-flop";
    options.flipFlopMany = "flip-flops";
    EXPECT_EQ(writtenOrFailed(read, n, diagnostics, options), c.result) << c.group;
  }
}

// Guards against a short input that would flatten to an enormous netlist: the reader has to give
// up with a message rather than build it.
TEST(CellNetlist, AHierarchyThatGrowsAsAPowerIsRefused) {
  // Each module instantiates the one before it twice: 2^40 buffers.
  std::string verilog = "module m0 (a, y); input a; output y; BUF b (.A(a), .Z(y)); endmodule\n";
  // m0 holds one buffer and each later module twice as many as the one before, so m3 holds 8 and
  // m40 holds 2^40. The chain is only 41 modules deep, below the nesting limit of 64, so it is the
  // size limit that has to stop it.
  for (int k = 1; k <= 40; ++k) {
    const std::string last = "m" + std::to_string(k - 1);
    // The two instances are chained through t, so both lie on the path from a to y and neither can
    // be dropped as reaching no output.
    verilog += "module m" + std::to_string(k) + " (a, y); input a; output y; wire t; " + last +
               " i1 (a, t); " + last + " i2 (t, y); endmodule\n";
  }
  const std::string result = convert(verilog);
  // Only the start of the message is matched, which leaves the limit itself free to change without
  // touching this test.
  EXPECT_NE(result.find("the hierarchy flattens to more than"), std::string::npos) << result;
}

TEST(CellNetlist, AFunctionThatDoesNotParseIsPlacedInItsLibrary) {
  netlist::CellLibrary library;
  netlist::Diagnostics libraryDiagnostics("bad.lib", "t", nullptr);
  // The unbalanced parenthesis is no error while the library is read. It must surface later, when
  // the netlist instantiates the cell.
  ASSERT_TRUE(
      netlist::readLiberty("library (bad) {\n"
                           "  cell (NOT1) {\n"
                           "    pin (A) { direction : input; }\n"
                           "    pin (Y) { direction : output; function : \"!(A\"; }\n"
                           "  }\n"
                           "}\n",
                           library, libraryDiagnostics))
      << libraryDiagnostics.text();
  netlist::Netlist n;
  netlist::Diagnostics diagnostics("f", "t", nullptr);
  // The first use of NOT1 is what makes the conversion fail.
  EXPECT_FALSE(netlist::readCellVerilog(
      "module m(a, y);\n input a;\n output y;\n NOT1 u (.A(a), .Y(y));\nendmodule\n", library, "",
      n, diagnostics));
  EXPECT_EQ(diagnostics.text().rfind(
                "bad.lib:4: the function of pin 'Y' of cell 'NOT1' is not read: ", 0),
            0u)
      << diagnostics.text();
}

TEST(CellNetlist, TheTopIsChosenByName) {
  // Neither module instantiates the other, so both could be the top and the name has to decide.
  const char* two =
      "module a(x, y); input x; output y; BUF u (.A(x), .Z(y)); endmodule\n"
      "module b(x); input x; endmodule\n";
  // Only module a is converted; b adds nothing to the counts or names. The buffer becomes a
  // one-input AND, node 2.
  EXPECT_EQ(convert(two, "a"),
            "! t from f: 1 input, 1 gate, 1 output\n! names: x=1 y=2\n! cells: u:BUF=2\n"
            "IN 1\n2 AND 1\nOUT 2\n");
  // A name that matches no module concerns the whole file, so the message carries no line number.
  EXPECT_EQ(convert(two, "c"), "t: no module 'c' in 'f'\nfailed\n");
}

// The public Nangate45 example and the sky130 c17 convert, time, and give
// gatecheck nothing to say.
TEST(CellNetlistShared, PublicNetlistsConvert) {
  const std::string nangate = sharedCircuitPath("cells/nangate45_example1.v");
  // An empty path means the shared circuits are absent, which skips the test instead of failing
  // it.
  if (nangate.empty()) GTEST_SKIP() << "../shared/circuits is not beside the checkout";
  const RunResult example = runProgram(
      NETLIST2GATE_EXE, {"--liberty", sharedCircuitPath("cells/nangate45_typ.lib.gz"), nangate});
  EXPECT_EQ(example.status, 0) << example.err;
  // Only the header line is compared, up to the first line break. It names the netlist without its
  // directory.
  EXPECT_EQ(example.out.substr(0, example.out.find('\n')),
            "! netlist2gate from nangate45_example1.v: 5 inputs, 2 gates, 1 output; 3 flip-flops "
            "cut");
  const RunResult c17 = runProgram(
      NETLIST2GATE_EXE,
      {"--liberty", sharedCircuitPath("cells/sky130hd_tt.lib.gz"), examplePath("c17_sky130.v")});
  EXPECT_EQ(c17.status, 0) << c17.err;
  for (const std::string& converted : {example.out, c17.out}) {
    const std::string gate = temporaryFile(converted);
    EXPECT_EQ(runPathspan({gate}).status, 0);
    const RunResult checked = runProgram(GATECHECK_EXE, {gate});
    // The text from the last "gatecheck:" to the end is the summary, and its exact wording rules
    // out both errors and warnings. If the program prints no such line, substr throws and the test
    // fails.
    EXPECT_EQ(checked.out.substr(checked.out.rfind("gatecheck:")),
              "gatecheck: 1 file, no reading errors, no warnings\n");
    std::remove(gate.c_str());
  }
}

// The gate file as BLIF with each cut flip-flop's latch named INSTANCE.IQ,
// as Yosys names the state of a Liberty cell, so that ABC pairs the latches.
std::string blifWithStatesOfInstances(const std::string& gateFile) {
  // Both maps use the node number as text. emplace keeps the first name met for a number, so
  // further names of the same node are ignored.
  std::map<std::string, std::string> ownName;   // number -> first name
  std::map<std::string, std::string> instance;  // number -> instance
  std::vector<std::string> cut;
  std::istringstream lines(gateFile);
  // The facts needed are all in the leading comment block, so reading stops at the first line
  // without an exclamation mark.
  for (std::string line; std::getline(lines, line) && line.rfind("!", 0) == 0;) {
    std::istringstream words(line);
    std::string bang, block, item;
    words >> bang >> block;
    // For "! cut inputs: 5 6 7" this collects 5, 6 and 7. The lines for cut outputs and cut pins
    // fall through to the loop below, which takes nothing from a "cut" block.
    if (block == "cut" && words >> item && item == "inputs:") {
      while (words >> item) cut.push_back(item);
      continue;
    }
    while (words >> item) {
      // The last equals sign separates the number, so a name may contain one itself. A word
      // without any gives npos, and npos + 1 wraps to 0; that happens for header words, whose
      // block matches neither case below.
      const std::size_t equals = item.rfind('=');
      const std::string number = item.substr(equals + 1);
      const std::string text = item.substr(0, equals);
      if (block == "names:") ownName.emplace(number, text);
      // The instance is what precedes the last colon: r1:DFF=5 records r1 for node 5.
      if (block == "cells:") instance.emplace(number, text.substr(0, text.rfind(':')));
    }
  }
  // Maps the signal name expected in the BLIF, the node's first name or else its bare number, to
  // the state's name. With q=5 and r1:DFF=5, "q" becomes "r1.IQ".
  std::map<std::string, std::string> renamed;
  for (const std::string& number : cut) {
    const auto own = ownName.find(number);
    renamed[own == ownName.end() ? number : own->second] = instance[number] + ".IQ";
  }
  std::istringstream blif(gateFileAsBlif(gateFile));
  std::string out;
  std::string buffers;
  for (std::string line; std::getline(blif, line);) {
    std::istringstream words(line);
    std::string word;
    std::string rewritten;
    // The .outputs line must keep its words, because they are the port names that have to agree
    // with the other network. Everywhere else the state's new name replaces the old one.
    const bool outputs = line.rfind(".outputs", 0) == 0;
    while (words >> word) {
      const auto found = renamed.find(word);
      if (found != renamed.end() && outputs) {
        // An output that shows a state directly would lose its driver by the renaming, so a buffer
        // restores it: for q this is ".names r1.IQ q" with the cover "1 1".
        buffers += ".names " + found->second + " " + word + "\n1 1\n";
      } else if (found != renamed.end()) {
        word = found->second;
      }
      rewritten += (rewritten.empty() ? "" : " ") + word;
    }
    // The buffers are part of the model and so have to stand before its .end.
    if (line == ".end") rewritten = buffers + rewritten;
    out += rewritten + "\n";
  }
  return out;
}

std::string yosysPath() {
  for (const char* candidate : {"/usr/bin/yosys", "/usr/local/bin/yosys"}) {
    // The file must be executable, not merely present. When neither candidate is, the empty result
    // tells the callers that Yosys is absent.
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "";
}

// The netlist as BLIF through Yosys, its cells' logic from the Liberty files.
std::string netlistAsBlif(const std::vector<std::string>& libraries, const std::string& verilog) {
  std::string script;
  for (const std::string& library : libraries) {
    // With -c and -f together gzip copies input that is not compressed unchanged, so a library may
    // be given plain or as .gz.
    const RunResult plain = runProgram("/bin/gzip", {"-dcf", library});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // The option lets Yosys read on past cells whose outputs have no function, which real
    // libraries contain.
    script += "read_liberty -ignore_miss_func " + temporaryFile(plain.out, ".lib") + "; ";
  }
  // Creates an empty file just to have a path; Yosys overwrites it, and the caller has to delete
  // it.
  const std::string blif = temporaryFile("", ".blif");
  // The order matters: the top must be known before flattening, and flattening replaces each
  // library cell by its logic and names its state after the instance. proc and techmap then reduce
  // what is left to simple gates and latches that BLIF can express.
  script += "read_verilog " + verilog +
            "; hierarchy -auto-top; flatten; proc; opt_clean; techmap; opt_clean; write_blif " +
            blif;
  const RunResult run = runProgram(yosysPath(), {"-q", "-p", script});
  EXPECT_EQ(run.status, 0) << run.err;
  return blif;
}

std::string missingTools() {
  // Returns the text to show when skipping, or an empty string when both tools are there.
  if (abcPath().empty()) return "ABC absent: install berkeley-abc to prove conversions";
  if (yosysPath().empty()) return "Yosys absent: install yosys to prove conversions";
  return "";
}

// An empty string means proven equivalent. Anything else is ABC's own output, so a failed
// comparison shows it directly.
std::string verdict(const std::string& source, const std::string& gateFile) {
  const std::string blif = temporaryFile(blifWithStatesOfInstances(gateFile), ".blif");
  const RunResult run = runProgram(abcPath(), {"-c", "cec " + source + " " + blif});
  std::remove(blif.c_str());
  // A zero exit status alone is not taken as proof; ABC must also state the equivalence in words.
  if (run.status == 0 && run.out.find("Networks are equivalent") != std::string::npos) return "";
  return run.out + run.err;
}

// netlist2gate's gate file of `verilog` is the netlist's logic, and a gate
// changed in it is not.
void proveCells(const std::string& library, const std::string& verilog) {
  SCOPED_TRACE(verilog);
  const RunResult run = runProgram(NETLIST2GATE_EXE, {"--liberty", library, verilog});
  // ASSERT returns from this function only, so the caller goes on to its next netlist.
  ASSERT_EQ(run.status, 0) << run.err;
  // The reference is built from the netlist and the library by Yosys alone, independently of
  // netlist2gate, and serves both comparisons below.
  const std::string source = netlistAsBlif({library}, verilog);
  EXPECT_EQ(verdict(source, run.out), "");
  // Teeth: the first gate of another type than AND made an AND.
  std::istringstream lines(run.out);
  std::string changed;
  bool done = false;
  for (std::string line; std::getline(lines, line);) {
    // The spaces keep OR from matching inside NOR or XOR. For example "4 NAND 1 2" becomes "4 AND
    // 1 2".
    for (const char* type : {" NAND ", " NOR ", " OR ", " XOR ", " XNOR ", " INV "}) {
      const std::size_t at = line.find(type);
      // Comment lines are left alone, since a change there would not alter the logic, and done
      // limits the change to a single gate.
      if (!done && line[0] != '!' && at != std::string::npos) {
        line.replace(at, std::string(type).size(), " AND ");
        done = true;
      }
    }
    changed += line + "\n";
  }
  // A file with nothing but AND gates offers nothing to change, so this half of the check is then
  // left out.
  if (done) {
    EXPECT_NE(verdict(source, changed), "");
  }
  std::remove(source.c_str());
}

// EPFL circuits synthesized to each library by Yosys and ABC, the Nangate45
// example, and the sky130 gcd of the OpenSTA examples where it was fetched.
TEST(CellNetlistShared, NetlistsAreEquivalentToTheirCells) {
  if (!missingTools().empty()) GTEST_SKIP() << missingTools();
  const std::string nangate = sharedCircuitPath("cells/nangate45_typ.lib.gz");
  const std::string sky130 = sharedCircuitPath("cells/sky130hd_tt.lib.gz");
  // One missing file stands for the whole shared directory, so the sky130 path is not tested
  // separately.
  if (nangate.empty()) GTEST_SKIP() << "../shared/circuits is not beside the checkout";
  proveCells(nangate, sharedCircuitPath("cells/nangate45_example1.v"));
  proveCells(nangate, dataPath("cells/hierarchy_nangate45.v"));
  for (const auto& [library, circuit] :
       {std::pair{nangate, "router"}, std::pair{sky130, "int2float"}, std::pair{sky130, "ctrl"}}) {
    // Yosys is given an unpacked copy of the library for mapping, while proveCells below receives
    // the original path.
    const RunResult plain = runProgram("/bin/gzip", {"-dcf", library});
    const std::string lib = temporaryFile(plain.out, ".lib");
    const std::string mapped = temporaryFile("", ".v");
    // abc maps only combinational logic to the library and no step here maps flip-flops, so a
    // circuit added to this list should have none. Without attributes the written netlist stays
    // plain Verilog instances.
    const RunResult synthesis =
        runProgram(yosysPath(),
                   {"-q", "-p",
                    "read_verilog " + sharedCircuitPath(std::string("epfl-src/") + circuit + ".v") +
                        "; synth -flatten; abc -liberty " + lib +
                        "; opt_clean; write_verilog -noattr " + mapped});
    ASSERT_EQ(synthesis.status, 0) << synthesis.err;
    proveCells(library, mapped);
    std::remove(lib.c_str());
    std::remove(mapped.c_str());
  }
  const std::vector<std::string> gcd =
      mirroredFiles("The-OpenROAD-Project/OpenSTA", "examples", "gcd_sky130hd.v");
  // This skip comes last on purpose of order: the proofs above have already run by the time it can
  // end the test.
  if (gcd.empty()) GTEST_SKIP() << "the OpenSTA examples are not fetched into the mirror";
  proveCells(sky130, gcd[0]);
  std::remove(gcd[0].c_str());
}

}  // namespace
