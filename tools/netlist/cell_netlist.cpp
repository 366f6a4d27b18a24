// The expansion of cell instances into the module graph's Cell and State
// nodes, before the folding defines the netlist from the graph.
#include "tools/netlist/cell_netlist.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/common/text.h"
#include "tools/netlist/verilog_folding.h"
#include "tools/netlist/verilog_parser.h"

namespace netlist {

namespace {

using verilog::CellOutput;
using verilog::Connection;
using verilog::Instance;
using verilog::kNone;
using verilog::ModuleGraph;
using verilog::Net;
using verilog::Node;
using verilog::Op;
using verilog::Operand;
using verilog::PreparedFunction;
using verilog::StateElement;

// Blanks and parentheses go wherever they stand, so '( IQ )' and 'IQ' compare equal in
// expandStates. An inverted '!IQ' keeps its mark and stays different. The result is for that
// comparison and not for parsing.
std::string trimmed(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '(' && c != ')' && c != '\t') out += c;
  }
  return out;
}

// The pin after `after` that a positional connection reaches: internal pins
// take none. Walked on from the last, so that a cell of a million pins is
// connected in one pass.
int nextPositionalPin(const LibertyCell& cell, int after) {
  for (auto p = static_cast<std::size_t>(after + 1); p < cell.pins.size(); ++p) {
    if (cell.pins[p].direction != LibertyPin::Direction::Internal) return static_cast<int>(p);
  }
  return static_cast<int>(cell.pins.size());
}

// '-' fits both levels. Symbols other than H and L, such as those for clock edges, fit neither, so
// a row that needs an edge never matches a steady level.
bool matches(std::string_view value, bool bit) {
  return value == "-" || value == (bit ? "H" : "L");
}

// The data input of a statetable as a function of its inputs that are no
// clock: the table read with the clocks at the level where every row gives
// L or H, not N (the transparent level of a latch or clock gate), written as
// a sum of minterms.
bool statetableData(const LibertyState& state, const LibertyCell& cell, std::string& data,
                    std::string& error) {
  std::vector<std::vector<std::string>> rows;  // input values, then the next state
  std::size_t start = 0;
  while (start < state.table.size()) {
    const std::size_t end = std::min(state.table.find(',', start), state.table.size());
    const std::string row = state.table.substr(start, end - start);
    start = end + 1;
    std::vector<std::string> values;
    std::string part;
    int field = 0;
    // A row reads 'inputs : current state : next state'. Field 1, the current state, is left out,
    // so 'L H : - : N' gives L, H, N. The blank added at the end pushes out the last word. Rows
    // whose count is not the inputs plus one next state are dropped.
    for (const char c : row + " ") {
      if (c == ':') {
        ++field;
        continue;
      }
      if (c == ' ' || c == '\t') {
        if (!part.empty() && field != 1) values.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    if (values.size() == state.tableInputs.size() + 1) rows.push_back(values);
  }
  std::vector<std::size_t> clocks;
  std::vector<std::size_t> inputs;
  for (std::size_t k = 0; k < state.tableInputs.size(); ++k) {
    const int pin = cell.pinIndex(state.tableInputs[k]);
    const bool clock = pin >= 0 && cell.pins[static_cast<std::size_t>(pin)].clock;
    (clock ? clocks : inputs).push_back(k);
  }
  if (inputs.empty() || inputs.size() > 6 || clocks.size() > 2) {
    error = "its inputs are not one to six data inputs and at most two clocks";
    return false;
  }
  // Bit c of level is the value of clock c and bit i of m that of data input i. Levels are tried
  // upwards from all clocks low, and the first one at which each input pattern finds a row ending
  // in L or H is taken.
  for (unsigned level = 0; level < (1U << clocks.size()); ++level) {
    std::string sum;
    bool transparent = true;
    for (unsigned m = 0; m < (1U << inputs.size()) && transparent; ++m) {
      const std::vector<std::string>* found = nullptr;
      for (const auto& row : rows) {
        bool fits = true;
        for (std::size_t c = 0; c < clocks.size(); ++c) {
          fits = fits && matches(row[clocks[c]], ((level >> c) & 1U) != 0);
        }
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          fits = fits && matches(row[inputs[i]], ((m >> i) & 1U) != 0);
        }
        if (fits) {
          found = &row;
          break;
        }
      }
      if (found == nullptr || (found->back() != "L" && found->back() != "H")) {
        transparent = false;
      } else if (found->back() == "H") {
        // With inputs E and SE, m = 1 gives 'E&!SE' and m = 3 gives 'E&SE'. A next state of H for
        // m = 1, 2 and 3 makes '(E&!SE)|(!E&SE)|(E&SE)', which prepare then parses like a function
        // of the library.
        std::string term;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          term += (i > 0 ? "&" : "") + std::string(((m >> i) & 1U) != 0 ? "" : "!") +
                  state.tableInputs[inputs[i]];
        }
        sum += (sum.empty() ? "(" : "|(") + term + ")";
      }
    }
    if (transparent) {
      // With no pattern giving H the data input is the constant 0; an empty text would look like a
      // missing data input to expandStates.
      data = sum.empty() ? "0" : sum;
      return true;
    }
  }
  error = "no clock level makes it follow its data inputs";
  return false;
}

