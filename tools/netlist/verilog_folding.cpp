// The folding of a parsed Verilog module into the netlist's gates.
#include "tools/netlist/verilog_folding.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "circuit/gate.h"
#include "tools/netlist/liberty_function.h"

namespace netlist::verilog {

namespace {

// Turns a parsed module graph into the gates, flip-flops and outputs of a netlist, reducing each
// net it visits to a constant or a signal. foldModule builds a Folding and calls run, which sizes
// the walk tables, evaluates driven nets and outputs, and ends with defineStates. evaluate walks
// from a net towards inputs and flip-flops on its own stack; once a node's operands are settled,
// finishNode or finishCell folds it to a constant or defines its gate. The state and value tables
// are shared by these walks, so a net settled by one is reused by the next. An error returns false
// up the whole chain.
struct Value {
  std::int8_t constant = -1;  ///< 0 or 1, or -1 for a signal
  // Has a meaning only while constant is -1; readers test constant first.
  SignalId signal = 0;
};

// Holds references to the graph, netlist and diagnostics, which must outlive it. The tables are
// indexed like the graph's nets and nodes, so the graph must not grow during a fold.
class Folding {
 public:
  Folding(const ModuleGraph& graph, Netlist& netlist, Diagnostics& diagnostics,
          const std::vector<PreparedFunction>* prepared = nullptr)
      : graph_(graph),
        prepared_(prepared),
        nets_(graph.nets),
        nodes_(graph.nodes),
        operands_(graph.operands),
        netlist_(netlist),
        diagnostics_(diagnostics) {}

  bool run();

 private:
  bool evaluate(std::uint32_t net);
  [[nodiscard]] std::vector<bool> liveNets() const;
  bool finishNode(std::uint32_t index);
  bool finishCell(const Node& node, Value& result);
  bool defineStates();
  Value operandValue(const Operand& operand, std::int64_t line);

  const ModuleGraph& graph_;
  // Null for a module without cells. It also switches on the pruning of unread nets in run, and
  // finishCell reads it without a test, so a graph with Cell nodes has to come with it.
  const std::vector<PreparedFunction>* prepared_;
  const std::vector<Net>& nets_;
  const std::vector<Node>& nodes_;
  const std::vector<Operand>& operands_;
  Netlist& netlist_;
  Diagnostics& diagnostics_;

