// The flattening: the Verilog parser's modules walked from the top with an
// explicit stack of module instances, each module net mapped to a net of the
// design, and assigns joined through a union-find.
#include "tools/timing/timing_design.h"

#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/verilog_parser.h"

namespace timing {

namespace {

using netlist::verilog::ModuleGraph;
using netlist::verilog::Operand;

// Flattens parsed Verilog modules into one `Design` of ports, library cells and nets. `readDesign`
// parses the text and gives the modules to `Flattening`, whose `run` picks the top and works
// through a stack of frames, each a module instance with a name prefix and a map from its nets to
// design nets. `expand` joins the nets of assigns, records library cells through `leaf` and pushes
// submodules after `mapPorts` has tied their ports to the parent's nets. Net numbers stay
// provisional until `finish`, which has to wait for the last frame because a late assign can still
// join two nets.
constexpr int kMostNesting = 64;

// One object serves one `run`, since the union-find is not reset. It refers to the caller's
// modules, and `byName_` holds views of their names, so the module vector must not change while
// the object lives. The design is filled as frames are expanded and is left incomplete when `run`
// returns false.
class Flattening {
 public:
  Flattening(const std::vector<ModuleGraph>& modules, const TimingLibrary& library,
             const std::string& file, Design& design, std::string& messages)
      : modules_(modules), library_(library), file_(file), design_(design), messages_(messages) {
    // `emplace` keeps the first module when two have the same name.
    for (const ModuleGraph& module : modules) byName_.emplace(module.name, &module);
  }

  bool run(std::string_view top) {
    const ModuleGraph* root = nullptr;
    if (!top.empty()) {
      const auto found = byName_.find(top);
      if (found == byName_.end()) return fail(0, "no module '" + std::string(top) + "'");
      root = found->second;
    } else if (!findTop(root)) {
      return false;
    }
    design_.top = root->name;
    Frame frame{root, "", {}, 0};
    frame.netMap.resize(root->nets.size());
    // The top module has no parent whose nets it could take over, so its nets get fresh numbers.
    for (std::uint32_t& net : frame.netMap) net = newNet();
    std::unordered_set<std::uint32_t> inputs;
    std::unordered_set<std::uint32_t> outputs;
    for (const auto& [net, line] : root->inputs) inputs.insert(net);
    for (const auto& [net, line] : root->outputs) outputs.insert(net);
    // A bus port becomes one `DesignPort` per bit. A net listed among both inputs and outputs gets
    // both flags.
    for (const auto& port : root->ports) {
      for (const std::uint32_t net : port.nets) {
        DesignPort entry;
        entry.name = std::string(root->netName(net));
        entry.input = inputs.count(net) > 0;
        entry.output = outputs.count(net) > 0;
        entry.net = frame.netMap[net];
        design_.ports.push_back(std::move(entry));
      }
    }
    std::vector<Frame> stack;
    stack.push_back(std::move(frame));
    while (!stack.empty()) {
      // The frame is moved off the stack before it is expanded, because `expand` pushes onto the
      // same vector and a reallocation would invalidate a reference into it.
      Frame current = std::move(stack.back());
      stack.pop_back();
      if (!expand(current, stack)) return false;
    }
    finish();
    return true;
  }

 private:
  struct Frame {
    const ModuleGraph* module;
    std::string prefix;
    std::vector<std::uint32_t> netMap;  ///< module net -> design net (before the union-find)
    int depth;
  };

  bool fail(std::int64_t line, const std::string& message) {
    messages_ +=
        file_ + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message + "\n";
    return false;
  }

  // Collects the cell names that instances use and looks for the single module not among them.
  // `root` must come in null, because a set `root` is how a second candidate is noticed. If A
  // instantiates B and nothing instantiates C, both A and C qualify and the call fails; a lone
  // module that instantiates itself leaves no candidate and fails too.
  bool findTop(const ModuleGraph*& root) {
    std::unordered_set<std::string_view> instantiated;
    for (const ModuleGraph& module : modules_) {
      for (const auto& instance : module.instances)
        instantiated.insert(module.textAt(instance.cellOffset, instance.cellLength));
    }
    for (const ModuleGraph& module : modules_) {
      if (instantiated.count(module.name) > 0) continue;
      if (root != nullptr)
        return fail(0, "modules '" + root->name + "' and '" + module.name +
                           "' are both instantiated by none: name the top with --top-module");
      root = &module;
    }
    if (root == nullptr) return fail(0, "every module is instantiated by another");
    return true;
  }

