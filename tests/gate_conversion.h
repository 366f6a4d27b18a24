// The netlist readers' tests compare one text per conversion: the messages,
// then the gate file the writer made of what was read, or "failed".
#pragma once

#include <string>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/gate_file_writer.h"
#include "tools/netlist/netlist.h"

/// Messages, then the gate file of `n` as tool "t" writes it from file "f",
/// or "failed" when `read` is false or the writer refuses; `options` gives
/// the words for flip-flops.
inline std::string writtenOrFailed(bool read, const netlist::Netlist& n,
                                   netlist::Diagnostics& diagnostics,
                                   netlist::WriteOptions options = {}) {
  options.tool = "t";
  options.source = "f";
  std::string out;
  if (read && netlist::writeGateFile(n, options, out, diagnostics)) return diagnostics.text() + out;
  return diagnostics.text() + "failed\n";
}
