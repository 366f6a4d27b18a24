// Single-output covers (the rows of a BLIF .names or the truth table of a
// LUT) turned into gates of the netlist, with constants folded.
//
// A front end adds every cover of its file to a CoverSet as it reads, then
// calls build() once: covers are visited in dependency order, constant inputs
// are substituted, and each cover becomes
//   - a constant, when it folds to one (no gate; the signal keeps its claim
//     as defined, with kind Undefined, so it is never written);
//   - one gate, when the cover is exactly AND, OR, NAND, NOR, INV, a buffer
//     (a one-input AND), XOR or XNOR of its inputs, in on-set or off-set form;
//   - otherwise an AND per cube of two or more literals over the inputs and
//     one INV per complemented input (shared by every cover of the file), and
//     an OR over the cubes: NOR for an off-set cover, AND/NAND for one cube.
// With keepCells(true), a cover that is not one gate is one node instead: a
// stand-in AND over its inputs, its logic in the netlist's functions (pins
// i0, i1, ... as on its gate line), unless that entry would not fit on one
// comment line (then it is decomposed, with a warning).
// settleConstants() then leaves out outputs that are constant (listed as
// constant outputs, one warning each) and makes a flip-flop whose data input
// is constant an input node.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/expression.h"
#include "tools/netlist/netlist.h"

namespace netlist {

/// The one gate a cover is, when it is one.
struct CoverGate {
  bool isGate = false;
  std::int32_t type = 0;  ///< GateType code
};

/// Recognises `rows` (each `width` characters of 0, 1 and -; none all -) as
/// one gate over all `width` inputs.
[[nodiscard]] CoverGate recogniseCover(std::size_t width, std::span<const std::string> rows,
                                       bool onSet);

class CoverSet {
 public:
  /// Adds the cover of `target` over `inputs`: `rows` of inputs.size()
  /// characters, the on-set when `onSet`, else the off-set. The target is
  /// claimed at once, so that a later definition reports "defined twice";
  /// false after that message for this one.
  [[nodiscard]] bool add(Netlist& netlist, SignalId target, std::span<const SignalId> inputs,
                         std::span<const std::string> rows, bool onSet, std::int64_t position,
                         Diagnostics& diagnostics);
  /// A constant signal.
  [[nodiscard]] bool addConstant(Netlist& netlist, SignalId target, bool value,
                                 std::int64_t position, Diagnostics& diagnostics);

  [[nodiscard]] bool empty() const { return covers_.empty(); }

  /// Whether covers that are not one gate stay one node each.
  void keepCells(bool keep) { keepCells_ = keep; }

  /// Defines the gates of every cover; false after one message (a loop
  /// through covers is named along the loop).
  [[nodiscard]] bool build(Netlist& netlist, Diagnostics& diagnostics);

  /// 0 or 1 for a signal that folded to a constant, -1 otherwise (after build).
  [[nodiscard]] int constantOf(SignalId id) const {
    return id < constant_.size() ? constant_[id] : -1;
  }

  /// Moves constant outputs to the constant-output list (one warning each)
  /// and makes each flip-flop with a constant data input an input node (one
  /// warning each, calling it `flipFlop`). False after one message when a
  /// constant feeds a gate that is not a cover.
  [[nodiscard]] bool settleConstants(Netlist& netlist, const char* flipFlop,
                                     Diagnostics& diagnostics) const;

 private:
  struct Cover {
    SignalId target;
    std::uint32_t inputsBegin;
    std::uint32_t inputCount;
    std::uint32_t rowsBegin;  ///< in rowText, inputCount characters a row
    std::uint32_t rowCount;
    bool onSet;
    std::int64_t position;
  };

  [[nodiscard]] bool order(const Netlist& netlist, std::vector<std::uint32_t>& sorted,
                           Diagnostics& diagnostics) const;
  [[nodiscard]] bool define(Netlist& netlist, const Cover& cover, Diagnostics& diagnostics);
  [[nodiscard]] bool keepWhole(Netlist& netlist, const Cover& cover, std::span<const SignalId> used,
                               std::span<const std::string> rows, bool& kept,
                               Diagnostics& diagnostics);
  SignalId inverterOf(Netlist& netlist, SignalId source, std::int64_t position,
                      Diagnostics& diagnostics);

  std::vector<Cover> covers_;
  std::vector<SignalId> inputs_;
  std::string rowText_;
  std::vector<std::int8_t> constant_;
  std::vector<SignalId> inverter_;  ///< per signal, its shared INV once made
  bool keepCells_ = false;
  ExpressionCache expressions_;
};

}  // namespace netlist