  std::uint32_t newNet() {
    parent_.push_back(static_cast<std::uint32_t>(parent_.size()));
    return static_cast<std::uint32_t>(parent_.size() - 1);
  }
  // Follows the parents to the root and shortens the chain on the way. For 3 -> 2 -> 1 -> 0, a
  // search from 3 first points 3 at 1, then goes on from 1 and returns 0.
  std::uint32_t findNet(std::uint32_t net) {
    while (parent_[net] != net) {
      parent_[net] = parent_[parent_[net]];
      net = parent_[net];
    }
    return net;
  }
  void join(std::uint32_t a, std::uint32_t b) {
    a = findNet(a);
    b = findNet(b);
    if (a != b) parent_[b] = a;
  }

  bool expand(const Frame& frame, std::vector<Frame>& stack) {
    const ModuleGraph& module = *frame.module;
    for (const auto& node : module.nodes) {
      if (node.owner == netlist::verilog::kNone) continue;
      if (node.op != netlist::verilog::Op::Alias)
        return fail(node.line, "an expression in module '" + module.name +
                                   "' is not a cell: only assigns of signals are timed");
      // An operand that is not a net joins nothing, so the assigned net gets no driver from this
      // assign.
      const Operand value = module.operands[node.operandBegin];
      if (value.kind == Operand::Net) join(frame.netMap[node.owner], frame.netMap[value.index]);
    }
    for (const auto& instance : module.instances) {
      const std::string_view cellName = module.textAt(instance.cellOffset, instance.cellLength);
      const std::string name =
          frame.prefix + std::string(module.textAt(instance.nameOffset, instance.nameLength));
      // The libraries are asked before the modules, so a module that shares its name with a
      // library cell is timed by the cell's tables and its body is not expanded.
      if (const auto cell = library_.byName.find(std::string(cellName));
          cell != library_.byName.end()) {
        if (!leaf(frame, instance, cell->second, name)) return false;
        continue;
      }
      const auto child = byName_.find(cellName);
      if (child == byName_.end()) {
        if (instance.connectionCount == 0) {
          ++design_.skippedInstances;
          continue;
        }
        return fail(instance.line, "cell '" + std::string(cellName) + "' of instance '" + name +
                                       "' is in no Liberty file given");
      }
      // The top has depth 0 and a submodule its parent's depth plus one, so depth 64 is still
      // expanded and depth 65 is refused. This limit is what stops a module that instantiates
      // itself, which would otherwise push frames without end.
      if (frame.depth >= kMostNesting)
        return fail(instance.line, "modules nested more than 64 deep (does '" +
                                       child->second->name + "' instantiate itself?)");
      Frame inner{child->second, name + "/", {}, frame.depth + 1};
      if (!mapPorts(frame, instance, inner)) return false;
      stack.push_back(std::move(inner));
    }
    return true;
  }

  // Writes the parent's net numbers into the inner map, so a signal that crosses the boundary
  // keeps its number and needs no join. Connections without a pin name are matched by position,
  // the others by name. Inner nets, open ports and bits that are not nets stay at `kNoNet` until
  // the last loop gives them fresh numbers, so the map that `expand` later reads has no gaps.
  bool mapPorts(const Frame& outer, const netlist::verilog::Instance& instance, Frame& inner) {
    const ModuleGraph& parent = *outer.module;
    const ModuleGraph& module = *inner.module;
    inner.netMap.assign(module.nets.size(), kNoNet);
    for (std::uint32_t k = 0; k < instance.connectionCount; ++k) {
      const auto& connection = parent.connections[instance.connectionBegin + k];
      const netlist::verilog::Port* port = nullptr;
      if (connection.pinLength == 0) {
        if (k < module.ports.size()) port = &module.ports[k];
      } else {
        const std::string_view pin = parent.textAt(connection.pinOffset, connection.pinLength);
        for (const auto& candidate : module.ports) {
          if (candidate.name == pin) port = &candidate;
        }
      }
      if (port == nullptr)
        return fail(instance.line, "module '" + module.name + "' has no such port (instance '" +
                                       inner.prefix.substr(0, inner.prefix.size() - 1) + "')");
      if (connection.bitCount == 0) continue;
      // Bits are paired by index, so the widths must agree: a 4-bit port connected to 3 bits is an
      // error and is not padded.
      if (connection.bitCount != port->nets.size())
        return fail(instance.line, "port '" + port->name + "' of '" + module.name + "' has " +
                                       std::to_string(port->nets.size()) + " bits, connected to " +
                                       std::to_string(connection.bitCount));
      for (std::size_t b = 0; b < port->nets.size(); ++b) {
        const Operand bit = parent.bits[connection.bitBegin + b];
        if (bit.kind == Operand::Net) inner.netMap[port->nets[b]] = outer.netMap[bit.index];
      }
    }
    for (std::uint32_t& net : inner.netMap) {
      if (net == kNoNet) net = newNet();
    }
    return true;
  }

