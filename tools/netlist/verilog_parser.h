// The structural Verilog parser: one flat module read into a small graph of
// nets and operator nodes, which the folding then turns into the netlist's
// gates. Inputs are defined in the netlist as they are declared, so that a
// name declared twice is reported where it happens. For netlists of cells,
// every module of the file is read, with cell instances, buses,
// part-selects and concatenations, and the inputs are left to the folding.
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

/// Cell: one output of a cell instance (its function in ModuleGraph::cellOutputs);
/// State: the output of a flip-flop or latch, a leaf of the walk.
enum class Op : std::uint8_t { And, Or, Nand, Nor, Xor, Xnor, Inv, Buf, Alias, Cell, State };

struct Operand {
  enum Kind : std::uint8_t { Zero, One, Net, Node } kind = Zero;
  std::uint32_t index = 0;
};

struct Node {
  Op op = Op::Alias;
  std::uint32_t operandBegin = 0;
  std::uint32_t operandCount = 0;
  std::uint32_t owner = kNone;  ///< the named net it drives, or none
  std::uint32_t cell = kNone;   ///< Cell: index in ModuleGraph::cellOutputs
  std::int32_t line = 0;
};

/// A net: its name in ModuleGraph::nameText (none for a net made inside a
/// cell), its driver and where it was driven or declared an input.
struct Net {
  std::uint32_t nameBegin = 0;
  std::uint32_t nameLength = 0;
  std::uint32_t driver = kNone;  ///< node index
  std::int32_t drivenOn = 0;
  std::int32_t inputOn = 0;
};

/// One connection of a cell instance: a named pin (or, with pinLength 0, the
/// next pin in order) and the bits connected to it, in ModuleGraph::bits.
struct Connection {
  std::uint32_t pinOffset = 0;  ///< in the source text
  std::uint32_t pinLength = 0;
  std::uint32_t bitBegin = 0;
  std::uint32_t bitCount = 0;
};

/// An instance of a cell or module, read but not yet looked up.
struct Instance {
  std::uint32_t cellOffset = 0;  ///< names in the source text
  std::uint32_t cellLength = 0;
  std::uint32_t nameOffset = 0;
  std::uint32_t nameLength = 0;
  std::uint32_t connectionBegin = 0;
  std::uint32_t connectionCount = 0;
  std::int32_t line = 0;
  bool taken = false;    ///< expanded as it was read; its connections are gone
  bool ownName = false;  ///< the name is in ModuleGraph::ownText (an inlined instance)
};

/// A port of the module header and its nets, most significant bit first.
struct Port {
  std::string name;
  std::vector<std::uint32_t> nets;
};

/// What a Cell node computes: a function prepared by the folding.
struct CellOutput {
  std::uint32_t instance = 0;
  std::uint32_t function = 0;  ///< index in the folding's prepared functions
};

/// A flip-flop or latch of a cell instance: its output net and data net,
/// the pin its data net is (or "next_state", a node of the cell's logic),
/// and whether the state is that net's complement.
struct StateElement {
  std::uint32_t output = 0;
  std::uint32_t data = 0;
  std::uint32_t instance = 0;
  std::string pin;
  bool inverted = false;
};

/// What the parser read: nets by name, the nodes that drive them and the
/// outputs in declaration order; with cells, the instances still to expand.
struct ModuleGraph {
  std::string_view text;  ///< the source, which Instance and Connection point into
  std::string ownText;    ///< instance and cell names once the source is gone
  std::string name;
  std::int64_t line = 0;
  std::vector<std::pair<std::uint32_t, std::int64_t>> inputs;  ///< net, line
  std::vector<Net> nets;
  std::string nameText;
  /// Nets by name while parsing: an open-addressing table of net index + 1
  /// (0 for a free slot), at most half full. A map of strings would cost
  /// three times the bytes per net.
  std::vector<std::uint32_t> netSlots;
  std::vector<Node> nodes;
  std::vector<Operand> operands;
  std::vector<std::pair<std::uint32_t, std::int64_t>> outputs;  ///< net, line
  std::vector<std::uint32_t> driven;  ///< nets in the order of their drivers
  std::vector<Instance> instances;
  std::vector<Connection> connections;
  std::vector<Operand> bits;
  std::vector<CellOutput> cellOutputs;
  std::vector<StateElement> states;
  std::size_t skippedCells = 0;  ///< instances of cells without logic
  std::vector<Port> ports;       ///< in header order

  [[nodiscard]] std::string_view textAt(std::uint32_t offset, std::uint32_t length) const {
    return text.substr(offset, length);
  }
  [[nodiscard]] std::string_view netName(std::uint32_t net) const {
    return std::string_view(nameText).substr(nets[net].nameBegin, nets[net].nameLength);
  }
  /// The net called `name`, made on first mention.
  std::uint32_t netNamed(std::string_view name);
  /// A net without a name.
  std::uint32_t newNet() {
    nets.push_back(Net{});
    return static_cast<std::uint32_t>(nets.size() - 1);
  }
};

/// Reads the one module of `text` into `graph`, its inputs into `netlist`;
/// false after the first error, reported as LINE: message.
[[nodiscard]] bool parseModule(std::string_view text, ModuleGraph& graph, Netlist& netlist,
                               Diagnostics& diagnostics);

/// Takes each cell instance as soon as its connections are read, so that
/// they need not be kept.
class InstanceTaker {
 public:
  enum class Result { Kept, Taken, Failed };
  virtual ~InstanceTaker() = default;
  /// Taken: its connections may go; Kept: they stay in the graph; Failed:
  /// after a message, the parse stops.
  virtual Result take(ModuleGraph& graph, std::uint32_t instance) = 0;
};

/// Reads every module of `text`, each into one graph, with instances of
/// cells (handed to `taker` as they are read), whole buses, part-selects and
/// concatenations read too; inputs are left for the folding to define.
/// False after the first error.
[[nodiscard]] bool parseCellModules(std::string_view text, std::vector<ModuleGraph>& modules,
                                    Diagnostics& diagnostics, InstanceTaker* taker = nullptr);

}  // namespace netlist::verilog
