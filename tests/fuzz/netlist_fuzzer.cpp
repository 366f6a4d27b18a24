// Fuzz target for one netlist front end (NETLIST_FORMAT, a --format word):
// arbitrary bytes through the reader (covers and LUTs kept whole or not)
// and, when they read, through the
// gate-file writer. A gate file written must have every line under 200
// characters and be read by pathspan's own reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fuzz/written_gate_file.h"
#include "tools/netlist/formats.h"
#include "tools/netlist/gate_file_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const netlist::Format* format = netlist::formatNamed(NETLIST_FORMAT);
  static std::FILE* sink = std::fopen("/dev/null", "w");
  std::string text(reinterpret_cast<const char*>(data), size);
  netlist::Netlist circuit;
  netlist::Diagnostics diagnostics("fuzz", "fuzz", sink);
  // Odd sizes keep covers and LUTs whole, so both ways are explored.
  netlist::ReadOptions options;
  options.keepCells = size % 2 == 1;
  std::string gateFile;
  if (!netlist::readNetlist(*format, text, options, circuit, diagnostics) ||
      !netlist::writeGateFile(circuit, netlist::WriteOptions{}, gateFile, diagnostics)) {
    return 0;
  }
  checkWrittenGateFile(gateFile, sink);
  return 0;
}