  // The k-th pin that a connection in order reaches: internal pins take none.
  static int positionalPin(const TimingCell& cell, std::uint32_t k) {
    // With pins A, internal IQ and Y, k = 1 passes A and drops to 0, skips IQ and returns 2. The
    // result is thus Y's index in `cell.pins`, the numbering that `leaf` needs.
    for (std::size_t p = 0; p < cell.pins.size(); ++p) {
      if (cell.pins[p].direction == TimingPin::Direction::Internal) continue;
      if (k-- == 0) return static_cast<int>(p);
    }
    return -1;
  }

  // Records one library cell. Its pins take consecutive entries of `pinNet` in the cell's order,
  // so pin p is found at `firstPin` + p, which the timing engine relies on. The entries start as
  // `kNoNet` and keep that value for pins that are left out, open or tied to something other than
  // a net.
  bool leaf(const Frame& frame, const netlist::verilog::Instance& instance, std::uint32_t cellIndex,
            const std::string& name) {
    const ModuleGraph& module = *frame.module;
    const TimingCell& cell = library_.cells[cellIndex];
    DesignInstance entry;
    entry.cell = cellIndex;
    entry.firstPin = static_cast<std::uint32_t>(design_.pinNet.size());
    entry.nameBegin = static_cast<std::uint32_t>(design_.names.size());
    entry.nameLength = static_cast<std::uint32_t>(name.size());
    design_.names += name;
    design_.pinNet.resize(design_.pinNet.size() + cell.pins.size(), kNoNet);
    for (std::uint32_t k = 0; k < instance.connectionCount; ++k) {
      const auto& connection = module.connections[instance.connectionBegin + k];
      int pin = positionalPin(cell, k);
      if (connection.pinLength > 0) {
        const std::string_view pinName = module.textAt(connection.pinOffset, connection.pinLength);
        pin = cell.pinIndex(pinName);
        // A supply pin that `pinIndex` does not find is passed over here; without this test a
        // netlist with supply connections would fail as naming an unknown pin.
        if (pin < 0 && cell.isPowerPin(pinName)) continue;
        if (pin < 0)
          return fail(instance.line, "cell '" + cell.name + "' has no pin '" +
                                         std::string(pinName) + "' (instance '" + name + "')");
      } else if (pin < 0) {
        return fail(instance.line, "instance '" + name + "' has more connections than cell '" +
                                       cell.name + "' has pins");
      }
      if (connection.bitCount > 1)
        return fail(instance.line, "pin '" + cell.pins[static_cast<std::size_t>(pin)].name +
                                       "' of instance '" + name + "' is connected to " +
                                       std::to_string(connection.bitCount) + " bits");
      if (connection.bitCount == 0) continue;
      const Operand bit = module.bits[connection.bitBegin];
      if (bit.kind == Operand::Net)
        design_.pinNet[entry.firstPin + static_cast<std::uint32_t>(pin)] = frame.netMap[bit.index];
    }
    design_.instances.push_back(entry);
    return true;
  }

  // Nets numbered densely by their union-find root.
  void finish() {
    // Numbers are given out at first use, ports before instance pins. If nets 1 and 4 are joined,
    // a port uses 4 and a pin uses 7, then 1 and 4 become 0 and 7 becomes 1. A net that touches no
    // port or instance pin gets no number, so `Design::nets` can be smaller than the number of
    // nets created. The new values are no longer union-find indices and must not be passed to
    // `findNet`.
    std::vector<std::uint32_t> number(parent_.size(), kNoNet);
    std::uint32_t count = 0;
    const auto renumber = [&](std::uint32_t& net) {
      if (net == kNoNet) return;
      const std::uint32_t root = findNet(net);
      if (number[root] == kNoNet) number[root] = count++;
      net = number[root];
    };
    for (DesignPort& port : design_.ports) renumber(port.net);
    for (std::uint32_t& net : design_.pinNet) renumber(net);
    design_.nets = count;
  }

  const std::vector<ModuleGraph>& modules_;
  const TimingLibrary& library_;
  const std::string& file_;
  Design& design_;
  std::string& messages_;
  std::unordered_map<std::string_view, const ModuleGraph*> byName_;
  std::vector<std::uint32_t> parent_;
};

}  // namespace

// `design` should come in empty, because ports, pins and instances are appended and `finish`
// renumbers whatever nets it finds there.
bool readDesign(std::string text, const std::string& file, const TimingLibrary& library,
                std::string_view top, Design& design, std::string& messages) {
  netlist::Diagnostics diagnostics(file, "gatepaths", nullptr);
  std::vector<ModuleGraph> modules;
  if (!netlist::verilog::parseCellModules(text, modules, diagnostics)) {
    messages += diagnostics.text();
    return false;
  }
  Flattening flattening(modules, library, file, design, messages);
  return flattening.run(top);
}

}  // namespace timing
