// The plain netlist every front end builds and the gate-file writer reads:
// named or anonymous signals, each a primary input, a logic gate (a gate file
// type code and ordered fan-in) or a flip-flop (one fan-in, its data input),
// plus the input, flip-flop and output lists in source order and the source
// line of every definition and first use for diagnostics.
//
// Interface for front ends (stable; extended only by additions):
//   SignalId s = namedSignal(n, "x");   // find or create by name
//   SignalId t = anonymousSignal(n);    // a signal without a name (numbered freely)
//   defineInput / defineGate / defineFlipFlop  // each reports "defined twice"
//   noteUse(n, s, line)                 // a source mention, for "undefined signal"
//   addOutput(n, s, line, diagnostics, portName)  // warns on a repeated port
//   setCell(n, s, instance, cell)       // the cell instance a node comes from
//   setFunction(n, s, pins, expression) // the real logic of a stand-in AND node
//   setCutPin(n, q, instance, pin, inverted)  // the register pin a cut endpoint is
//   driveUndefined(n, diagnostics, strict)  // used, never driven: input nodes
// A buffer is an AND gate with one input. Positions are source lines (binary
// formats: byte offsets); 0 means "none".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/netlist/diagnostics.h"

namespace netlist {

using SignalId = std::uint32_t;

/// The longest signal name a front end takes, so that every name fits on a
/// `! names:` line with its number.
inline constexpr std::size_t kMaxNameLength = 180;

/// "signal name longer than 180 characters".
[[nodiscard]] std::string nameTooLongMessage();

/// What the command line asks of a front end.
struct ReadOptions {
  bool strict = false;     ///< a used signal that nothing drives is an error
  bool keepCells = false;  ///< a BLIF cover or a LUT is one node, its logic in `! functions:`
};

enum class SignalKind : std::uint8_t { Undefined, PrimaryInput, Logic, FlipFlop };

/// One signal. Kept small (28 bytes): names and fan-in live in pools of the Netlist.
struct Signal {
  std::uint32_t nameBegin = 0;   ///< in Netlist::nameText
  std::uint32_t nameLength = 0;  ///< 0: anonymous
  SignalKind kind = SignalKind::Undefined;
  std::int8_t gateType = 0;      ///< GateType code of a Logic signal
  std::uint32_t faninBegin = 0;  ///< in Netlist::fanin
  std::uint32_t faninCount = 0;
  std::int32_t definedOn = 0;    ///< position of the definition, 0 while undefined
  std::int32_t firstUsedOn = 0;  ///< first position naming it as a source
};

/// A position as Signal keeps it (positions past 2^31 - 1 saturate).
[[nodiscard]] inline std::int32_t storedPosition(std::int64_t position) {
  return position > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(position);
}

/// An output port: the signal that drives it and its name when that differs
/// from the signal's own (empty: the signal's name).
struct OutputPort {
  SignalId signal = 0;
  std::string name;
  std::int64_t declaredOn = 0;
};

/// An output left out because it folds to a constant.
struct ConstantOutput {
  std::string name;
  bool value = false;
};

/// A note on one node: its text lives in a pool of the Netlist.
struct NodeNote {
  SignalId signal = 0;
  std::uint32_t textBegin = 0;
  std::uint32_t textLength = 0;
};

struct Netlist {
  std::vector<Signal> signals;
  std::string nameText;
  std::vector<SignalId> fanin;
  std::unordered_map<std::string, SignalId> byName;
  std::vector<SignalId> inputs;     ///< primary inputs, in declaration order
  std::vector<SignalId> flipFlops;  ///< flip-flop outputs, in flip-flop order
  std::vector<OutputPort> outputs;  ///< primary outputs, each port once
  std::unordered_map<std::string, std::size_t> outputByName;  ///< port name -> index in outputs
  std::vector<ConstantOutput> constantOutputs;
  std::vector<SignalId> undrivenInputs;  ///< inputs made for used, undriven signals
  /// Gates were defined in the order to write them (each after its inputs),
  /// not to be sorted by position: a front end whose positions differ
  /// between forms of one circuit (AIGER) sets it.
  bool definedInOrder = false;
  std::vector<NodeNote> cells;      ///< "INSTANCE:CELL" in noteText, in the order set
  std::vector<NodeNote> functions;  ///< "PINS:EXPR" in noteText, shared by equal ones
  std::string noteText;
  std::unordered_map<std::string, NodeNote> functionText;  ///< interned function texts
  std::size_t skippedCells = 0;  ///< cell instances without logic, left out
  /// Per flip-flop output, "INSTANCE/PIN" in noteText: the register's pin
  /// its data input is, as the designer knows the cut endpoint.
  std::vector<NodeNote> cutPins;
  std::vector<SignalId> invertingCuts;  ///< flip-flops that store their data input inverted
  std::size_t unreadCellOutputs = 0;    ///< cell outputs that reach no output or flip-flop
};

/// The signal called `name`, created (undefined) on first mention.
SignalId namedSignal(Netlist& netlist, std::string_view name);

/// A new signal without a name.
SignalId anonymousSignal(Netlist& netlist);

[[nodiscard]] std::string_view signalName(const Netlist& netlist, SignalId id);

[[nodiscard]] inline std::span<const SignalId> faninOf(const Netlist& netlist, SignalId id) {
  const Signal& signal = netlist.signals[id];
  return {netlist.fanin.data() + signal.faninBegin, signal.faninCount};
}

/// The name of an output port.
[[nodiscard]] std::string_view portName(const Netlist& netlist, const OutputPort& port);

/// Records a mention of `id` as a source at `position` (the first one counts).
void noteUse(Netlist& netlist, SignalId id, std::int64_t position);

/// Marks `id` defined at `position`, its kind still to be set; false after
/// "signal 'x' defined twice (first on line N)". The define functions below
/// claim through it; a front end that defines a signal in steps (a cover)
/// claims it first.
[[nodiscard]] bool claimDefinition(Netlist& netlist, SignalId id, std::int64_t position,
                                   Diagnostics& diagnostics);

/// Definitions; false after "signal 'x' defined twice (first on line N)".
[[nodiscard]] bool defineInput(Netlist& netlist, SignalId id, std::int64_t position,
                               Diagnostics& diagnostics);
/// `type` is a GateType code (INV .. XNOR); `fanin` is noted as used.
[[nodiscard]] bool defineGate(Netlist& netlist, SignalId id, std::int32_t type,
                              std::span<const SignalId> fanin, std::int64_t position,
                              Diagnostics& diagnostics);
[[nodiscard]] bool defineFlipFlop(Netlist& netlist, SignalId id, SignalId data,
                                  std::int64_t position, Diagnostics& diagnostics);

/// Adds an output port driven by `id` (named `name`, or the signal's name when
/// empty). A port declared again adds nothing and gets one warning naming both
/// positions. The signal is noted as used.
void addOutput(Netlist& netlist, SignalId id, std::int64_t position, Diagnostics& diagnostics,
               std::string_view name = {});

/// Names the cell instance `id` comes from (a later call for `id` wins).
void setCell(Netlist& netlist, SignalId id, std::string_view instance, std::string_view cell);

/// Names the register pin that the flip-flop `flipFlop`'s data input is
/// ("INSTANCE/PIN"), and notes whether it stores that input inverted.
void setCutPin(Netlist& netlist, SignalId flipFlop, std::string_view instance, std::string_view pin,
               bool inverted);

/// Gives the Logic signal `id` its real logic, for a node whose gate type is
/// a stand-in (AND): `pins` names its inputs in fan-in order, `expression` is
/// the function over them in Liberty's syntax without spaces (`!`, `&`, `|`,
/// `^`, parentheses, `0`, `1`, pin names). A later call for `id` wins.
void setFunction(Netlist& netlist, SignalId id, std::span<const std::string> pins,
                 std::string_view expression);

/// Makes every signal that is used but neither driven nor declared an input
/// node, in the order of first use, with a warning at that use, and lists it
/// in undrivenInputs; with `strict`, the first such signal is an error
/// instead. False after that error.
[[nodiscard]] bool driveUndefined(Netlist& netlist, Diagnostics& diagnostics, bool strict);

}  // namespace netlist
