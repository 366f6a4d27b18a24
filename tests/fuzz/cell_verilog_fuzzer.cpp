// Fuzz target for standard-cell Verilog: arbitrary bytes read as a netlist
// of the cells of a small built-in library and, when they read, through the
// gate-file writer. A gate file written must have every line under 200
// characters and be read by pathspan's own reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fuzz/written_gate_file.h"
#include "tools/netlist/cell_netlist.h"
#include "tools/netlist/gate_file_writer.h"

namespace {

// Reads the fuzzer's bytes as Verilog against this fixed library, turns the resulting netlist into
// gate-file text and hands that to checkWrittenGateFile. The cells differ in kind on purpose:
// plain logic, two outputs, a flip-flop, a clock gate with a state table, a constant and a cell
// without pins. Instances in the input are therefore matched against each of these forms.
constexpr const char* kLibrary =
    "library (f) {"
    " cell (NAND2) { pin (A) { direction : input; } pin (B) { direction : input; }"
    "  pin (Y) { direction : output; function : \"!(A & B)\"; } }"
    " cell (MUX2) { pin (A) { direction : input; } pin (B) { direction : input; }"
    "  pin (S) { direction : input; } pin (Z) { direction : output; function : \"(S&B)|(!S&A)\"; } "
    "}"
    " cell (FA) { pin (A) { direction : input; } pin (B) { direction : input; }"
    "  pin (CI) { direction : input; } pin (S) { direction : output; function : \"A^B^CI\"; }"
    "  pin (CO) { direction : output; function : \"(A&B)|(CI&(A|B))\"; } }"
    " cell (DFF) { ff (IQ, IQN) { next_state : \"D\"; clocked_on : \"CK\"; }"
    "  pin (D) { direction : input; } pin (CK) { direction : input; clock : true; }"
    "  pin (Q) { direction : output; function : \"IQ\"; }"
    "  pin (QN) { direction : output; function : \"IQN\"; } }"
    " cell (ICG) { statetable (\"CK E\", \"IQ\") { table : \"L L : - : L, L H : - : H, H - : - : "
    "N\"; }"
    "  pin (CK) { direction : input; clock : true; } pin (E) { direction : input; }"
    "  pin (GCK) { direction : output; state_function : \"CK & IQ\"; } }"
    " cell (TIE) { pin (H) { direction : output; function : \"1\"; } }"
    " cell (FILL) { }"
    "}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  // Parsed on the first call only and then shared, read-only, by all later inputs. A library that
  // fails to read is a fault of this target and not of the input, so it aborts.
  static const netlist::CellLibrary library = [] {
    netlist::CellLibrary cells;
    netlist::Diagnostics diagnostics("lib", "fuzz", sink);
    if (!netlist::readLiberty(kLibrary, cells, diagnostics)) std::abort();
    return cells;
  }();
  // Made anew for each input, so a crash can be reproduced from its own bytes alone.
  netlist::Netlist circuit;
  netlist::Diagnostics diagnostics("fuzz", "fuzz", sink);
  std::string gateFile;
  // The writer runs only if the reader succeeded. Input that either of them refuses is an ordinary
  // outcome, not a finding.
  if (!netlist::readCellVerilog(std::string(reinterpret_cast<const char*>(data), size), library, "",
                                circuit, diagnostics) ||
      !netlist::writeGateFile(circuit, netlist::WriteOptions{}, gateFile, diagnostics)) {
    return 0;
  }
  checkWrittenGateFile(gateFile, sink);
  return 0;
}