// The bytes of names a flattened hierarchy may hold: in proportion to its
// text, as its nodes are, with room for a small file of long names.
constexpr std::size_t kNameBytesPerByte = 64;
constexpr std::size_t kNameBytesBase = std::size_t{64} << 20;

// Instances of library cells are expanded as the parser reads them; the
// others are checked once the modules are known.
class Expansion : public verilog::InstanceTaker {
 public:
  Expansion(const CellLibrary& library, Diagnostics& diagnostics)
      : library_(library), diagnostics_(diagnostics) {}

  // The parser hands over instances of one module after another, so graph_ is set anew each time.
  // The library is asked first: a cell found there is expanded even where the file has a module of
  // that name. Kept leaves the instance to flatten and check.
  Result take(ModuleGraph& graph, std::uint32_t instance) override {
    graph_ = &graph;
    const Instance& read = graph.instances[instance];
    const LibertyCell* cell = library_.find(graph.textAt(read.cellOffset, read.cellLength));
    if (cell == nullptr) return Result::Kept;
    return expand(instance, *cell) ? Result::Taken : Result::Failed;
  }
  /// The instances of `graph` that no library cell took and no module is.
  bool check(ModuleGraph& graph);
  /// Inlines into `top` every instance of a module of the file, recursively.
  bool flatten(ModuleGraph& top, const std::vector<ModuleGraph>& modules);
  // Indices into this list are stored in the graphs' cellOutputs, so entries are added and never
  // removed or moved to another place. The modules share it, and it goes to the folding at the
  // end, so the expansion must live until then.
  std::vector<PreparedFunction> prepared;

 private:
  bool fail(std::int64_t line, const std::string& message) {
    diagnostics_.error(line, message);
    return false;
  }
  bool expand(std::uint32_t index, const LibertyCell& cell);
  bool inlineModule(ModuleGraph& top, std::uint32_t index, const ModuleGraph& module,
                    std::size_t nameBound);
  bool mapPorts(const ModuleGraph& top, const Instance& instance, const ModuleGraph& module,
                std::vector<Operand>& map, std::vector<bool>& mapped);
  [[nodiscard]] std::string_view instanceName(const ModuleGraph& graph,
                                              const Instance& instance) const {
    return instance.ownName
               ? std::string_view(graph.ownText).substr(instance.nameOffset, instance.nameLength)
               : graph.textAt(instance.nameOffset, instance.nameLength);
  }
  bool expandStates(std::uint32_t index, const LibertyCell& cell, std::vector<bool>& done);
  bool dataPin(const PreparedFunction& function, const std::vector<Operand>& operands,
               StateElement& element) const;
  std::uint32_t ownNet(const Instance& instance, std::string_view name);
  bool expandOutputs(std::uint32_t index, const LibertyCell& cell, const std::vector<bool>& done);
  bool driveCell(std::uint32_t net, std::uint32_t index, std::uint32_t function,
                 const std::vector<Operand>& operands);
  [[nodiscard]] std::uint32_t netOf(std::size_t pin) const;
  bool connect(const Instance& instance, const LibertyCell& cell);
  bool prepare(const LibertyCell& cell, const std::string& text, std::int64_t line,
               const std::string& what, std::uint32_t& out);
  bool operandsOf(const PreparedFunction& function, const Instance& instance,
                  const LibertyCell& cell, std::vector<Operand>& operands);
  std::uint32_t newNet() { return graph_->newNet(); }
  bool drive(std::uint32_t net, Node node, const std::vector<Operand>& operands, std::int64_t line);

  ModuleGraph* graph_ = nullptr;  ///< the module being read
  const CellLibrary& library_;
  Diagnostics& diagnostics_;
  std::unordered_map<std::string, std::uint32_t> preparedByText_;  ///< "cell\npin text"
  // Per instance being expanded.
  std::vector<const Connection*> pinConnection_;
  std::vector<bool> pinNamed_;   ///< connected, to a bit or left open
  std::vector<bool> portNamed_;  ///< the same for a module's ports
  std::vector<std::uint32_t> stateNets_;
};

