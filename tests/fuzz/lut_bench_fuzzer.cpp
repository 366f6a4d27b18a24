// Fuzz target: arbitrary bytes as .bench, seeded with ABC's LUT form, through
// the reader and, when they read, the gate-file writer. A crash, a leak or
// undefined behaviour is the finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/netlist/bench_reader.h"
#include "tools/netlist/gate_file_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  netlist::Netlist circuit;
  netlist::Diagnostics diagnostics("fuzz.bench", "netlist2gate", nullptr);
  std::string out;
  if (netlist::readBench(text, circuit, diagnostics)) {
    (void)netlist::writeGateFile(circuit, {}, out, diagnostics);
  }
  return 0;
}
