// What the netlist fuzz targets require of a gate file the writer wrote:
// every line under 200 characters, and read by pathspan's own reader. A
// fault aborts, for the fuzzer to keep the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/common/loaded_circuit.h"

inline void checkWrittenGateFile(std::string& gateFile, std::FILE* messages) {
  std::size_t start = 0;
  for (std::size_t end; (end = gateFile.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end - start + 1 >= 200) std::abort();
  }
  std::FILE* file = fmemopen(gateFile.data(), gateFile.size(), "r");
  if (file == nullptr) return;
  tools::LoadedCircuit loaded;
  if (!loaded.read(file, messages)) std::abort();
  std::fclose(file);
}