bool Expansion::flatten(ModuleGraph& top, const std::vector<ModuleGraph>& modules) {
  std::unordered_map<std::string_view, const ModuleGraph*> byName;
  for (const ModuleGraph& module : modules) byName.emplace(module.name, &module);
  graph_ = &top;
  // Long instance names repeat in every name below them: the names are
  // bounded too, or 40 KB of text names gigabytes.
  const std::size_t nameBound = kNameBytesPerByte * top.text.size() + kNameBytesBase;
  // Inlined instances of modules join the list and are inlined in turn.
  for (std::uint32_t i = 0; i < top.instances.size(); ++i) {
    const Instance instance = top.instances[i];
    if (instance.taken) continue;
    const auto found = byName.find(top.textAt(instance.cellOffset, instance.cellLength));
    if (found == byName.end()) continue;
    const std::string_view name = instanceName(top, instance);
    // Copying the top into itself would copy what the copy appends to.
    if (found->second == &top) {
      return fail(instance.line, "module " + quoted(top.name) + " is instantiated inside itself" +
                                     " (instance " + quoted(name) + ")");
    }
    if (std::count(name.begin(), name.end(), '/') >= 64) {
      return fail(instance.line, "modules nested more than 64 deep (does " +
                                     quoted(found->second->name) + " instantiate itself?)");
    }
    // Modules that each instantiate the last several times grow as a power:
    // a bound in proportion to the text stops a short file making billions.
    const std::size_t bound = 16 * top.text.size() + (std::size_t{1} << 20);
    if (top.nodes.size() + top.instances.size() > bound) {
      return fail(instance.line, "the hierarchy flattens to more than " + std::to_string(bound) +
                                     " nodes and instances");
    }
    if (!inlineModule(top, i, *found->second, nameBound)) return false;
    top.instances[i].taken = true;
  }
  return true;
}

// The nets of `module` become the nets connected to its ports or nets named
// INSTANCE/NAME, and its nodes, instances and states are copied over them.
// The nets of `module`'s ports become the bits the instance connects to them.
bool Expansion::mapPorts(const ModuleGraph& top, const Instance& instance,
                         const ModuleGraph& module, std::vector<Operand>& map,
                         std::vector<bool>& mapped) {
  portNamed_.assign(module.ports.size(), false);
  for (std::uint32_t k = 0; k < instance.connectionCount; ++k) {
    const Connection& connection = top.connections[instance.connectionBegin + k];
    const verilog::Port* port = nullptr;
    if (connection.pinLength == 0) {
      if (k >= module.ports.size()) {
        return fail(instance.line, "instance " + quoted(instanceName(top, instance)) +
                                       " has more connections than module " + quoted(module.name) +
                                       " has ports");
      }
      port = &module.ports[k];
    } else {
      const std::string_view pin = top.textAt(connection.pinOffset, connection.pinLength);
      for (const verilog::Port& candidate : module.ports) {
        if (candidate.name == pin) port = &candidate;
      }
      if (port == nullptr) {
        return fail(instance.line, "module " + quoted(module.name) + " has no port " + quoted(pin) +
                                       " (instance " + quoted(instanceName(top, instance)) + ")");
      }
    }
    const auto slot = static_cast<std::size_t>(port - module.ports.data());
    if (portNamed_[slot]) {
      return fail(instance.line, "port " + quoted(port->name) + " of " +
                                     quoted(instanceName(top, instance)) + " connected twice");
    }
    portNamed_[slot] = true;
    if (connection.bitCount == 0) continue;
    if (connection.bitCount != port->nets.size()) {
      return fail(instance.line, "port " + quoted(port->name) + " of " + quoted(module.name) +
                                     " has " + std::to_string(port->nets.size()) +
                                     " bits, connected to " + std::to_string(connection.bitCount));
    }
    for (std::size_t b = 0; b < port->nets.size(); ++b) {
      const Operand bit = top.bits[connection.bitBegin + b];
      const std::uint32_t net = port->nets[b];
      // A constant reaches an input; an output tied to one drives a net of its own.
      if (bit.kind == Operand::Net || module.nets[net].driver == kNone) {
        map[net] = bit;
        mapped[net] = true;
      }
    }
  }
  return true;
}