  // Walk state: 0 not reached, 1 in progress, 2 done.
  std::vector<std::uint8_t> netState_, nodeState_;
  // An entry holds a result once the matching state is 2; before that it is the default signal 0,
  // which must not be read as an answer.
  std::vector<Value> netValue_, nodeValue_;
  std::vector<bool> assumed_;  ///< reached again while in progress
};

// Gives the value a node sees on one operand. Node operands must be finished already, which
// evaluate ensures by its stack order; a net may still be in progress, and then its name stands in
// for the result.
Value Folding::operandValue(const Operand& operand, std::int64_t line) {
  Value value;
  if (operand.kind == Operand::Zero || operand.kind == Operand::One) {
    value.constant = operand.kind == Operand::One ? 1 : 0;
    return value;
  }
  if (operand.kind == Operand::Node) {
    value = nodeValue_[operand.index];
  } else if (netState_[operand.index] == 2) {
    value = netValue_[operand.index];
  } else {
    // Reached again while in progress: a loop, unless the net turns out a gate.
    assumed_[operand.index] = true;
    // The gate that later drives this net takes its target from the same name, so a loop through a
    // gate closes on the right signal. If no such gate comes, evaluate finds assumed_ set and
    // reports the loop.
    value.signal = namedSignal(netlist_, graph_.netName(operand.index));
  }
  // Constants are folded away and leave no use behind; only a signal is recorded with the line
  // that reads it.
  if (value.constant < 0) noteUse(netlist_, value.signal, line);
  return value;
}

// Splits the operands into signals and counts of ones and zeros, then either stores a constant or
// defines one gate over the signals. For example and(y, a, 1) leaves the single signal a, while
// and(y, a, 0) becomes the constant 0 and defines nothing.
bool Folding::finishNode(std::uint32_t index) {
  const Node& node = nodes_[index];
  std::vector<SignalId> signals;
  int ones = 0;
  int zeros = 0;
  Value last;
  for (std::uint32_t k = 0; k < node.operandCount; ++k) {
    last = operandValue(operands_[node.operandBegin + k], node.line);
    if (last.constant < 0) {
      signals.push_back(last.signal);
    } else {
      (last.constant != 0 ? ones : zeros) += 1;
    }
  }
  Value& result = nodeValue_[index];
  if (node.op == Op::Alias) {
    // An alias has one operand, so last is its whole value and no gate is made. Names that are
    // joined by assigns thus share one signal.
    result = last;
    return true;
  }
  if (node.op == Op::Cell) return finishCell(node, result);
  // The gate over what is not constant, or the constant it folds to: a 0
  // decides an AND, a 1 an OR, and each 1 into an XOR inverts it.
  GateType type = GateType::And;
  bool inverted = false;
  int decided = -1;
  switch (node.op) {
    case Op::And:
    case Op::Nand:
      inverted = node.op == Op::Nand;
      // With no signals and no zero, every operand was 1, so the AND is 1. The inversion for NAND
      // is applied later, where decided is turned into the result.
      if (zeros > 0 || signals.empty()) decided = zeros > 0 ? 0 : 1;
      break;
    case Op::Or:
    case Op::Nor:
      type = GateType::Or;
      inverted = node.op == Op::Nor;
      if (ones > 0 || signals.empty()) decided = ones > 0 ? 1 : 0;
      break;
    case Op::Xor:
    case Op::Xnor:
      type = GateType::Xor;
      // An XNOR and an odd number of ones cancel each other: xnor(a, 1) has both, so it is not
      // inverted and passes a on, while xor(a, 1) becomes an inverter.
      inverted = (node.op == Op::Xnor) != (ones % 2 == 1);
      // The ones are already counted in inverted, so the base is 0: xor(1, 0) gives 1 - 0 = 1 and
      // xor(1, 1) gives 0.
      if (signals.empty()) decided = 0;
      break;
    default:  // Inv, Buf
      inverted = node.op == Op::Inv;
      if (signals.empty()) decided = last.constant;
      break;
  }
  if (decided >= 0) {
    result.constant = static_cast<std::int8_t>(inverted ? 1 - decided : decided);
    return true;
  }
  // A single remaining signal needs no real AND, OR or XOR: it is either inverted or passed
  // through, and an AND of one input serves as the buffer.
  if (signals.size() == 1) {
    type = inverted ? GateType::Inv : GateType::And;
  } else if (inverted) {
    type = type == GateType::And  ? GateType::Nand
           : type == GateType::Or ? GateType::Nor
                                  : GateType::Xnor;
  }
  // The gate takes the name of the net it drives, so that readers and loops find it by name. A
  // node inside an expression has no owner and gets an anonymous signal.
  const SignalId target = node.owner == kNone || nets_[node.owner].nameLength == 0
                              ? anonymousSignal(netlist_)
                              : namedSignal(netlist_, graph_.netName(node.owner));
  if (!defineGate(netlist_, target, typeCode(type), signals, node.line, diagnostics_)) {
    return false;
  }
  result.signal = target;
  return true;
}

// The nets from which a path reaches an output or a flip-flop: a cell output
// outside them (a QN pin left dangling, a clock buffer) is no node at all.
std::vector<bool> Folding::liveNets() const {
  // Nets and nodes are marked separately, since an operand can point to a node directly. The marks
  // also end the walk on loops, because a marked entry is not expanded again.
  std::vector<bool> live(nets_.size(), false);
  std::vector<bool> liveNode(nodes_.size(), false);
  std::vector<Operand> work;
  for (const auto& [net, line] : graph_.outputs) work.push_back({Operand::Net, net});
  for (const StateElement& state : graph_.states) {
    work.push_back({Operand::Net, state.output});
    // Both sides of a state are roots, so logic that only feeds a flip-flop stays even when no
    // output can be reached from it.
    work.push_back({Operand::Net, state.data});
  }
  while (!work.empty()) {
    const Operand operand = work.back();
    work.pop_back();
    std::uint32_t node = operand.index;
    if (operand.kind == Operand::Net) {
      if (live[operand.index]) continue;
      live[operand.index] = true;
      node = nets_[operand.index].driver;
      if (node == kNone) continue;
    } else if (operand.kind != Operand::Node) {
      // Constant operands lead nowhere.
      continue;
    }
    if (liveNode[node]) continue;
    liveNode[node] = true;
    const Node& entry = nodes_[node];
    for (std::uint32_t k = 0; k < entry.operandCount; ++k) {
      work.push_back(operands_[entry.operandBegin + k]);
    }
  }
  return live;
}

// Settles root and whatever it depends on, depth first. A frame is met twice: the first time it
// marks its entry as in progress and pushes what is missing, the second time it finds those
// results ready and finishes. Calling it again for a settled net returns at once.
bool Folding::evaluate(std::uint32_t root) {
  if (netState_[root] == 2) return true;
  struct Frame {
    bool isNet;
    std::uint32_t index;
    bool expanded;
  };
  std::vector<Frame> stack{{true, root, false}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.isNet) {
      const std::uint32_t net = frame.index;
      // A net can be on the stack twice, as for and(y, a, a), where both operands are pushed
      // before either is settled. The later frame is dropped here.
      if (netState_[net] == 2 || (netState_[net] == 1 && !frame.expanded)) {
        stack.pop_back();
        continue;
      }
      const Net& entry = nets_[net];
      if (!frame.expanded) {
        // The walk stops at a flip-flop's output, so feedback through a register is no
        // combinational loop. Its data side is evaluated separately in defineStates.
        if (entry.driver == kNone || nodes_[entry.driver].op == Op::State) {
          // An input, a flip-flop, or a signal nothing drives (reported when it is used).
          netValue_[net].signal = entry.nameLength == 0
                                      ? anonymousSignal(netlist_)
                                      : namedSignal(netlist_, graph_.netName(net));
          netState_[net] = 2;
          stack.pop_back();
          continue;
        }
        // Must be set before the push_back below, which may move the stack's storage and leave
        // frame dangling; nothing touches frame after a push.
        frame.expanded = true;
        netState_[net] = 1;
        if (nodeState_[entry.driver] != 2) stack.push_back({false, entry.driver, false});
        continue;
      }
      // Second visit: the driver was finished above this frame, so its value can be taken over.
      const Value value = nodeValue_[entry.driver];
      netValue_[net] = value;
      netState_[net] = 2;
      // Someone has already been given this net's name as its signal, which holds only if a gate
      // defines that name. With assign a = b and assign b = a, b reads a while a is in progress,
      // and a then ends as an alias of itself. A constant result defines no gate either.
      if (assumed_[net] && (value.constant >= 0 || nodes_[entry.driver].op == Op::Alias)) {
        diagnostics_.error(entry.drivenOn,
                           "combinational loop through " + quoted(graph_.netName(net)));
        return false;
      }
      stack.pop_back();
      continue;
    }
    const std::uint32_t index = frame.index;
    if (!frame.expanded) {
      frame.expanded = true;
      nodeState_[index] = 1;
      const Node& node = nodes_[index];
      // Pushed last to first, so that the first operand is popped and evaluated first and signals
      // are created in the order of the operands.
      for (std::uint32_t k = node.operandCount; k-- > 0;) {
        const Operand& operand = operands_[node.operandBegin + k];
        // Only untouched nets are pushed. One in progress is left alone, or a loop would push
        // frames without end; operandValue deals with it.
        if (operand.kind == Operand::Net && netState_[operand.index] == 0) {
          stack.push_back({true, operand.index, false});
        } else if (operand.kind == Operand::Node && nodeState_[operand.index] == 0) {
          stack.push_back({false, operand.index, false});
        }
      }
      continue;
    }
    stack.pop_back();
    if (!finishNode(index)) return false;
    // Marked after finishNode, so that a node shared by several readers is finished once and its
    // gate is not defined again.
    nodeState_[index] = 2;
  }
  return true;
}

// The tables are filled before the first evaluate, which indexes them unchecked. Driven nets come
// first, in the order they were driven, so that gates exist before outputs and flip-flops refer to
// them.
bool Folding::run() {
  netState_.assign(nets_.size(), 0);
  netValue_.assign(nets_.size(), Value{});
  assumed_.assign(nets_.size(), false);
  nodeState_.assign(nodes_.size(), 0);
  nodeValue_.assign(nodes_.size(), Value{});
  const std::vector<bool> live = prepared_ != nullptr ? liveNets() : std::vector<bool>();
  for (const std::uint32_t net : graph_.driven) {
    // live is empty for a module without cells, and then every driven net is folded. Otherwise a
    // net outside it is passed over, and only those driven by a cell are counted.
    if (!live.empty() && !live[net]) {
      if (nodes_[nets_[net].driver].op == Op::Cell) ++netlist_.unreadCellOutputs;
      continue;
    }
    if (!evaluate(net)) return false;
  }
  std::unordered_map<std::string, std::int64_t> constantNames;  ///< name -> first line
  for (const auto& [net, line] : graph_.outputs) {
    // Settles outputs that nothing drives, such as an input that is also an output; the others are
    // done already.
    if (!evaluate(net)) return false;
    const Value value = netValue_[net];
    const std::string name(graph_.netName(net));
    if (value.constant >= 0) {
      // A constant output does not reach addOutput, so a repeated declaration has to be caught
      // here.
      const auto [first, fresh] = constantNames.emplace(name, line);
      if (!fresh) {
        diagnostics_.warning(line, "output " + quoted(name) + " declared again (first on line " +
                                       std::to_string(first->second) + "); the repeat is ignored");
        continue;
      }
      diagnostics_.warning(line, "output " + quoted(name) + " is constant " +
                                     std::to_string(value.constant) + "; left out");
      netlist_.constantOutputs.push_back({name, value.constant != 0});
      continue;
    }
    // With assign y = a the output y carries the signal a, so the name y is handed over as well.
    // When a gate drives y the names agree and no second name is given.
    const bool own = signalName(netlist_, value.signal) == name;
    addOutput(netlist_, value.signal, line, diagnostics_, own ? std::string_view{} : name);
  }
  return defineStates();
}

void noteCell(Netlist& netlist, const ModuleGraph& graph, std::uint32_t index, SignalId signal) {
  const Instance& instance = graph.instances[index];
  setCell(netlist, signal, graph.textAt(instance.nameOffset, instance.nameLength),
          graph.textAt(instance.cellOffset, instance.cellLength));
}

// The cell's function over what its operands turned out to be: constants
// bound into it, the rest the node's inputs; the gate type it computes, or
// the stand-in AND and the function in `! functions:`.
bool Folding::finishCell(const Node& node, Value& result) {
  const CellOutput& output = graph_.cellOutputs[node.cell];
  const PreparedFunction& prepared = (*prepared_)[output.function];
  std::vector<Value> values;
  for (std::uint32_t k = 0; k < node.operandCount; ++k) {
    values.push_back(operandValue(operands_[node.operandBegin + k], node.line));
  }
  std::vector<SignalId> signals;
  std::vector<std::string> labels;
  // Maps an operand to its place among the signals, or -1 for a constant: operands A, 1, B give
  // signals A, B and positions 0, -1, 1.
  std::vector<std::int32_t> position(values.size(), -1);
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (values[k].constant >= 0) continue;
    position[k] = static_cast<std::int32_t>(signals.size());
    signals.push_back(values[k].signal);
    labels.push_back(prepared.labels[k]);
  }
  const std::size_t names = prepared.function.names.size();
  // binding and shown describe the same substitution, once for the truth table and once for the
  // written function. Both are indexed by the function's names, not by the operands, as two names
  // may read one operand.
  std::vector<std::int32_t> binding(names);
  std::vector<std::string> shown(names);
  for (std::size_t n = 0; n < names; ++n) {
    const std::uint32_t k = prepared.operandOfName[n];
    const bool inverted = prepared.invertedName[n];
    if (values[k].constant >= 0) {
      // A constant 1 read through an inverted name counts as 0, and a 0 as 1.
      const bool one = (values[k].constant != 0) != inverted;
      binding[n] = one ? kBindOne : kBindZero;
      shown[n] = one ? "1" : "0";
    } else {
      binding[n] = inverted ? bindInverted(position[k]) : position[k];
      shown[n] = (inverted ? "!" : "") + prepared.labels[k];
    }
  }
  std::optional<std::int32_t> type;
  // Above this limit no table is built, so type stays empty and the cell is kept with its written
  // function, without a check for a constant.
  if (signals.size() <= kMaxTruthTableInputs) {
    const TruthTable table = truthTable(prepared.function, binding, signals.size());
    const int constant = constantValue(table);
    // The function may be constant although signals remain. Returning here leaves no gate and no
    // cell note for the instance.
    if (constant >= 0) {
      result.constant = static_cast<std::int8_t>(constant);
      return true;
    }
    type = gateTypeOf(table);
  }
  const SignalId target = node.owner == kNone || nets_[node.owner].nameLength == 0
                              ? anonymousSignal(netlist_)
                              : namedSignal(netlist_, graph_.netName(node.owner));
  if (!defineGate(netlist_, target, type.value_or(typeCode(GateType::And)), signals, node.line,
                  diagnostics_)) {
    return false;
  }
  // Follows defineGate because the function is attached to the gate's signal. labels is in the
  // order of signals, and shown uses the same labels, so the text and the inputs match.
  if (!type) setFunction(netlist_, target, labels, writeLibertyFunction(prepared.function, shown));
  noteCell(netlist_, graph_, output.instance, target);
  result.signal = target;
  return true;
}

