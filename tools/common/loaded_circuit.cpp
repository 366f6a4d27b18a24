// Reading and timing a circuit owned by LoadedCircuit.
#include "tools/common/loaded_circuit.h"

#include "analysis/delay_analysis.h"
#include "reader/gate_file_reader.h"

namespace tools {

bool LoadedCircuit::read(std::FILE* file, std::FILE* messages) {
  return loadGateFile(file, inputList_, index_, messages);
}

bool LoadedCircuit::propagate(std::FILE* messages) {
  return propagateDelays(takeInputList(), messages);
}

}  // namespace tools