bool Expansion::inlineModule(ModuleGraph& top, std::uint32_t index, const ModuleGraph& module,
                             std::size_t nameBound) {
  const Instance instance = top.instances[index];
  const std::string prefix = std::string(instanceName(top, instance)) + "/";
  std::vector<Operand> map(module.nets.size(), Operand{Operand::Zero, kNone});
  std::vector<bool> mapped(module.nets.size(), false);
  if (!mapPorts(top, instance, module, map, mapped)) return false;
  // The bytes of the names this copy adds, counted before any is made.
  std::size_t bytes = top.nameText.size() + top.ownText.size();
  for (std::uint32_t k = 0; k < module.nets.size(); ++k) {
    if (!mapped[k] && module.nets[k].nameLength > 0)
      bytes += prefix.size() + module.nets[k].nameLength;
  }
  for (const Instance& inner : module.instances) {
    bytes += prefix.size() + instanceName(module, inner).size();
  }
  if (bytes > nameBound) {
    return fail(instance.line, "the hierarchy flattens to more than " + std::to_string(nameBound) +
                                   " bytes of names");
  }
  for (std::uint32_t k = 0; k < module.nets.size(); ++k) {
    if (mapped[k]) continue;
    const std::string_view name = module.netName(k);
    map[k] = {Operand::Net, name.empty() ? top.newNet() : top.netNamed(prefix + std::string(name))};
  }
  const auto remap = [&](Operand operand, std::uint32_t nodeBase) {
    if (operand.kind == Operand::Net) return map[operand.index];
    if (operand.kind == Operand::Node) operand.index += nodeBase;
    return operand;
  };
  // Instances first: the copied nodes and states name them.
  const auto instanceBase = static_cast<std::uint32_t>(top.instances.size());
  for (const Instance& inner : module.instances) {
    Instance copy = inner;
    const std::string name = prefix + std::string(instanceName(module, inner));
    copy.nameOffset = static_cast<std::uint32_t>(top.ownText.size());
    copy.nameLength = static_cast<std::uint32_t>(name.size());
    copy.ownName = true;
    top.ownText += name;
    if (!inner.taken) {
      copy.connectionBegin = static_cast<std::uint32_t>(top.connections.size());
      for (std::uint32_t k = 0; k < inner.connectionCount; ++k) {
        Connection connection = module.connections[inner.connectionBegin + k];
        const std::uint32_t first = connection.bitBegin;
        connection.bitBegin = static_cast<std::uint32_t>(top.bits.size());
        for (std::uint32_t b = 0; b < connection.bitCount; ++b) {
          top.bits.push_back(remap(module.bits[first + b], 0));
        }
        top.connections.push_back(connection);
      }
    }
    top.instances.push_back(copy);
  }
  const auto cellBase = static_cast<std::uint32_t>(top.cellOutputs.size());
  for (const CellOutput& output : module.cellOutputs) {
    top.cellOutputs.push_back({output.instance + instanceBase, output.function});
  }
  const auto nodeBase = static_cast<std::uint32_t>(top.nodes.size());
  std::vector<Operand> operands;
  for (const Node& node : module.nodes) {
    Node copy = node;
    if (copy.cell != kNone) copy.cell += cellBase;
    operands.clear();
    for (std::uint32_t k = 0; k < node.operandCount; ++k) {
      operands.push_back(remap(module.operands[node.operandBegin + k], nodeBase));
    }
    if (node.owner == kNone) {
      copy.operandBegin = static_cast<std::uint32_t>(top.operands.size());
      top.operands.insert(top.operands.end(), operands.begin(), operands.end());
      top.nodes.push_back(copy);
      continue;
    }
    const Operand owner = map[node.owner];
    if (owner.kind != Operand::Net) {
      return fail(node.line, "module " + quoted(module.name) + " drives " +
                                 quoted(module.netName(node.owner)) +
                                 ", which its instance ties to a constant");
    }
    if (!drive(owner.index, copy, operands, node.line)) return false;
  }
  for (const StateElement& state : module.states) {
    // A data input tied to a constant by the instance becomes a net it drives.
    Operand data = map[state.data];
    if (data.kind != Operand::Net) {
      const std::uint32_t net = top.newNet();
      if (!drive(net, Node{Op::Alias}, {data}, instance.line)) return false;
      data = {Operand::Net, net};
    }
    StateElement copy = state;
    copy.output = map[state.output].index;
    copy.data = data.index;
    copy.instance = state.instance + instanceBase;
    top.states.push_back(std::move(copy));
  }
  top.skippedCells += module.skippedCells;
  return true;
}

bool Expansion::check(ModuleGraph& graph) {
  for (const Instance& instance : graph.instances) {
    // Runs after flatten, so what is untaken here is neither a library cell nor a module. Without
    // connections it cannot affect a signal and is counted as skipped; with them it could leave
    // nets without their driver, so it is refused.
    if (instance.taken) continue;
    const std::string_view cellName = graph.textAt(instance.cellOffset, instance.cellLength);
    if (instance.connectionCount == 0) {
      ++graph.skippedCells;
      continue;
    }
    return fail(instance.line, "cell " + quoted(cellName) + " of instance " +
                                   quoted(instanceName(graph, instance)) +
                                   " is in no Liberty file given");
  }
  return true;
}