// Runs last and turns each state element into a flip-flop from its data signal to its output
// signal. The evaluate calls cover nets that run did not reach, such as a data pin tied straight
// to an input.
bool Folding::defineStates() {
  for (const StateElement& state : graph_.states) {
    if (!evaluate(state.output) || !evaluate(state.data)) return false;
    const Value output = netValue_[state.output];
    const Value data = netValue_[state.data];
    const std::int64_t line = graph_.instances[state.instance].line;
    // A flip-flop is defined between two signals, so a data net that folded to 0 or 1 has nothing
    // to connect and stops the fold.
    if (data.constant >= 0) {
      diagnostics_.error(line, "the data input of a flip-flop or latch is constant " +
                                   std::to_string(data.constant));
      return false;
    }
    noteUse(netlist_, data.signal, line);
    if (!defineFlipFlop(netlist_, output.signal, data.signal, line, diagnostics_)) return false;
    noteCell(netlist_, graph_, state.instance, output.signal);
    const Instance& instance = graph_.instances[state.instance];
    setCutPin(netlist_, output.signal, graph_.textAt(instance.nameOffset, instance.nameLength),
              state.pin, state.inverted);
  }
  return true;
}

}  // namespace

// Each call gets its own Folding, so no walk state carries over from one module to another.
bool foldModule(const ModuleGraph& graph, Netlist& netlist, Diagnostics& diagnostics,
                const std::vector<PreparedFunction>* prepared) {
  Folding folding(graph, netlist, diagnostics, prepared);
  return folding.run();
}

}  // namespace netlist::verilog
