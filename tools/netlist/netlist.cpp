// Building the netlist: signals by name, definitions and output ports.
#include "tools/netlist/netlist.h"

#include <algorithm>

namespace netlist {

// Builds up a Netlist through small functions that front ends call while reading a source. Signals
// are indices into one vector, while their names, fan-in and notes are ranges in shared pools, so
// each function records the pool's size before it appends. A definition passes through
// claimDefinition, which refuses a second one, and uses are recorded by noteUse. Once everything
// is read, driveUndefined compares the two marks and turns signals that are used but undefined
// into inputs.
std::string nameTooLongMessage() {
  return "signal name longer than " + std::to_string(kMaxNameLength) + " characters";
}

// The id is the signal's index, taken before the push. If nameText holds "abc", a new name "de"
// gets nameBegin 3 and nameLength 2. Adding a signal may move the vector, so a Signal reference
// must not be kept across this call.
SignalId namedSignal(Netlist& netlist, std::string_view name) {
  const std::string key(name);
  auto found = netlist.byName.find(key);
  if (found != netlist.byName.end()) return found->second;
  const auto id = static_cast<SignalId>(netlist.signals.size());
  Signal signal;
  signal.nameBegin = static_cast<std::uint32_t>(netlist.nameText.size());
  signal.nameLength = static_cast<std::uint32_t>(name.size());
  netlist.nameText += name;
  netlist.signals.push_back(signal);
  netlist.byName.emplace(key, id);
  return id;
}

// Nothing goes into byName, so the signal can be reached only through the returned id, and its
// name reads as empty.
SignalId anonymousSignal(Netlist& netlist) {
  netlist.signals.emplace_back();
  return static_cast<SignalId>(netlist.signals.size() - 1);
}

// The view points into nameText and may dangle once namedSignal adds another name; copy it to keep
// it longer.
std::string_view signalName(const Netlist& netlist, SignalId id) {
  const Signal& signal = netlist.signals[id];
  return std::string_view(netlist.nameText).substr(signal.nameBegin, signal.nameLength);
}

std::string_view portName(const Netlist& netlist, const OutputPort& port) {
  return port.name.empty() ? signalName(netlist, port.signal) : std::string_view(port.name);
}

void noteUse(Netlist& netlist, SignalId id, std::int64_t position) {
  Signal& signal = netlist.signals[id];
  // The first call wins, not the lowest position. Since 0 stands for "none", a use at position 0
  // would leave the signal looking unused.
  if (signal.firstUsedOn == 0) signal.firstUsedOn = storedPosition(position);
}

namespace {

bool define(Netlist& netlist, SignalId id, SignalKind kind, std::int64_t position,
            Diagnostics& diagnostics) {
  // The kind changes only after the claim succeeds, so a repeated definition leaves the first one
  // as it was.
  if (!claimDefinition(netlist, id, position, diagnostics)) return false;
  netlist.signals[id].kind = kind;
  return true;
}

// Fan-in is stored as one unbroken run: with 5 entries in the pool, sources {7, 2} give faninBegin
// 5 and faninCount 2. `fanin` must not be a view of netlist.fanin itself, such as faninOf returns,
// because the pushes may move that storage.
void setFanin(Netlist& netlist, SignalId id, std::span<const SignalId> fanin,
              std::int64_t position) {
  netlist.signals[id].faninBegin = static_cast<std::uint32_t>(netlist.fanin.size());
  netlist.signals[id].faninCount = static_cast<std::uint32_t>(fanin.size());
  for (SignalId source : fanin) {
    netlist.fanin.push_back(source);
    noteUse(netlist, source, position);
  }
}

}  // namespace

bool claimDefinition(Netlist& netlist, SignalId id, std::int64_t position,
                     Diagnostics& diagnostics) {
  Signal& signal = netlist.signals[id];
  if (signal.definedOn != 0) {
    diagnostics.error(position, "signal " + quoted(signalName(netlist, id)) +
                                    " defined twice (first on line " +
                                    std::to_string(signal.definedOn) + ")");
    return false;
  }
  // A nonzero definedOn is what marks a signal as defined, so `position` must not be 0.
  signal.definedOn = storedPosition(position);
  return true;
}

bool defineInput(Netlist& netlist, SignalId id, std::int64_t position, Diagnostics& diagnostics) {
  if (!define(netlist, id, SignalKind::PrimaryInput, position, diagnostics)) return false;
  // Reached only after a successful claim, so a signal defined twice is listed once.
  netlist.inputs.push_back(id);
  return true;
}

bool defineGate(Netlist& netlist, SignalId id, std::int32_t type, std::span<const SignalId> fanin,
                std::int64_t position, Diagnostics& diagnostics) {
  if (!define(netlist, id, SignalKind::Logic, position, diagnostics)) return false;
  netlist.signals[id].gateType = static_cast<std::int8_t>(type);
  setFanin(netlist, id, fanin, position);
  return true;
}

bool defineFlipFlop(Netlist& netlist, SignalId id, SignalId data, std::int64_t position,
                    Diagnostics& diagnostics) {
  if (!define(netlist, id, SignalKind::FlipFlop, position, diagnostics)) return false;
  // The single data input is passed as a one-element span, so flip-flops share the fan-in path of
  // gates.
  setFanin(netlist, id, std::span<const SignalId>(&data, 1), position);
  netlist.flipFlops.push_back(id);
  return true;
}

void addOutput(Netlist& netlist, SignalId id, std::int64_t position, Diagnostics& diagnostics,
               std::string_view name) {
  // Noted before the check for repeats, so even an ignored repeat counts as a use of its signal.
  noteUse(netlist, id, position);
  OutputPort port{id, std::string(name), position};
  // The key is the effective name: an unnamed port on signal "y" clashes with a port explicitly
  // named "y". It is a copy, so it outlives the move of `port` below.
  const std::string key(portName(netlist, port));
  // The index stored is the one the port will get from the push_back below, so nothing may be
  // added to outputs in between.
  const auto [found, fresh] = netlist.outputByName.emplace(key, netlist.outputs.size());
  if (!fresh) {
    diagnostics.warning(position, "output " + quoted(key) + " declared again (first on line " +
                                      std::to_string(netlist.outputs[found->second].declaredOn) +
                                      "); the repeat is ignored");
    return;
  }
  netlist.outputs.push_back(std::move(port));
}

void setCell(Netlist& netlist, SignalId id, std::string_view instance, std::string_view cell) {
  // The extra 1 counts the separator: "u1" and "INV" make "u1:INV", 6 characters. An earlier note
  // for the same id stays in the list, so readers must let the later one win.
  NodeNote note{id, static_cast<std::uint32_t>(netlist.noteText.size()),
                static_cast<std::uint32_t>(instance.size() + 1 + cell.size())};
  netlist.noteText += instance;
  netlist.noteText += ':';
  netlist.noteText += cell;
  netlist.cells.push_back(note);
}

void setCutPin(Netlist& netlist, SignalId flipFlop, std::string_view instance, std::string_view pin,
               bool inverted) {
  // The range is fixed before the text is appended, with 1 for the slash: "r1" and "D" give
  // "r1/D", length 4.
  NodeNote note{flipFlop, static_cast<std::uint32_t>(netlist.noteText.size()),
                static_cast<std::uint32_t>(instance.size() + 1 + pin.size())};
  netlist.noteText += instance;
  netlist.noteText += '/';
  netlist.noteText += pin;
  netlist.cutPins.push_back(note);
  if (inverted) netlist.invertingCuts.push_back(flipFlop);
}

void setFunction(Netlist& netlist, SignalId id, std::span<const std::string> pins,
                 std::string_view expression) {
  std::string text;
  for (const std::string& pin : pins) {
    if (!text.empty()) text += ',';
    text += pin;
  }
  // Pins A and B with the expression A&B give "A,B:A&B"; without pins the text starts with the
  // colon.
  text += ':';
  text += expression;
  // Nodes of one cell or one LUT table share their text.
  auto [found, fresh] = netlist.functionText.try_emplace(text);
  if (fresh) {
    found->second.textBegin = static_cast<std::uint32_t>(netlist.noteText.size());
    found->second.textLength = static_cast<std::uint32_t>(text.size());
    netlist.noteText += text;
  }
  // The interned entry supplies only the text range. The signal is set on a copy, so nodes with
  // equal text each get their own note.
  NodeNote note = found->second;
  note.signal = id;
  netlist.functions.push_back(note);
}

bool driveUndefined(Netlist& netlist, Diagnostics& diagnostics, bool strict) {
  std::vector<SignalId> undriven;
  for (SignalId id = 0; id < netlist.signals.size(); ++id) {
    const Signal& signal = netlist.signals[id];
    // A signal that was merely named, with no recorded use, is passed over and stays undefined.
    if (signal.definedOn == 0 && signal.firstUsedOn != 0) undriven.push_back(id);
  }
  // Ids were gathered in creation order, and the stable sort keeps that order for signals first
  // used at the same position.
  std::stable_sort(undriven.begin(), undriven.end(), [&](SignalId a, SignalId b) {
    return netlist.signals[a].firstUsedOn < netlist.signals[b].firstUsedOn;
  });
  for (SignalId id : undriven) {
    Signal& signal = netlist.signals[id];
    const std::string name = quoted(signalName(netlist, id));
    if (strict) {
      diagnostics.error(signal.firstUsedOn, "undefined signal " + name);
      return false;
    }
    diagnostics.warning(signal.firstUsedOn,
                        "signal " + name + " is used but never driven; it is an input node");
    signal.kind = SignalKind::PrimaryInput;
    // Marks the signal as defined, so a later definition would be reported as a second one. Call
    // this only after all definitions have been read.
    signal.definedOn = signal.firstUsedOn;
    netlist.inputs.push_back(id);
    netlist.undrivenInputs.push_back(id);
  }
  return true;
}

}  // namespace netlist