// Each pin's connection, by name or in the library's pin order.
bool Expansion::connect(const Instance& instance, const LibertyCell& cell) {
  pinConnection_.assign(cell.pins.size(), nullptr);
  pinNamed_.assign(cell.pins.size(), false);
  const std::string instanceName(graph_->textAt(instance.nameOffset, instance.nameLength));
  int positional = -1;
  for (std::uint32_t k = 0; k < instance.connectionCount; ++k) {
    const Connection& connection = graph_->connections[instance.connectionBegin + k];
    positional = nextPositionalPin(cell, positional);
    int pin = positional < static_cast<int>(cell.pins.size()) ? positional : -1;
    if (connection.pinLength > 0) {
      const std::string_view name = graph_->textAt(connection.pinOffset, connection.pinLength);
      pin = cell.pinIndex(name);
      if (pin < 0 && cell.isPowerPin(name)) continue;
      if (pin < 0) {
        return fail(instance.line, "cell " + quoted(cell.name) + " has no pin " + quoted(name) +
                                       " (instance " + quoted(instanceName) + ")");
      }
    } else if (pin < 0) {
      return fail(instance.line, "instance " + quoted(instanceName) +
                                     " has more connections than " + "cell " + quoted(cell.name) +
                                     " has pins");
    }
    if (pinNamed_[static_cast<std::size_t>(pin)]) {
      return fail(instance.line, "pin " + quoted(cell.pins[static_cast<std::size_t>(pin)].name) +
                                     " of " + quoted(instanceName) + " connected twice");
    }
    pinNamed_[static_cast<std::size_t>(pin)] = true;
    if (connection.bitCount > 1) {
      return fail(instance.line, "pin " + quoted(cell.pins[static_cast<std::size_t>(pin)].name) +
                                     " of instance " + quoted(instanceName) + " is connected to " +
                                     std::to_string(connection.bitCount) + " bits");
    }
    if (connection.bitCount == 1) pinConnection_[static_cast<std::size_t>(pin)] = &connection;
  }
  return true;
}

// The function `text` of `cell`, parsed once per cell and text.
bool Expansion::prepare(const LibertyCell& cell, const std::string& text, std::int64_t line,
                        const std::string& what, std::uint32_t& out) {
  const std::string key = cell.name + "\n" + text;
  const auto found = preparedByText_.find(key);
  if (found != preparedByText_.end()) {
    out = found->second;
    return true;
  }
  std::string error;
  auto function = parseLibertyFunction(text, error);
  if (!function) {
    // `line` is the library's: the fault is there, not in the netlist.
    diagnostics_.errorIn(
        tools::printable(cell.library), line,
        "the " + what + " of cell " + quoted(cell.name) + " is not read: " + error);
    return false;
  }
  PreparedFunction prepared;
  std::vector<std::pair<int, std::size_t>> order;  // (pin, or pins + state * 2 + variable), name
  for (std::size_t n = 0; n < function->names.size(); ++n) {
    const std::string& name = function->names[n];
    // A state's variable may also be an internal pin of the cell: the state wins.
    // The second variable of an ff or latch is the complement of the first.
    int key = -1;
    for (std::size_t s = 0; s < cell.states.size() && key < 0; ++s) {
      const LibertyState& state = cell.states[s];
      // A statetable may name no variable at all.
      const std::size_t variables = std::min<std::size_t>(
          state.kind == LibertyState::Kind::Statetable ? 1 : 2, state.variables.size());
      for (std::size_t v = 0; v < variables; ++v) {
        if (state.variables[v] == name) key = static_cast<int>(cell.pins.size() + s * 64 + v);
      }
    }
    if (key < 0) key = cell.pinIndex(name);
    if (key < 0) {
      return fail(line, "the " + what + " of cell " + quoted(cell.name) + " names " + quoted(name) +
                            ", which is no pin of the cell");
    }
    order.emplace_back(key, n);
  }
  std::sort(order.begin(), order.end());
  prepared.operandOfName.assign(function->names.size(), 0);
  prepared.invertedName.assign(function->names.size(), false);
  for (const auto& [key, n] : order) {
    PreparedFunction::Source source;
    std::string label;
    bool inverted = false;
    if (key < static_cast<int>(cell.pins.size())) {
      source.pin = key;
      label = cell.pins[static_cast<std::size_t>(key)].name;
    } else {
      const auto state = static_cast<std::size_t>(key) - cell.pins.size();
      source.state = static_cast<int>(state / 64);
      inverted = state % 64 == 1;
      label = cell.states[state / 64].variables[0];
    }
    // One operand per source: IQ and IQN read the same state. Keys are in
    // order, so a source met again is the last one.
    std::size_t k = prepared.operands.size();
    if (k > 0 && prepared.operands[k - 1].pin == source.pin &&
        prepared.operands[k - 1].state == source.state) {
      --k;
    } else {
      prepared.operands.push_back(source);
      prepared.labels.push_back(label);
    }
    prepared.operandOfName[n] = static_cast<std::uint32_t>(k);
    prepared.invertedName[n] = inverted;
  }
  prepared.function = std::move(*function);
  out = static_cast<std::uint32_t>(this->prepared.size());
  this->prepared.push_back(std::move(prepared));
  preparedByText_.emplace(key, out);
  return true;
}

