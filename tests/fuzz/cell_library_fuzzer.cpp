// Fuzz target for a Liberty library and a cell netlist read together:
// the bytes are LIBRARY NUL NETLIST, and after a second NUL the name of the
// top module (else the top is found). When both read, the netlist goes
// through the gate-file writer, whose file must have every line under 200
// characters and be read by pathspan's own reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/fuzz/written_gate_file.h"
#include "tools/netlist/cell_netlist.h"
#include "tools/netlist/gate_file_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t first = bytes.find('\0');
  if (first == std::string_view::npos) return 0;
  const std::string_view liberty = bytes.substr(0, first);
  std::string_view verilog = bytes.substr(first + 1);
  std::string_view top;
  if (const std::size_t second = verilog.find('\0'); second != std::string_view::npos) {
    top = verilog.substr(second + 1);
    verilog = verilog.substr(0, second);
  }
  netlist::CellLibrary library;
  netlist::Diagnostics libraryDiagnostics("lib", "fuzz", sink);
  if (!netlist::readLiberty(liberty, library, libraryDiagnostics)) return 0;
  netlist::Netlist circuit;
  netlist::Diagnostics diagnostics("fuzz", "fuzz", sink);
  std::string gateFile;
  if (!netlist::readCellVerilog(std::string(verilog), library, top, circuit, diagnostics) ||
      !netlist::writeGateFile(circuit, netlist::WriteOptions{}, gateFile, diagnostics)) {
    return 0;
  }
  checkWrittenGateFile(gateFile, sink);
  return 0;
}
