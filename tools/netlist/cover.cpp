// Covers in dependency order, constant substitution, the one-gate forms and
// the cube decomposition. Linear in the size of the covers, apart from the
// XOR test, which counts distinct rows in a hash set.
#include "tools/netlist/cover.h"

#include <limits>
#include <unordered_set>

#include "circuit/gate.h"
#include "tools/netlist/expression.h"
#include "tools/netlist/topological_order.h"

namespace netlist {

namespace {

// Turns truth-table covers, rows of '0', '1' and '-' that list where a signal is 1 (on-set) or 0
// (off-set), into netlist gates. Covers are first collected into flat pools shared by the whole
// set, each claiming its target signal. Building then sorts them so that inputs come before users,
// folds in constants found so far, and emits one gate, one node with a function, or inverters and
// ANDs under an OR or NOR. Constants found this way stay in a per-signal table, which the final
// settling step reads to drop outputs and turn flip-flops into inputs, so it has to run after
// building.
constexpr SignalId kNone = std::numeric_limits<SignalId>::max();

std::int32_t code(GateType type) {
  return typeCode(type);
}

// The gate of one cube of `literal` characters ('0' or '1') over all inputs:
// AND of the inputs (on-set 1s), NOR (on-set 0s), NAND and OR off-set.
std::int32_t cubeGate(char literal, bool onSet, std::size_t width) {
  // With one input the gate is a buffer or an inverter, and a one-input AND serves as the buffer.
  // Off-set '0' gives AND: the output is 0 exactly when the input is 0.
  if (width == 1) {
    return (literal == '1') == onSet ? code(GateType::And) : code(GateType::Inv);
  }
  // For off-set rows the cube says when the output is 0: "11" gives NAND, "00" gives OR.
  if (literal == '1') return onSet ? code(GateType::And) : code(GateType::Nand);
  return onSet ? code(GateType::Nor) : code(GateType::Or);
}

std::string shown(const Netlist& netlist, SignalId id) {
  const std::string_view name = signalName(netlist, id);
  return name.empty() ? "(unnamed " + std::to_string(id) + ")" : std::string(name);
}

}  // namespace

// Every row must hold `width` characters. An empty result means no single gate was found, and
// define() then goes on to its other forms.
CoverGate recogniseCover(std::size_t width, std::span<const std::string> rows, bool onSet) {
  if (width == 0 || rows.empty()) return {};
  // One cube with every input, all of one polarity.
  if (rows.size() == 1) {
    const std::string& row = rows[0];
    for (char c : row) {
      if (c != row[0] || c == '-') return {};
    }
    return {true, cubeGate(row[0], onSet, width)};
  }
  // One literal per row, every input once, all of one polarity: OR of the
  // inputs (on-set 1s), NAND (on-set 0s), NOR and AND off-set.
  if (rows.size() == width) {
    // As there are as many rows as inputs, giving each row one literal on an input not seen before
    // covers all inputs. "1--", "-1-", "--1" is OR as an on-set and NOR as an off-set.
    std::vector<bool> seen(width, false);
    char polarity = 0;
    bool single = true;
    for (const std::string& row : rows) {
      std::size_t literal = width;
      for (std::size_t i = 0; i < width && single; ++i) {
        if (row[i] == '-') continue;
        // Fails on a second literal in the row, an input an earlier row used, or a mixed polarity.
        if (literal != width || seen[i] || (polarity != 0 && row[i] != polarity)) single = false;
        literal = i;
        polarity = row[i];
      }
      // `literal == width` means the row is all '-', which names no input.
      if (!single || literal == width) {
        single = false;
        break;
      }
      seen[literal] = true;
    }
    if (single) {
      if (polarity == '1') return {true, onSet ? code(GateType::Or) : code(GateType::Nor)};
      return {true, onSet ? code(GateType::Nand) : code(GateType::And)};
    }
  }
  // Every minterm of one parity, each fully specified: XOR (odd on-set) or XNOR.
  if (width >= 2 && width <= 31 && rows.size() >= (std::size_t{1} << (width - 1))) {
    // -1 until the first row sets the parity that the others must share.
    int parity = -1;
    // Rows may repeat, so distinct ones are counted: "01", "01" has enough rows for two inputs but
    // is no XOR. The views point into `rows`, which outlives the set.
    std::unordered_set<std::string_view> distinct;
    for (const std::string& row : rows) {
      int ones = 0;
      for (char c : row) {
        if (c == '-') return {};
        ones += c == '1';
      }
      if (parity == -1) parity = ones % 2;
      if (ones % 2 != parity) return {};
      distinct.insert(row);
    }
    // Exactly 2^(width-1) minterms have a given parity, so reaching that count proves none is
    // missing. "01", "10" is odd: XOR as an on-set, XNOR as an off-set.
    if (distinct.size() == (std::size_t{1} << (width - 1))) {
      return {true, (parity == 1) == onSet ? code(GateType::Xor) : code(GateType::Xnor)};
    }
  }
  return {};
}

// The claim comes first, so a refused target leaves the pools untouched.
bool CoverSet::add(Netlist& netlist, SignalId target, std::span<const SignalId> inputs,
                   std::span<const std::string> rows, bool onSet, std::int64_t position,
                   Diagnostics& diagnostics) {
  if (!claimDefinition(netlist, target, position, diagnostics)) return false;
  // The offsets are the pool sizes before anything is appended. Indexes rather than pointers are
  // kept because the pools move as they grow.
  Cover cover{target,
              static_cast<std::uint32_t>(inputs_.size()),
              static_cast<std::uint32_t>(inputs.size()),
              static_cast<std::uint32_t>(rowText_.size()),
              static_cast<std::uint32_t>(rows.size()),
              onSet,
              position};
  for (SignalId input : inputs) {
    inputs_.push_back(input);
    noteUse(netlist, input, position);
  }
  // Rows are joined without separators; define() cuts them apart by the input count, so a row of
  // another length would shift all that follow.
  for (const std::string& row : rows) rowText_ += row;
  covers_.push_back(cover);
  return true;
}

bool CoverSet::addConstant(Netlist& netlist, SignalId target, bool value, std::int64_t position,
                           Diagnostics& diagnostics) {
  // A row over no inputs sets no condition and always holds, so one such on-set row is constant 1,
  // and an on-set without rows is constant 0.
  const std::string row;
  return value ? add(netlist, target, {}, std::span<const std::string>(&row, 1), true, position,
                     diagnostics)
               : add(netlist, target, {}, {}, true, position, diagnostics);
}

// Covers in dependency order; a loop is named in signal order as the
// writer names it.
bool CoverSet::order(const Netlist& netlist, std::vector<std::uint32_t>& sorted,
                     Diagnostics& diagnostics) const {
  // Maps each signal to the cover that defines it; kNoNode marks signals without one.
  std::vector<std::uint32_t> coverOf(netlist.signals.size(), kNoNode);
  for (std::uint32_t k = 0; k < covers_.size(); ++k) coverOf[covers_[k].target] = k;
  std::vector<std::uint32_t> roots(covers_.size());
  for (std::uint32_t k = 0; k < covers_.size(); ++k) roots[k] = k;
  std::vector<std::uint32_t> loop;
  const auto degree = [&](std::uint32_t k) { return covers_[k].inputCount; };
  const auto source = [&](std::uint32_t k, std::uint32_t i) {
    return coverOf[inputs_[covers_[k].inputsBegin + i]];
  };
  if (topologicalOrder(covers_.size(), roots, degree, source, sorted, loop)) return true;
  diagnostics.error(covers_[loop.front()].position,
                    "combinational loop: " + loopText(loop, [&](std::uint32_t k) {
                      return shown(netlist, covers_[k].target);
                    }));
  return false;
}

// A `! functions:` line holds its head, the item and its node number.
bool CoverSet::keepWhole(Netlist& netlist, const Cover& cover, std::span<const SignalId> used,
                         std::span<const std::string> rows, bool& kept, Diagnostics& diagnostics) {
  // sizeof counts the terminating null of each literal, so this is 198 - 14 - 12 = 172 characters.
  constexpr std::size_t kRoom = 198 - sizeof("! functions: ") - sizeof("=2147483647");
  // A gate line of that many inputs fits whatever their numbers.
  constexpr std::size_t kMaxInputs = (198 - sizeof("2147483647 AND")) / 11;
  // Returning true with `kept` false means the cover does not fit and define() must build it from
  // gates; false is reserved for errors.
  kept = false;
  if (used.size() > kMaxInputs) {
    diagnostics.warning(cover.position, quoted(shown(netlist, cover.target)) + " has " +
                                            std::to_string(used.size()) +
                                            " inputs, too many to keep as one node; written as "
                                            "gates");
    return true;
  }
  const std::vector<std::string> pins = positionalPins(used.size());
  std::size_t length = 1;
  for (const std::string& pin : pins) length += pin.size() + 1;
  const std::string expression =
      expressions_.expression(used.size(), rows, cover.onSet, length < kRoom ? kRoom - length : 0);
  length += expression.size();
  if (length > kRoom) {
    diagnostics.warning(cover.position, "the function of " + quoted(shown(netlist, cover.target)) +
                                            " is too long to keep as one node; written as gates");
    return true;
  }
  kept = true;
  // AND is only the type the node is entered with; the cover's logic is in the expression attached
  // to it below.
  if (!defineGate(netlist, cover.target, code(GateType::And), used, cover.position, diagnostics)) {
    return false;
  }
  setFunction(netlist, cover.target, pins, expression);
  return true;
}

// Returns one shared inverter per source, made on first request, or kNone if it could not be
// defined.
SignalId CoverSet::inverterOf(Netlist& netlist, SignalId source, std::int64_t position,
                              Diagnostics& diagnostics) {
  // Anonymous signals made while building lengthen netlist.signals beyond the size build() gave
  // this table.
  if (source >= inverter_.size()) inverter_.resize(netlist.signals.size(), kNone);
  if (inverter_[source] != kNone) return inverter_[source];
  const SignalId inverter = anonymousSignal(netlist);
  if (!defineGate(netlist, inverter, code(GateType::Inv), std::span<const SignalId>(&source, 1),
                  position, diagnostics)) {
    return kNone;
  }
  inverter_[source] = inverter;
  return inverter;
}

bool CoverSet::define(Netlist& netlist, const Cover& cover, Diagnostics& diagnostics) {
  const std::span<const SignalId> inputs(inputs_.data() + cover.inputsBegin, cover.inputCount);
  const std::string_view text(rowText_.data() + cover.rowsBegin,
                              std::size_t{cover.inputCount} * cover.rowCount);
  // Rows that survive the constant inputs, and the inputs they still name.
  std::vector<bool> live(inputs.size(), false);
  std::vector<std::string_view> kept;
  for (std::uint32_t r = 0; r < cover.rowCount; ++r) {
    const std::string_view row = text.substr(std::size_t{r} * inputs.size(), inputs.size());
    bool survives = true;
    for (std::size_t i = 0; i < inputs.size() && survives; ++i) {
      const int value = constantOf(inputs[i]);
      // A literal that contradicts a constant input can never hold, so its row goes. With b
      // constant 0, rows "1-" and "-1" over a, b leave only "1-", and the cover shrinks to a
      // buffer of a.
      if (value >= 0 && row[i] != '-' && row[i] - '0' != value) survives = false;
    }
    if (!survives) continue;
    kept.push_back(row);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      // Inputs that are constant, or '-' in every surviving row, never become live and so do not
      // reach the gate.
      if (row[i] != '-' && constantOf(inputs[i]) < 0) live[i] = true;
    }
  }
  std::vector<SignalId> used;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (live[i]) used.push_back(inputs[i]);
  }
  std::vector<std::string> rows;
  bool always = false;  // some row holds whatever the inputs
  for (std::string_view row : kept) {
    std::string reduced;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (live[i]) reduced += row[i];
    }
    if (reduced.find_first_not_of('-') == std::string::npos) always = true;
    rows.push_back(std::move(reduced));
  }
  if (rows.empty() || always) {
    // No gate is made; the value is recorded for covers later in the order. With no rows left an
    // on-set is 0 and an off-set 1; a row that always holds gives the reverse.
    constant_[cover.target] = static_cast<std::int8_t>(always == cover.onSet ? 1 : 0);
    return true;
  }

  netlist.signals[cover.target].definedOn = 0;  // the claim becomes the definition
  const CoverGate gate = recogniseCover(used.size(), rows, cover.onSet);
  if (gate.isGate) {
    return defineGate(netlist, cover.target, gate.type, used, cover.position, diagnostics);
  }
  if (keepCells_) {
    bool kept = false;
    if (!keepWhole(netlist, cover, used, rows, kept, diagnostics)) return false;
    if (kept) return true;
  }
  std::vector<SignalId> cubes;
  std::vector<SignalId> literals;
  for (const std::string& row : rows) {
    // Each row has at least one literal here, since an all '-' row has already made the cover
    // constant.
    literals.clear();
    for (std::size_t i = 0; i < used.size(); ++i) {
      if (row[i] == '1') literals.push_back(used[i]);
      if (row[i] == '0') {
        const SignalId inverter = inverterOf(netlist, used[i], cover.position, diagnostics);
        if (inverter == kNone) return false;
        literals.push_back(inverter);
      }
    }
    // A lone cube of mixed polarity needs no second level: "10" becomes AND of a and the inverter
    // of b.
    if (rows.size() == 1) {
      return defineGate(netlist, cover.target,
                        cover.onSet ? code(GateType::And) : code(GateType::Nand), literals,
                        cover.position, diagnostics);
    }
    // A one-literal cube feeds the final gate directly. On-set "11-", "--0" becomes OR of AND(a,
    // b) and the inverter of c.
    if (literals.size() == 1) {
      cubes.push_back(literals.front());
      continue;
    }
    const SignalId cube = anonymousSignal(netlist);
    if (!defineGate(netlist, cube, code(GateType::And), literals, cover.position, diagnostics)) {
      return false;
    }
    cubes.push_back(cube);
  }
  return defineGate(netlist, cover.target, cover.onSet ? code(GateType::Or) : code(GateType::Nor),
                    cubes, cover.position, diagnostics);
}