bool Expansion::operandsOf(const PreparedFunction& function, const Instance& instance,
                           const LibertyCell& cell, std::vector<Operand>& operands) {
  operands.clear();
  for (const PreparedFunction::Source& source : function.operands) {
    if (source.state >= 0) {
      operands.push_back({Operand::Net, stateNets_[static_cast<std::size_t>(source.state)]});
      continue;
    }
    const Connection* connection = pinConnection_[static_cast<std::size_t>(source.pin)];
    if (connection == nullptr) {
      return fail(instance.line,
                  "pin " + quoted(cell.pins[static_cast<std::size_t>(source.pin)].name) +
                      " of instance " +
                      quoted(graph_->textAt(instance.nameOffset, instance.nameLength)) + " (" +
                      cell.name + ") is not connected");
    }
    operands.push_back(graph_->bits[connection->bitBegin]);
  }
  return true;
}

bool Expansion::drive(std::uint32_t net, Node node, const std::vector<Operand>& operands,
                      std::int64_t line) {
  Net& entry = graph_->nets[net];
  const std::int32_t first = entry.drivenOn != 0 ? entry.drivenOn : entry.inputOn;
  if (first != 0) {
    return fail(line, "signal " + quoted(graph_->netName(net)) + " defined twice (first on line " +
                          std::to_string(first) + ")");
  }
  // The range is recorded before the operands are appended, as it starts at the old end of the
  // list. The node is pushed before driver is set, because driver is its index.
  node.operandBegin = static_cast<std::uint32_t>(graph_->operands.size());
  node.operandCount = static_cast<std::uint32_t>(operands.size());
  node.owner = net;
  node.line = storedPosition(line);
  graph_->operands.insert(graph_->operands.end(), operands.begin(), operands.end());
  graph_->nodes.push_back(node);
  entry.driver = static_cast<std::uint32_t>(graph_->nodes.size() - 1);
  entry.drivenOn = storedPosition(line);
  graph_->driven.push_back(net);
  return true;
}

bool Expansion::expand(std::uint32_t index, const LibertyCell& cell) {
  const Instance instance = graph_->instances[index];
  if (!connect(instance, cell)) return false;
  // Cells with no state and no output function, such as fillers, are counted and left out, though
  // connect has still checked their pins. Once a cell has some logic, a connected output without a
  // function is an error in expandOutputs.
  const bool hasLogic =
      !cell.states.empty() || std::any_of(cell.pins.begin(), cell.pins.end(), [](const auto& pin) {
        return pin.direction == LibertyPin::Direction::Output && !pin.function.empty();
      });
  if (!hasLogic) {
    ++graph_->skippedCells;
    return true;
  }
  std::vector<bool> done(cell.pins.size(), false);
  return expandStates(index, cell, done) && expandOutputs(index, cell, done);
}

// Gives kNone both for an open pin and for one tied to a constant; expandOutputs tells them apart
// by testing pinConnection_ first.
std::uint32_t Expansion::netOf(std::size_t pin) const {
  const Connection* connection = pinConnection_[pin];
  if (connection == nullptr) return kNone;
  const Operand bit = graph_->bits[connection->bitBegin];
  return bit.kind == Operand::Net ? bit.index : kNone;
}

