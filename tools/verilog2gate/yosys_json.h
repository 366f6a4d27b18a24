// The netlist of a design as Yosys writes it in JSON (`write_json`) after
// reading, flattening and mapping to single-bit gates, turned back into the
// source's own gates: a gate Yosys split while reading is one gate again (a
// `nand` is one NAND, a three-input `and` one AND), nets keep the source's
// names, constants are folded into the gates they feed, and flip-flops
// (Yosys's own, and instances of modules named as flip-flops) are kept for
// the gate-file writer to cut. No gate of the source is removed or merged.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"

namespace verilog2gate {

/// A module whose instances are flip-flops: `data` is the input port whose
/// value is stored, `output` the port that shows it. Empty ports are found
/// from the module's ports: its only output, and the input named D (in any
/// case) or its only input that is no clock, set, reset or enable.
struct FlopModule {
  std::string module;
  std::string data;
  std::string output;
};

struct JsonOptions {
  std::vector<FlopModule> flops;
  /// The file whose lines positions count (Yosys's `src` attributes name
  /// it); cells from other files get no position.
  std::string sourceFile;
};

using Json = nlohmann::json;

/// Yosys's JSON netlist, parsed, with the order of each module's ports as
/// the file gives it (objects of the parsed document are sorted by key; an
/// order-keeping parse would take time quadratic in the cells).
struct YosysNetlist {
  Json document;
  std::map<std::string, std::vector<std::string>> portOrder;  ///< module -> port names
};

/// Parses `text`; false when it is not JSON.
[[nodiscard]] bool parseYosysJson(std::string_view text, YosysNetlist& netlist);

/// The file that holds the top module (as its `src` names it), or "".
[[nodiscard]] std::string topModuleFile(const YosysNetlist& netlist);

/// Adds the top module of `document` to `netlist` and sets `top` to its
/// name; false after one message.
[[nodiscard]] bool readYosysJson(const YosysNetlist& yosys, const JsonOptions& options,
                                 netlist::Netlist& netlist, std::string& top,
                                 netlist::Diagnostics& diagnostics);

}  // namespace verilog2gate
