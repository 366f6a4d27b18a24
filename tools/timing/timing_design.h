// A standard-cell netlist flattened for timing: the top module's ports and
// every leaf cell instance (names inside INSTANCE/), each instance pin on
// one net. Nets joined by assigns are one net. Module instances are
// expanded with an explicit stack; instances of cells no library has and
// with no connections (tap and fill cells) are skipped and counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/timing/liberty_timing.h"

namespace timing {

constexpr std::uint32_t kNoNet = 0xffffffffU;

struct DesignPort {
  std::string name;
  bool input = false;
  bool output = false;
  std::uint32_t net = kNoNet;
};

struct DesignInstance {
  std::uint32_t cell = 0;       ///< index in TimingLibrary::cells
  std::uint32_t firstPin = 0;   ///< its pins, in the cell's order, from here in Design::pinNet
  std::uint32_t nameBegin = 0;  ///< in Design::names
  std::uint32_t nameLength = 0;
};

struct Design {
  std::string top;
  std::vector<DesignPort> ports;
  std::vector<DesignInstance> instances;
  std::vector<std::uint32_t> pinNet;  ///< per instance pin: its net, or kNoNet
  std::string names;
  std::uint32_t nets = 0;
  std::size_t skippedInstances = 0;

  [[nodiscard]] std::string_view instanceName(std::uint32_t instance) const {
    return std::string_view(names).substr(instances[instance].nameBegin,
                                          instances[instance].nameLength);
  }
};

/// Reads the Verilog `text` (from `file`) and flattens its top module
/// (`top`, or the module no other instantiates). False after an error, with
/// "FILE:LINE: message" in `messages`.
[[nodiscard]] bool readDesign(std::string text, const std::string& file,
                              const TimingLibrary& library, std::string_view top, Design& design,
                              std::string& messages);

}  // namespace timing