bool CoverSet::build(Netlist& netlist, Diagnostics& diagnostics) {
  std::vector<std::uint32_t> sorted;
  if (!order(netlist, sorted, diagnostics)) return false;
  // Sized once all covers are added, so every target has a slot; -1 means not known to be
  // constant.
  constant_.assign(netlist.signals.size(), -1);
  inverter_.assign(netlist.signals.size(), kNone);
  for (std::uint32_t k : sorted) {
    if (!define(netlist, covers_[k], diagnostics)) return false;
  }
  return true;
}

bool CoverSet::settleConstants(Netlist& netlist, const char* flipFlop,
                               Diagnostics& diagnostics) const {
  // Gates from define() take only live inputs, so this catches gates that were defined by other
  // means.
  for (SignalId id = 0; id < netlist.signals.size(); ++id) {
    if (netlist.signals[id].kind != SignalKind::Logic) continue;
    for (SignalId source : faninOf(netlist, id)) {
      if (constantOf(source) < 0) continue;
      diagnostics.error(netlist.signals[id].definedOn,
                        "gate " + quoted(shown(netlist, id)) + " is fed by the constant " +
                            quoted(shown(netlist, source)) + "; only LUTs take constants");
      return false;
    }
  }
  std::vector<OutputPort> outputs;
  // The map holds positions in the output list, which shift when constant outputs are left out, so
  // it is rebuilt along with the list.
  netlist.outputByName.clear();
  for (OutputPort& port : netlist.outputs) {
    const int value = constantOf(port.signal);
    const std::string name(portName(netlist, port));
    if (value < 0) {
      netlist.outputByName.emplace(name, outputs.size());
      outputs.push_back(std::move(port));
      continue;
    }
    diagnostics.warning(port.declaredOn, "output " + quoted(name) + " is constant " +
                                             std::to_string(value) + "; left out");
    netlist.constantOutputs.push_back({name, value == 1});
  }
  netlist.outputs = std::move(outputs);
  std::vector<SignalId> flipFlops;
  for (SignalId id : netlist.flipFlops) {
    // The first fanin is the next state. If it is constant, the flip-flop's signal becomes a
    // primary input that its readers keep using, and the value is recorded under its name in
    // constantOutputs.
    const int value = constantOf(faninOf(netlist, id)[0]);
    if (value < 0) {
      flipFlops.push_back(id);
      continue;
    }
    const std::string name = shown(netlist, id);
    diagnostics.warning(netlist.signals[id].definedOn, std::string(flipFlop) + " " + quoted(name) +
                                                           " has the constant next state " +
                                                           std::to_string(value) +
                                                           "; its output is an input node");
    netlist.constantOutputs.push_back({name, value == 1});
    netlist.signals[id].kind = SignalKind::PrimaryInput;
    netlist.inputs.push_back(id);
  }
  netlist.flipFlops = std::move(flipFlops);
  return true;
}

}  // namespace netlist