// Each state one cut node: the output pin whose function is the state, or a
// net of its own; its data input the pin it names or a node of its logic.
bool Expansion::expandStates(std::uint32_t index, const LibertyCell& cell,
                             std::vector<bool>& done) {
  const Instance instance = graph_->instances[index];
  stateNets_.clear();
  for (const LibertyState& state : cell.states) {
    std::uint32_t output = kNone;
    for (std::size_t p = 0; p < cell.pins.size() && !state.variables.empty(); ++p) {
      if (!done[p] && cell.pins[p].direction == LibertyPin::Direction::Output &&
          trimmed(cell.pins[p].function) == state.variables[0] && netOf(p) != kNone) {
        output = netOf(p);
        done[p] = true;
        break;
      }
    }
    if (output == kNone)
      output = ownNet(instance, state.variables.empty() ? "" : state.variables[0]);
    if (!drive(output, Node{Op::State}, {}, instance.line)) return false;
    stateNets_.push_back(output);
  }
  std::vector<Operand> operands;
  for (std::size_t s = 0; s < cell.states.size(); ++s) {
    const LibertyState& state = cell.states[s];
    std::string data = state.data;
    if (state.kind == LibertyState::Kind::Statetable) {
      std::string error;
      if (!statetableData(state, cell, data, error)) {
        return fail(instance.line,
                    "the statetable of cell " + quoted(cell.name) + " is not read: " + error);
      }
    }
    if (data.empty()) {
      return fail(instance.line, "the state of cell " + quoted(cell.name) + " has no data input");
    }
    std::uint32_t function = 0;
    if (!prepare(cell, data, state.line, "data input", function)) return false;
    if (!operandsOf(prepared[function], instance, cell, operands)) return false;
    StateElement element{stateNets_[s], 0, index, {}, false};
    if (dataPin(prepared[function], operands, element)) {
      graph_->states.push_back(std::move(element));
      continue;
    }
    const std::uint32_t net = ownNet(instance, "next_state");
    if (!driveCell(net, index, function, operands)) return false;
    element.data = net;
    element.pin = "next_state";
    graph_->states.push_back(std::move(element));
  }
  return true;
}

// A data input that is one pin, or its complement, is that pin's net: the
// register adds no gate for it. Logic before the state is a node.
bool Expansion::dataPin(const PreparedFunction& function, const std::vector<Operand>& operands,
                        StateElement& element) const {
  const std::vector<FunctionNode>& nodes = function.function.nodes;
  const bool inverted = nodes.size() == 2 && nodes[1].kind == FunctionNode::Not;
  if (!(nodes.size() == 1 || inverted) || nodes[0].kind != FunctionNode::Name ||
      operands[0].kind != Operand::Net || function.operands[0].pin < 0) {
    return false;
  }
  element.data = operands[0].index;
  element.pin = function.labels[0];
  element.inverted = inverted;
  return true;
}

// A net of the cell's own (its state, or the logic before it), named
// INSTANCE/NAME so that reports can show it.
std::uint32_t Expansion::ownNet(const Instance& instance, std::string_view name) {
  if (name.empty()) return newNet();
  return graph_->netNamed(std::string(instanceName(*graph_, instance)) + "/" + std::string(name));
}

bool Expansion::driveCell(std::uint32_t net, std::uint32_t index, std::uint32_t function,
                          const std::vector<Operand>& operands) {
  graph_->cellOutputs.push_back({index, function});
  Node node{Op::Cell};
  node.cell = static_cast<std::uint32_t>(graph_->cellOutputs.size() - 1);
  return drive(net, node, operands, graph_->instances[index].line);
}

// One node per connected output pin that is not a state's own.
bool Expansion::expandOutputs(std::uint32_t index, const LibertyCell& cell,
                              const std::vector<bool>& done) {
  const Instance instance = graph_->instances[index];
  std::vector<Operand> operands;
  for (std::size_t p = 0; p < cell.pins.size(); ++p) {
    const LibertyPin& pin = cell.pins[p];
    // An inout pin counts as an output when it has a function; without one it is passed over in
    // silence, unlike a connected plain output.
    const bool output = pin.direction == LibertyPin::Direction::Output ||
                        (pin.direction == LibertyPin::Direction::Inout && !pin.function.empty());
    if (done[p] || !output || pinConnection_[p] == nullptr) continue;
    const std::uint32_t net = netOf(p);
    if (net == kNone) {
      return fail(instance.line,
                  "output pin " + quoted(pin.name) + " of instance " +
                      quoted(graph_->textAt(instance.nameOffset, instance.nameLength)) +
                      " is connected to a constant");
    }
    if (pin.function.empty()) {
      return fail(instance.line, "output pin " + quoted(pin.name) + " of cell " +
                                     quoted(cell.name) + " has no function");
    }
    std::uint32_t function = 0;
    if (!prepare(cell, pin.function, pin.functionOn, "function of pin " + quoted(pin.name),
                 function) ||
        !operandsOf(prepared[function], instance, cell, operands) ||
        !driveCell(net, index, function, operands)) {
      return false;
    }
  }
  return true;
}

