// The structural Verilog parser: one flat module read into a small graph of
// nets and operator nodes, which the folding then turns into the netlist's
// gates. Inputs are defined in the netlist as they are declared, so that a
// name declared twice is reported where it happens.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"

namespace netlist::verilog {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

enum class Op : std::uint8_t { And, Or, Nand, Nor, Xor, Xnor, Inv, Buf, Alias };

struct Operand {
  enum Kind : std::uint8_t { Zero, One, Net, Node } kind = Zero;
  std::uint32_t index = 0;
};

struct Node {
  Op op = Op::Alias;
  std::uint32_t operandBegin = 0;
  std::uint32_t operandCount = 0;
  std::uint32_t owner = kNone;  ///< the named net it drives, or none
  std::int64_t line = 0;
};

struct Net {
  std::string name;
  std::uint32_t driver = kNone;  ///< node index
  std::int64_t drivenOn = 0;
  std::int64_t inputOn = 0;
};

/// What the parser read: nets by name, the nodes that drive them and the
/// outputs in declaration order.
struct ModuleGraph {
  std::vector<Net> nets;
  std::unordered_map<std::string, std::uint32_t> netIndex;
  std::vector<Node> nodes;
  std::vector<Operand> operands;
  std::vector<std::pair<std::uint32_t, std::int64_t>> outputs;  ///< net, line
  std::vector<std::uint32_t> driven;  ///< nets in the order of their drivers
};

/// Reads the one module of `text` into `graph`, its inputs into `netlist`;
/// false after the first error, reported as LINE: message.
[[nodiscard]] bool parseModule(std::string_view text, ModuleGraph& graph, Netlist& netlist,
                               Diagnostics& diagnostics);

}  // namespace netlist::verilog
