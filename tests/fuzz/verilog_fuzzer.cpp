// Fuzz target: arbitrary bytes as structural Verilog through the reader and,
// when they read, the gate-file writer. Messages are kept in memory; a crash,
// a leak, undefined behaviour or a deep recursion is the finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/netlist/gate_file_writer.h"
#include "tools/netlist/verilog_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  netlist::Netlist circuit;
  netlist::Diagnostics diagnostics("fuzz.v", "netlist2gate", nullptr);
  std::string out;
  if (netlist::readVerilog(text, circuit, diagnostics)) {
    (void)netlist::writeGateFile(circuit, {}, out, diagnostics);
  }
  return 0;
}