// The module named `top`, or else the one module no other instantiates;
// null after a message.
ModuleGraph* chooseTop(std::vector<ModuleGraph>& modules, std::string_view top,
                       Diagnostics& diagnostics) {
  std::unordered_set<std::string> instantiated;
  for (const ModuleGraph& module : modules) {
    for (const Instance& instance : module.instances) {
      instantiated.emplace(module.textAt(instance.cellOffset, instance.cellLength));
    }
  }
  ModuleGraph* chosen = nullptr;
  if (!top.empty()) {
    for (ModuleGraph& module : modules) {
      if (module.name == top) chosen = &module;
    }
    if (chosen == nullptr) {
      diagnostics.error("no module " + quoted(top) + " in " + quoted(diagnostics.file()));
      return nullptr;
    }
  } else {
    std::string candidates;
    std::size_t count = 0;
    for (ModuleGraph& module : modules) {
      if (instantiated.count(module.name) != 0) continue;
      candidates += (candidates.empty() ? "" : ", ") + quoted(module.name);
      if (count++ == 0) chosen = &module;
    }
    if (count > 1) {
      diagnostics.error("several top modules (" + candidates + "); choose one with --top-module");
      return nullptr;
    }
    if (chosen == nullptr) {
      diagnostics.error("no top module: every module is instantiated by another");
      return nullptr;
    }
  }
  return chosen;
}

}  // namespace

// Library cells are expanded during the parse, modules are inlined once the top is known, and what
// remains is checked before the graph is folded into the netlist. The text is taken by value, so
// it can be released here before the folding starts.
bool readCellVerilog(std::string text, const CellLibrary& library, std::string_view top,
                     Netlist& netlist, Diagnostics& diagnostics) {
  std::vector<ModuleGraph> modules;
  Expansion expansion(library, diagnostics);
  if (!verilog::parseCellModules(text, modules, diagnostics, &expansion)) return false;
  ModuleGraph* chosen = chooseTop(modules, top, diagnostics);
  if (chosen == nullptr) return false;
  ModuleGraph& graph = *chosen;
  // Each net becomes a signal or none: reserved once, so that the growth of
  // the netlist's tables does not double what they hold at the peak.
  netlist.signals.reserve(graph.nets.size() + graph.instances.size() / 8);
  netlist.nameText.reserve(graph.nameText.size());
  if (!expansion.flatten(graph, modules)) return false;
  // Names are looked up only while parsing; the other modules are done with.
  std::vector<std::uint32_t>().swap(graph.netSlots);
  // The other modules are emptied in place and not erased, because graph is a reference into this
  // vector.
  for (ModuleGraph& module : modules) {
    if (&module != &graph) module = ModuleGraph{};
  }
  for (const auto& [net, line] : graph.inputs) {
    if (!defineInput(netlist, namedSignal(netlist, graph.netName(net)), line, diagnostics)) {
      return false;
    }
  }
  // Must come after flatten, which takes the instances of modules, and before the text is
  // released, since the messages read names from it.
  if (!expansion.check(graph)) return false;
  netlist.skippedCells += graph.skippedCells;
  // Swapping with an empty vector gives the memory back, where clear would keep it. No instance is
  // expanded after this point, and the nodes hold operands of their own.
  std::vector<Connection>().swap(graph.connections);
  std::vector<Operand>().swap(graph.bits);
  // The instance and cell names the folding writes in `! cells:` move out of
  // the source, which goes: 89 of the bytes per instance on sky130 netlists.
  std::unordered_map<std::string, std::uint32_t> cellAt;
  std::string own;
  for (Instance& instance : graph.instances) {
    const std::string_view name =
        instance.ownName
            ? std::string_view(graph.ownText).substr(instance.nameOffset, instance.nameLength)
            : graph.textAt(instance.nameOffset, instance.nameLength);
    // For instances u1 and u2 of NAND2, own becomes 'u1NAND2u2': the name u1 at 0, NAND2 once at 2
    // for both, and u2 at 7. A separate string is built, since the old names are still being read
    // from ownText and text.
    instance.nameOffset = static_cast<std::uint32_t>(own.size());
    own += name;
    const std::string cell(graph.textAt(instance.cellOffset, instance.cellLength));
    const auto [found, fresh] = cellAt.emplace(cell, static_cast<std::uint32_t>(own.size()));
    if (fresh) own += cell;
    instance.cellOffset = found->second;
  }
  graph.ownText.swap(own);
  // Both places now hold the same characters, so an instance's name is found whether ownName is
  // set or not. graph.text must be moved off the source before the next line frees it.
  graph.text = graph.ownText;
  std::string().swap(text);
  return verilog::foldModule(graph, netlist, diagnostics, &expansion.prepared);
}

}  // namespace netlist
