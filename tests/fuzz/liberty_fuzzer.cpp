// Fuzz target for the Liberty reader: arbitrary bytes through the group
// parser and, when they read, every pin function through the function parser
// and its truth table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/netlist/liberty_function.h"
#include "tools/netlist/liberty_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  netlist::CellLibrary library;
  netlist::Diagnostics diagnostics("fuzz", "fuzz", sink);
  if (!netlist::readLiberty(text, library, diagnostics)) return 0;
  for (const netlist::LibertyCell& cell : library.cells) {
    for (const netlist::LibertyPin& pin : cell.pins) {
      std::string error;
      const auto function = netlist::parseLibertyFunction(pin.function, error);
      if (!function || function->names.size() > netlist::kMaxTruthTableInputs) continue;
      std::vector<std::int32_t> binding;
      for (std::size_t k = 0; k < function->names.size(); ++k) {
        binding.push_back(static_cast<std::int32_t>(k));
      }
      const netlist::TruthTable table =
          netlist::truthTable(*function, binding, function->names.size());
      (void)netlist::gateTypeOf(table);
      (void)netlist::writeLibertyFunction(*function, function->names);
    }
  }
  return 0;
}
