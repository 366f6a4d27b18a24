// SDC: files run in the safe interpreter against a small design, with the
// constraints, warnings and messages they give.
#include <gtest/gtest.h>

#if PATHSPAN_HAVE_SDC

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/netlist/verilog_parser.h"
#include "tools/sdc/sdc_reader.h"

namespace {

// Feeds short SDC scripts to sdc::readSdc, flattens the constraints, warnings or error it returns
// into text, and compares that with what is expected. smallDesign supplies ports, cells and nets
// for the scripts to name, and number and values format the figures inside summary. Four tables of
// script and expected text are walked by one test apiece. Two more tests read constraint files out
// of local git mirrors, building their design from Verilog through designOf, and skip when the
// mirror gives nothing. Expected texts rely on the list order in smallDesign, so a change there
// shifts results across the tables.
sdc::DesignRecord smallDesign() {
  sdc::DesignRecord design;
  design.top = "top";
  // The tables expect all_inputs to count the inout io with the inputs, giving six of these seven
  // ports, and all_outputs to give y and io. b[0] and b[1] are separate entries, yet get_ports b
  // must return both, which tests lookup of a bus by its base name.
  design.ports = {{"clk", sdc::Direction::Input},   {"a", sdc::Direction::Input},
                  {"b[0]", sdc::Direction::Input},  {"b[1]", sdc::Direction::Input},
                  {"rst_n", sdc::Direction::Input}, {"y", sdc::Direction::Output},
                  {"io", sdc::Direction::Inout}};
  // The roles decide which pins all_registers returns: -clock_pins must find CK and -async_pins
  // RN. Pins come back in this order, so r1/RN is expected before r1/Q.
  const std::vector<sdc::DesignRecord::Pin> flop = {
      {"D", sdc::Direction::Input, sdc::PinRole::Data},
      {"CK", sdc::Direction::Input, sdc::PinRole::Clock},
      {"RN", sdc::Direction::Input, sdc::PinRole::Async},
      {"Q", sdc::Direction::Output, sdc::PinRole::Output}};
  // These pins name no role, and the cells that use them have kind None, so all_registers must
  // leave them out.
  const std::vector<sdc::DesignRecord::Pin> nand = {
      {"A1", sdc::Direction::Input}, {"A2", sdc::Direction::Input}, {"ZN", sdc::Direction::Output}};
  design.instances = {{"r1", "DFFR_X1", sdc::RegisterKind::FlipFlop, flop},
                      {"u1/r2", "DFFR_X1", sdc::RegisterKind::FlipFlop, flop},
                      {"u1/l1",
                       "DLH_X1",
                       sdc::RegisterKind::Latch,
                       {{"D", sdc::Direction::Input, sdc::PinRole::Data},
                        {"G", sdc::Direction::Input, sdc::PinRole::Clock},
                        {"Q", sdc::Direction::Output, sdc::PinRole::Output}}},
                      {"u1/g", "NAND2_X1", sdc::RegisterKind::None, nand},
                      {"g_3", "NAND2_X1", sdc::RegisterKind::None, nand}};
  // One net at the top and one a level down, so that get_nets * must return n1 alone.
  design.nets = {"n1", "u1/n2"};
  return design;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "=V" when all four are V, else the set ones as rmin= rmax= fmin= fmax=.
std::string values(const sdc::RiseFallMinMax& v) {
  // Presence is tested before the values, so a lone -max setting is not taken for a full one. Four
  // slots at 0.25 give "=0.25"; min 1 and max 5 on both edges give
  // "(rmin=1,rmax=5,fmin=1,fmax=5)".
  if (v.present == std::array<bool, 4>{true, true, true, true} && v.values[0] == v.values[1] &&
      v.values[0] == v.values[2] && v.values[0] == v.values[3]) {
    return "=" + number(v.values[0]);
  }
  // The names must follow the slot order of RiseFallMinMax, rise before fall and min before max. A
  // different order here would relabel the figures in the expected texts.
  static const char* kSlots[] = {"rmin", "rmax", "fmin", "fmax"};
  std::string out;
  for (std::size_t s = 0; s < 4; ++s) {
    // The comma is written only once something precedes it, so -fall 0.2 becomes fmin=0.2,fmax=0.2
    // with no leading comma.
    if (v.present[s])
      out += std::string(out.empty() ? "" : ",") + kSlots[s] + "=" + number(v.values[s]);
  }
  // No slot set gives an empty string without brackets, so a caller can append the result
  // directly.
  return out.empty() ? "" : "(" + out + ")";
}

// A compact account of the constraints, one line per item, then the
// warnings (or the error).
std::string summary(const std::string& text, const sdc::Design& design) {
  // The file name passed here is the prefix of the messages, which is why expected texts start
  // their warnings and errors with t.sdc: even when the script came from elsewhere.
  const sdc::ReadResult result = sdc::readSdc(text, "t.sdc", design);
  const sdc::Constraints& c = result.constraints;
  std::string out;
  if (!c.design.empty()) out += "design " + c.design + "\n";
  // Only these three units are printed, so set_units -voltage V leaves no line in the expected
  // text. A unit the script did not set has empty text and is skipped.
  for (const sdc::Units::Unit* unit : {&c.units.time, &c.units.capacitance, &c.units.resistance}) {
    if (!unit->text.empty()) out += "unit " + unit->text + "=" + number(unit->scale) + "\n";
  }
  for (const sdc::Clock& clock : c.clocks) {
    out += "clock " + clock.name + " " + number(clock.period) + " {";
    // Looking at the last character written avoids a separate first-edge flag: after the opening
    // brace no space goes in, so edges 0 and 5 come out as {0 5}.
    for (double edge : clock.waveform) out += (out.back() == '{' ? "" : " ") + number(edge);
    out += "}";
    for (const sdc::Terminal& source : clock.sources)
      out += " " + sdc::terminalName(design, source);
    if (clock.isVirtual()) out += " virtual";
    if (clock.propagated) out += " propagated";
    // The test is on presence, not on the figure, so an uncertainty explicitly set to 0 would
    // still print as setup0. A plain set_clock_uncertainty 0.25 is expected to fill both setup and
    // hold.
    if (clock.setupUncertainty) out += " setup" + number(*clock.setupUncertainty);
    if (clock.holdUncertainty) out += " hold" + number(*clock.holdUncertainty);
    if (!clock.sourceLatency.empty()) out += " source" + values(clock.sourceLatency);
    if (!clock.networkLatency.empty()) out += " latency" + values(clock.networkLatency);
    if (!clock.transition.empty()) out += " slew" + values(clock.transition);
    // This is the line of the create_clock that defined the clock. Later commands that set its
    // latency or uncertainty do not move it: the clock with six such commands after it still ends
    // in @1.
    out += " @" + std::to_string(clock.line) + "\n";
  }
  // Input delays come out before output delays whatever their order in the script. The address of
  // the list tells the inner loop which of the two it is printing.
  for (const auto* delays : {&c.inputDelays, &c.outputDelays}) {
    for (const sdc::PortDelay& d : *delays) {
      out += std::string(delays == &c.inputDelays ? "in " : "out ") +
             std::string(design.port(d.port).name) + " " + (d.clock.empty() ? "-" : d.clock) +
             (d.clockEdge == sdc::Transition::Fall ? "/fall" : "") + values(d.delay) + " @" +
             std::to_string(d.line) + "\n";
    }
  }
  for (const sdc::PortTransition& t : c.inputTransitions) {
    out += "slew " + std::string(design.port(t.port).name) + values(t.transition) + "\n";
  }
  for (const sdc::PortLoad& l : c.loads) {
    // The pin load may have no slot set when a script gives just -wire_load; its part is then
    // blank and the wire part follows the port name.
    out += "load " + std::string(design.port(l.port).name) + values(l.pinLoad);
    if (!l.wireLoad.empty()) out += " wire" + values(l.wireLoad);
    out += "\n";
  }
  for (const sdc::DrivingCell& d : c.drivingCells) {
    out += "drive " + std::string(design.port(d.port).name) + " " + d.libCell;
    if (!d.pin.empty()) out += "/" + d.pin;
    if (!d.fromPin.empty()) out += " from " + d.fromPin;
    // Shown only when the cell covers part of the four slots. After BUF_X1 on a, a second command
    // for INV_X1 with -max leaves BUF_X1 with rmin and fmin and gives INV_X1 rmax and fmax. The
    // zeros printed there come from no option; the slot names are what count.
    if (d.applies.present != std::array<bool, 4>{true, true, true, true}) {
      sdc::RiseFallMinMax shown = d.applies;
      out += " for" + values(shown);
    }
    // Presence decides again: -input_transition_rise 0 must print as rise0, which a test on the
    // value would drop.
    if (d.inputTransitionRise) out += " rise" + number(*d.inputTransitionRise);
    if (d.inputTransitionFall) out += " fall" + number(*d.inputTransitionFall);
    out += "\n";
  }
  for (const sdc::Warning& warning : c.warnings) out += sdc::formatWarning("t.sdc", warning) + "\n";
  // A failed read still prints whatever constraints and warnings the result holds, then the error.
  // A case for a fault thus also pins down what remains beside it.
  if (!result.ok) out += result.error + "\n";
  return out;
}

// Builds a new design for each call, so no case can see a change made by another.
std::string summary(const std::string& text) {
  return summary(text, smallDesign());
}

// A script and the complete summary expected from it. The comparison is on the whole text, so an
// extra warning, a missing one or a change of order fails the case.
struct Case {
  const char* sdc;
  const char* summary;
};

const Case kTcl[] = {
    {"current_design top\n", "design top\n"},
    {"current_design other\n",
     "design other\nt.sdc:1: warning: current_design names 'other', but the design is 'top'\n"},
    // Lines inside literal bodies are the file's; a proc's body counts from
    // its call.
    {"set x 1\nforeach p {a b} {\n\n  set_false_path -from $p\n}\n",
     "t.sdc:4: warning: set_false_path is not supported; ignored\n"
     "t.sdc:4: warning: set_false_path is not supported; ignored\n"},
    {"proc f {} {\n  set_max_fanout 4 [current_design]\n}\n\nf\n",
     "t.sdc:5: warning: set_max_fanout is not supported; ignored\n"},
    // Tcl's errors, and no way out to files, processes or the environment.
    {"set a 1\n\nnosuch\n", "t.sdc:3: invalid command name \"nosuch\"\n"},
    {"set a [expr {1 / 0}]\n", "t.sdc:1: divide by zero\n"},
    {"set a {\n", "t.sdc:1: missing close-brace\n"},
    {"\nexec ls\n",
     "t.sdc:2: exec: not available: an SDC file reaches no files, processes or "
     "environment\n"},
    {"open /etc/passwd\n",
     "t.sdc:1: open: not available: an SDC file reaches no files, processes or "
     "environment\n"},
    {"source /etc/passwd\n",
     "t.sdc:1: source: not available: an SDC file reaches no files, processes or "
     "environment\n"},
    {"socket localhost 80\n",
     "t.sdc:1: socket: not available: an SDC file reaches no files, processes or "
     "environment\n"},
    {"cd /\n",
     "t.sdc:1: cd: not available: an SDC file reaches no files, processes or "
     "environment\n"},
    {"exit 3\n",
     "t.sdc:1: exit: not available: an SDC file reaches no files, processes or "
     "environment\n"},
    {"set h $env(HOME)\n", "t.sdc:1: can't read \"env(HOME)\": no such variable\n"},
    // A command's own fault carries its own line, inside a body too.
    {"set n 0\nforeach c {1 2} {\n  create_clock -period x$c -name c\n}\n",
     "t.sdc:3: create_clock: -period 'x1' is not a number\n"},
    {"after 100000\n",
     "t.sdc:1: after: not available: an SDC file reaches no files, processes or "
     "environment\n"},
};

// A mismatch does not stop the loop, so one run reports each failing case, with its script printed
// beside the two texts.
TEST(SdcReader, TclRunsSafelyAndEveryMessageHasItsLine) {
  for (const Case& c : kTcl) EXPECT_EQ(summary(c.sdc), c.summary) << c.sdc;
}

// Without -waveform a clock rises at 0 and falls at half its period: period 3 gives {0 1.5}.
// Redefining c in place keeps it listed ahead of v, though its line becomes 3. A target that
// matches nothing is no error: the clock is still made, as a virtual one, with a warning. A bad
// option or number, by contrast, ends the read with an error.
const Case kClocks[] = {
    // On a port (named after it unless -name), virtual, with a waveform.
    {"create_clock -period 10 [get_ports clk]\n"
     "create_clock -name v -period 4 -waveform {1 3}\n",
     "clock clk 10 {0 5} clk @1\nclock v 4 {1 3} virtual @2\n"},
    {"create_clock -name c -period 2 {u1/r2/CK r1/CK}\n", "clock c 2 {0 1} u1/r2/CK r1/CK @1\n"},
    // Defined again by name: replaced where it stood. A new clock on the
    // same source replaces the old one, unless -add.
    {"create_clock -name c -period 2 clk\ncreate_clock -name v -period 1\n"
     "create_clock -name c -period 3 clk\n",
     "clock c 3 {0 1.5} clk @3\nclock v 1 {0 0.5} virtual @2\n"},
    {"create_clock -name c -period 2 clk\ncreate_clock -name d -period 3 clk\n",
     "clock d 3 {0 1.5} clk @2\n"
     "t.sdc:2: warning: clock 'd' replaces clock 'c' on the same source (use -add to keep both)\n"},
    {"create_clock -name c -period 2 clk\ncreate_clock -name d -period 3 -add clk\n",
     "clock c 2 {0 1} clk @1\nclock d 3 {0 1.5} clk @2\n"},
    // What write_sdc writes after a clock: a bare clock name, -source and
    // min/max latency, propagation named by the clock or by its port.
    {"create_clock -name clk -period 10.0000 [get_ports {clk}]\n"
     "set_clock_transition 0.1500 [get_clocks {clk}]\n"
     "set_clock_uncertainty 0.2500 clk\n"
     "set_propagated_clock [get_clocks {clk}]\n"
     "set_clock_latency -source -min 4.5000 [get_clocks {clk}]\n"
     "set_clock_latency -source -max 6.0000 [get_clocks {clk}]\n"
     "set_clock_latency 0.07 [all_clocks]\n",
     "clock clk 10 {0 5} clk propagated setup0.25 hold0.25 source(rmin=4.5,rmax=6,fmin=4.5,fmax=6) "
     "latency=0.07 slew=0.15 @1\n"},
    {"create_clock -name c -period 1 clk\nset_propagated_clock clk\n"
     "set_clock_uncertainty -setup 0.1 c\nset_clock_uncertainty -hold 0.02 [get_clocks c]\n"
     "set_clock_latency -rise -max 0.3 c\nset_clock_transition -fall 0.2 c\n",
     "clock c 1 {0 0.5} clk propagated setup0.1 hold0.02 latency(rmax=0.3) "
     "slew(fmin=0.2,fmax=0.2) @1\n"},
    {"create_clock -name c -period 1 clk\nset_clock_uncertainty -from c -to c 0.1\n"
     "set_propagated_clock a\n",
     "clock c 1 {0 0.5} clk @1\n"
     "t.sdc:2: warning: set_clock_uncertainty between clocks (-from, -to) is not supported; "
     "ignored\n"
     "t.sdc:3: warning: set_propagated_clock on a, which is not a clock's source, is not "
     "supported; ignored\n"},
    // A generated clock is known by name, and applied nowhere.
    {"create_generated_clock -name g -source clk -divide_by 2 r1/Q\n"
     "set_clock_uncertainty 0.1 [get_clocks g]\nset_input_delay 1 -clock g a\n",
     "t.sdc:1: warning: create_generated_clock 'g' is not supported; ignored\n"
     "t.sdc:2: warning: set_clock_uncertainty on generated clock 'g', which is not supported; "
     "ignored\n"
     "t.sdc:3: warning: set_input_delay on generated clock 'g', which is not supported; "
     "ignored\n"},
    // Faults of create_clock.
    {"create_clock -name c\n", "t.sdc:1: create_clock: -period is missing\n"},
    {"create_clock -period 1\n", "t.sdc:1: create_clock: a virtual clock needs -name\n"},
    {"create_clock -period x -name c\n", "t.sdc:1: create_clock: -period 'x' is not a number\n"},
    {"create_clock -period -1 -name c\n", "t.sdc:1: create_clock: -period is negative\n"},
    {"create_clock -period 2 -name c -waveform {0 1 2}\n",
     "t.sdc:1: create_clock: -waveform needs an even number of edge times\n"},
    {"create_clock -period 2 -name c -waveform {1 0}\n",
     "t.sdc:1: create_clock: -waveform edge times must not decrease\n"},
    {"\ncreate_clock -period 2 -name c -bogus clk\n",
     "t.sdc:2: create_clock: unknown option -bogus\n"},
    {"create_clock -period 2 -name c nosuch\n",
     "clock c 2 {0 1} virtual @1\n"
     "t.sdc:1: warning: create_clock: no port or pin matches 'nosuch'\n"},
};

// Latency builds up slot by slot: -source -min 4.5 and then -source -max 6 give
// rmin=4.5,rmax=6,fmin=4.5,fmax=6, while -rise -max 0.3 alone gives rmax=0.3. set_propagated_clock
// clk reaches clock c because clk is its source; port a is the source of no clock and earns a
// warning.
TEST(SdcReader, Clocks) {
  for (const Case& c : kClocks) EXPECT_EQ(summary(c.sdc), c.summary) << c.sdc;
}

// Merging on clock v runs 2, then 3 with -add_delay, then 0.5 with -add_delay -min. The second
// step leaves min 2 and max 3, the third lowers min to 0.5, hence rmin=0.5,rmax=3 for both edges.
// Without -add_delay, -clock v removes the delay of clock c but keeps those slots of v that the
// command does not name: -rise 4 after a plain 2 leaves the fall slots at 2.
const Case kPorts[] = {
    // The shape of a written file: -min and -max with -add_delay.
    {"create_clock -name c -period 10 clk\n"
     "set_input_delay 1.0000 -clock [get_clocks {c}] -min -add_delay [get_ports {a}]\n"
     "set_input_delay 5.0000 -clock [get_clocks {c}] -max -add_delay [get_ports {a}]\n"
     "set_output_delay 2 -clock c [get_ports y]\n",
     "clock c 10 {0 5} clk @1\nin a c(rmin=1,rmax=5,fmin=1,fmax=5) @3\nout y c=2 @4\n"},
    // -add_delay keeps another clock's delay and merges one named again
    // (larger max, smaller min); without it the port's other delays go.
    {"create_clock -name c -period 10 clk\ncreate_clock -name v -period 5\n"
     "set_input_delay 1 -clock c a\nset_input_delay 2 -clock v -add_delay a\n"
     "set_input_delay 3 -clock v -add_delay a\nset_input_delay 0.5 -clock v -add_delay -min a\n",
     "clock c 10 {0 5} clk @1\nclock v 5 {0 2.5} virtual @2\nin a c=1 @3\n"
     "in a v(rmin=0.5,rmax=3,fmin=0.5,fmax=3) @6\n"},
    {"create_clock -name c -period 10 clk\ncreate_clock -name v -period 5\n"
     "set_input_delay 1 -clock c a\nset_input_delay 2 -clock v a\n"
     "set_input_delay -rise 4 -clock v a\n",
     "clock c 10 {0 5} clk @1\nclock v 5 {0 2.5} virtual @2\n"
     "in a v(rmin=4,rmax=4,fmin=2,fmax=2) @5\n"},
    // -clock_fall is its own edge; no -clock is a delay without a clock.
    {"create_clock -name c -period 10 clk\n"
     "set_input_delay 1 -clock c -max a\nset_input_delay 2 -clock c -clock_fall -max -add_delay a\n"
     "set_output_delay -0.5 y\n",
     "clock c 10 {0 5} clk @1\nin a c(rmax=1,fmax=1) @2\nin a c/fall(rmax=2,fmax=2) @3\n"
     "out y -=-0.5 @4\n"},
    // The ORFS constraint.sdc shape: variables, expr and all_inputs -no_clocks.
    {"current_design top\nset clk_period 0.46\nset clk_port [get_ports clk]\n"
     "create_clock -name core_clock -period $clk_period $clk_port\n"
     "set non_clock_inputs [all_inputs -no_clocks]\n"
     "set_input_delay [expr $clk_period * 0.2] -clock core_clock $non_clock_inputs\n"
     "set_output_delay [expr $clk_period * 0.2] -clock core_clock [all_outputs]\n",
     "design top\nclock core_clock 0.46 {0 0.23} clk @4\n"
     "in a core_clock=0.092 @6\nin b[0] core_clock=0.092 @6\nin b[1] core_clock=0.092 @6\n"
     "in rst_n core_clock=0.092 @6\nin io core_clock=0.092 @6\n"
     "out y core_clock=0.092 @7\nout io core_clock=0.092 @7\n"},
    // Transitions, loads and driving cells.
    {"set_input_transition 0.1 [all_inputs]\nset_input_transition -max -rise 0.3 a\n"
     "set_load -pin_load 0.01 [get_ports y]\nset_load -wire_load -max 0.02 y\nset_load 4 io\n"
     "set_driving_cell -lib_cell BUF_X1 -pin {Z} -input_transition_rise 0 "
     "-input_transition_fall 0.1 [get_ports {a}]\n"
     "set_driving_cell -lib_cell [get_lib_cells INV_X1] -max a\n",
     "slew clk=0.1\nslew a(rmin=0.1,rmax=0.3,fmin=0.1,fmax=0.1)\nslew b[0]=0.1\nslew b[1]=0.1\n"
     "slew rst_n=0.1\nslew io=0.1\n"
     "load y=0.01 wire(rmax=0.02,fmax=0.02)\nload io=4\n"
     "drive a BUF_X1/Z for(rmin=0,fmin=0) rise0 fall0.1\ndrive a INV_X1 for(rmax=0,fmax=0)\n"},
    // A delay on a pin, a load on a net, a clock that does not exist.
    {"set_input_delay 1 r1/D\nset_load 1 [get_nets n1]\nset_input_delay 1 -clock nosuch a\n",
     "in a -=1 @3\n"
     "t.sdc:1: warning: set_input_delay on r1/D, which is not a port, is not supported; ignored\n"
     "t.sdc:2: warning: set_load on n1, which is not a port, is not supported; ignored\n"
     "t.sdc:3: warning: set_input_delay: no clock matches 'nosuch'\n"},
    {"set_input_delay -clock_fall 1 a\n", "t.sdc:1: set_input_delay: -clock_fall needs -clock\n"},
    {"set_input_delay 1\n", "t.sdc:1: set_input_delay: takes a value and objects\n"},
    {"set_load -max y\n", "t.sdc:1: set_load: takes a value and objects\n"},
    {"set_input_delay 1 -clock\n", "t.sdc:1: set_input_delay: -clock needs a value\n"},
    {"set_input_transition -c 1 a\n", "t.sdc:1: set_input_transition: ambiguous option -c\n"},
    {"set_units -time ps -capacitance fF -resistance 1.000000e+04kOhm -voltage V\n"
     "set_units -current bogus\n",
     "unit ps=1e-12\nunit fF=1e-15\nunit 1.000000e+04kOhm=1e+07\n"
     "t.sdc:2: warning: set_units -current 'bogus' is not a unit of A; ignored\n"},
};

// In the case built on clk_period, -no_clocks drops clk because a clock is defined on it, and io
// is listed under both in and out. An abbreviated option must be unique, so -c is refused. A unit
// may carry a factor: 1.000000e+04kOhm is 10000 times 1000, or 1e+07.
TEST(SdcReader, PortConstraints) {
  for (const Case& c : kPorts) EXPECT_EQ(summary(c.sdc), c.summary) << c.sdc;
}

// Query results through puts, which a file's output becomes: a warning.
const Case kQueries[] = {
    {"puts [get_object_name [get_ports *]]\n",
     "t.sdc:1: warning: clk a {b[0]} {b[1]} rst_n y io\n"},
    // A bus by its base name; brackets quoted or in braces.
    {"puts [get_object_name [get_ports b]]\nputs [get_object_name [get_ports {b[1]}]]\n"
     "puts [get_object_name [get_ports b\\[0\\]]]\n",
     "t.sdc:1: warning: {b[0]} {b[1]}\nt.sdc:2: warning: b[1]\nt.sdc:3: warning: b[0]\n"},
    {"puts [get_object_name [get_ports -regexp {b.[01].|x.*}]]\n"
     "puts [get_object_name [get_ports -nocase CLK]]\n",
     "t.sdc:1: warning: {b[0]} {b[1]}\nt.sdc:2: warning: clk\n"},
    {"puts [get_object_name [get_ports -filter {direction == input && name =~ b*}]]\n"
     "puts [get_object_name [get_ports -filter \"direction == out || direction == inout\"]]\n",
     "t.sdc:1: warning: {b[0]} {b[1]}\nt.sdc:2: warning: y io\n"},
    // Cells level by level, or at every level under -hierarchical.
    {"puts [get_object_name [get_cells *]]\nputs [get_object_name [get_cells u1/*]]\n"
     "puts [get_object_name [get_cells -hier r*]]\nputs [get_object_name [get_cells -hierarchical "
     "g*]]\n",
     "t.sdc:1: warning: r1 g_3\nt.sdc:2: warning: u1/r2 u1/l1 u1/g\nt.sdc:3: warning: r1 u1/r2\n"
     "t.sdc:4: warning: u1/g g_3\n"},
    {"puts [get_object_name [get_pins r1/*]]\nputs [get_object_name [get_pins -hier */CK]]\n"
     "puts [get_object_name [get_pins u1/r2/Q]]\n"
     "puts [get_object_name [get_cells -of_objects [get_pins {r1/D u1/g/ZN}]]]\n"
     "puts [get_object_name [get_pins -of_objects [get_cells g_3]]]\n",
     "t.sdc:1: warning: r1/D r1/CK r1/RN r1/Q\nt.sdc:2: warning: r1/CK u1/r2/CK\n"
     "t.sdc:3: warning: u1/r2/Q\nt.sdc:4: warning: r1 u1/g\nt.sdc:5: warning: g_3/A1 g_3/A2 "
     "g_3/ZN\n"},
    {"puts [get_object_name [all_registers]]\n"
     "puts [get_object_name [all_registers -edge_triggered -clock_pins]]\n"
     "puts [get_object_name [all_registers -level_sensitive -data_pins]]\n"
     "puts [get_object_name [all_registers -async_pins -output_pins]]\n",
     "t.sdc:1: warning: r1 u1/r2 u1/l1\nt.sdc:2: warning: r1/CK u1/r2/CK\n"
     "t.sdc:3: warning: u1/l1/D\nt.sdc:4: warning: r1/RN r1/Q u1/r2/RN u1/r2/Q u1/l1/Q\n"},
    {"puts [get_object_name [get_nets *]]\nputs [get_property [get_cells g_3] ref_name]\n"
     "puts [get_property [get_ports y] direction]\nputs [get_name [get_pins r1/Q]]\n",
     "t.sdc:1: warning: n1\nt.sdc:2: warning: NAND2_X1\nt.sdc:3: warning: output\n"
     "t.sdc:4: warning: Q\n"},
    // Lists of handles compare and search as strings, as flows use them.
    {"set ins [lsearch -inline -all -not -exact [all_inputs] [get_ports clk]]\n"
     "puts [llength $ins]\n"
     "foreach p [all_inputs] { if {$p == [get_ports a]} { puts found } }\n"
     "puts [get_object_name [get_ports \"a clk a\"]]\n",
     "t.sdc:2: warning: 5\nt.sdc:3: warning: found\nt.sdc:4: warning: a clk\n"},
    {"create_clock -name c1 -period 1 clk\ncreate_clock -name c2 -period 2\n"
     "puts [get_object_name [get_clocks]]\nputs [get_object_name [all_clocks]]\n"
     "puts [get_object_name [get_clocks c*1]]\nputs [llength [all_inputs -no_clocks]]\n",
     "clock c1 1 {0 0.5} clk @1\nclock c2 2 {0 1} virtual @2\n"
     "t.sdc:3: warning: c1 c2\nt.sdc:4: warning: c1 c2\nt.sdc:5: warning: c1\n"
     "t.sdc:6: warning: 5\n"},
    // Nothing found is a warning, unless -quiet.
    {"set p [get_ports nosuch]\nset q [get_cells -quiet nosuch]\nset r [get_pins clk]\n",
     "t.sdc:1: warning: get_ports: no port matches 'nosuch'\n"
     "t.sdc:3: warning: get_pins: no pin matches 'clk'\n"},
    {"get_ports -hierarchical a\n",
     "t.sdc:1: get_ports: -hierarchical belongs to cells, pins and nets\n"},
    {"get_ports -filter {direction = in} a\n",
     "t.sdc:1: get_ports: -filter 'direction = in' is not PROPERTY == VALUE (or !=, =~, !~) joined "
     "by && and ||\n"},
    {"get_ports -filter {colour == red} a\n",
     "t.sdc:1: get_ports: -filter: a port has no property 'colour'\n"},
    {"set_input_delay 1 [get_cells r1]\n",
     "t.sdc:1: warning: set_input_delay: cell 'r1' is not a port or pin; ignored\n"},
};

// Tcl puts braces round an element with brackets when it formats a list, so two bus bits print as
// {b[0]} {b[1]} but a single name as b[1]. A star stops at a slash unless -hierarchical is given,
// and r* then also finds u1/r2. Patterns are answered in the order given and duplicates dropped:
// "a clk a" yields a clk. A query that finds nothing only warns, whereas a malformed -filter ends
// the read.
TEST(SdcReader, Queries) {
  for (const Case& c : kQueries) EXPECT_EQ(summary(c.sdc), c.summary) << c.sdc;
}

// Public files written by OpenROAD's write_sdc, from repositories brought
// beside the checkout.
std::string mirrored(const std::string& repository, const std::string& path) {
  // An empty result covers a mirror that is absent, a git command that fails and a file that is
  // empty. Callers can't tell these apart and treat them alike, by skipping.
  const std::string gitDir = mirrorPath() + "/" + repository + "/repo";
  if (access(gitDir.c_str(), F_OK) != 0) return "";
  // git show HEAD:path prints the committed file straight from the object store, so the mirror
  // needs no checked-out tree. The path counts from the root of the repository.
  const RunResult shown =
      runProgram("/usr/bin/git", {"--git-dir=" + gitDir, "show", "HEAD:" + path});
  return shown.status == 0 ? shown.out : "";
}

// The module `top` of a gate-level netlist as the reader sees it: ports bit
// by bit, instances with the pins they connect, nets; a cell whose name
// says DFF is a flip-flop clocked at CK or CLK.
sdc::DesignRecord designOf(const std::string& verilog, const std::string& top) {
  sdc::DesignRecord design;
  std::vector<netlist::verilog::ModuleGraph> modules;
  netlist::Diagnostics diagnostics("netlist.v", "t", nullptr);
  if (!netlist::verilog::parseCellModules(verilog, modules, diagnostics)) {
    // The failure is recorded without leaving the test, since gtest's ASSERT macros work only in
    // functions that return void. The caller gets an empty design and goes on.
    ADD_FAILURE() << diagnostics.text();
    return design;
  }
  for (const netlist::verilog::ModuleGraph& graph : modules) {
    if (graph.name != top) continue;
    // Set only once the module is found, which is what the check at the end of the function relies
    // on.
    design.top = top;
    // A net that is not among the module's outputs counts as an input, so an inout port would be
    // recorded as Input here.
    auto directionOf = [&](std::uint32_t net) {
      for (const auto& [output, line] : graph.outputs) {
        if (output == net) return sdc::Direction::Output;
      }
      return sdc::Direction::Input;
    };
    for (const netlist::verilog::Port& port : graph.ports) {
      // A bus port holds one net per bit and gives one entry per net, so a 4-bit port adds four
      // names to the design.
      for (std::uint32_t net : port.nets) {
        design.ports.push_back({std::string(graph.netName(net)), directionOf(net)});
      }
    }
    for (const netlist::verilog::Instance& instance : graph.instances) {
      sdc::DesignRecord::Instance record;
      record.cell = graph.textAt(instance.cellOffset, instance.cellLength);
      record.name = graph.textAt(instance.nameOffset, instance.nameLength);
      // Both searches match anywhere in the cell name: DFFR_X1 passes the first, and a name such
      // as sky130_fd_sc_hd__dfxtp_1 the second. Other cells, latches included, keep the default
      // kind.
      const bool flop = record.cell.find("DFF") != std::string::npos ||
                        record.cell.find("__df") != std::string::npos;
      if (flop) record.kind = sdc::RegisterKind::FlipFlop;
      // The connections of the module's instances share one array, and an instance owns a
      // contiguous run of it: begin 10 with count 3 means entries 10, 11 and 12.
      for (std::uint32_t c = 0; c < instance.connectionCount; ++c) {
        const netlist::verilog::Connection& connection =
            graph.connections[instance.connectionBegin + c];
        sdc::DesignRecord::Pin pin;
        pin.name = graph.textAt(connection.pinOffset, connection.pinLength);
        // Of the roles only Clock is assigned, and the pin's direction is left at its default.
        // Queries for data, async or output pins, or by pin direction, therefore tell nothing
        // about a design built here.
        if (flop && (pin.name == "CK" || pin.name == "CLK")) pin.role = sdc::PinRole::Clock;
        record.pins.push_back(pin);
      }
      design.instances.push_back(std::move(record));
    }
    // The index in graph.nets is the number by which netName knows a net. Nets without a name are
    // left out, as a script could not refer to them.
    for (std::size_t n = 0; n < graph.nets.size(); ++n) {
      const std::string_view name = graph.netName(static_cast<std::uint32_t>(n));
      if (!name.empty()) design.nets.emplace_back(name);
    }
  }
  // Catches a renamed or missing module, which would otherwise give an empty design and a flood of
  // warnings about unmatched names.
  EXPECT_EQ(design.top, top) << "no module " << top;
  return design;
}

// A caravel project's signoff constraints, read for its gate-level netlist:
// every port it names is found, and what is not applied is said.
TEST(SdcReader, MirroredFlowConstraintsRead) {
  // The mirror's folder joins owner and repository with a plus sign, since a slash would make two
  // levels.
  const std::string repository = "pcquang4828+caravel_user_project_1";
  const std::string sdcText = mirrored(repository, "sdc/user_proj_timer.sdc");
  const std::string verilog = mirrored(repository, "verilog/gl/user_proj_timer.nl.v");
  // Both files are needed, the constraints and the netlist they name, so the lack of either skips
  // the test rather than failing it.
  if (sdcText.empty() || verilog.empty()) {
    GTEST_SKIP() << "pcquang4828/caravel_user_project_1 absent from " << mirrorPath();
  }
  const sdc::DesignRecord design = designOf(verilog, "user_proj_timer");
  // The expected summary is stored as a data file because of its length. If that file can't be
  // read, readFile returns an empty string and the comparison fails unless the summary is empty
  // too.
  EXPECT_EQ(summary(sdcText, design), readFile(dataPath("sdc/user_proj_timer.summary")));
}

// Every write_sdc result in OpenSTA's own tests, read for its design: no
// Tcl error, and every object it names found.
TEST(SdcReader, MirroredWriteSdcFormsAllRead) {
  const std::string repository = "The-OpenROAD-Project+OpenSTA";
  const std::string gitDir = mirrorPath() + "/" + repository + "/repo";
  const std::string first = mirrored(repository, "sdc/test/sdc_test1.v");
  const std::string second = mirrored(repository, "sdc/test/sdc_test2.v");
  if (first.empty() || second.empty()) {
    GTEST_SKIP() << "The-OpenROAD-Project/OpenSTA absent from " << mirrorPath();
  }
  // The order matters: the loop below picks entry 0 for sdc_test1 and entry 1 for any other name.
  const sdc::DesignRecord designs[] = {designOf(first, "sdc_test1"), designOf(second, "sdc_test2")};
  // The slash at the end makes ls-tree list the entries inside the directory rather than the
  // directory itself. Paths are printed in full from the root, ready to be put after HEAD:.
  const RunResult listing = runProgram(
      "/usr/bin/git", {"--git-dir=" + gitDir, "ls-tree", "--name-only", "HEAD", "sdc/test/"});
  std::vector<std::string> paths;
  std::vector<std::string> args = {"--git-dir=" + gitDir, "show"};
  std::size_t start = 0;
  // Each path ends in a newline, so the loop needs no step for a last piece without one.
  for (std::size_t end; (end = listing.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string path = listing.out.substr(start, end - start);
    // The length is checked first because size() - 6 is unsigned and would wrap for a shorter
    // path. ".sdcok" has six characters.
    if (path.size() < 6 || path.substr(path.size() - 6) != ".sdcok") continue;
    // paths and args grow together. git show prints objects in the order of its arguments, so the
    // n-th text cut from the output belongs to the n-th path.
    paths.push_back(path);
    args.push_back("HEAD:" + path);
  }
  // With no path, git show would fall back to the HEAD commit, and the loop over files would check
  // nothing.
  ASSERT_FALSE(paths.empty());
  // One git run for every file, each of which opens with write_sdc's banner.
  const RunResult shown = runProgram("/usr/bin/git", args);
  const std::string banner = std::string(79, '#') + "\n# Created by write_sdc";
  std::vector<std::string> texts;
  for (std::size_t at = shown.out.find(banner); at != std::string::npos;) {
    // The search starts past the current banner, or it would find the same one again.
    const std::size_t next = shown.out.find(banner, at + banner.size());
    // A count of npos takes the rest of the output, which serves the last file; setting at to npos
    // then ends the loop.
    texts.push_back(shown.out.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  // A file without the banner would be joined to the one before it and shift later texts against
  // their paths, so the counts must agree before any pairing.
  ASSERT_EQ(texts.size(), paths.size());
  for (std::size_t f = 0; f < paths.size(); ++f) {
    // The checks below run once per file from the same place in the code, and the trace tells
    // which file a failure belongs to.
    SCOPED_TRACE(paths[f]);
    const std::string& text = texts[f];
    const std::size_t named = text.find("current_design ");
    ASSERT_NE(named, std::string::npos);
    // 15 is the length of "current_design " with its space. If that starts at 100 and the newline
    // is at 124, the name starts at 115 and has 124 - 100 - 15 = 9 characters, as sdc_test1 does.
    const std::string top = text.substr(named + 15, text.find('\n', named) - named - 15);
    const sdc::ReadResult result =
        sdc::readSdc(text, paths[f], designs[top == "sdc_test1" ? 0 : 1]);
    EXPECT_TRUE(result.ok) << result.error;
    for (const sdc::Warning& warning : result.constraints.warnings) {
      // The reader's warnings for a name it can't find read like "no port matches 'x'", so that
      // word marks them out. Warnings about unsupported commands are expected in these files and
      // pass.
      EXPECT_EQ(warning.message.find("matches"), std::string::npos)
          << sdc::formatWarning(paths[f], warning);
    }
  }
}

}  // namespace

#endif
