// The logic of a cover written as one expression in Liberty's syntax, for a
// node kept whole (`! functions:`): pins i0, i1, ... in the order of the
// cover's inputs, `!`, `&`, `|`, `^`, parentheses, 0 and 1, no spaces.
// Covers of up to six inputs are taken through their truth table and written
// as the shortest of a sum of prime cubes, its complement, or a split on one
// input, so that a LUT's entry stays short enough for one comment line (a
// form longer than the caller's room is searched again with XOR splits); a
// wider cover is written row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace netlist {

/// The positional pin names i0 .. i(width-1).
[[nodiscard]] std::vector<std::string> positionalPins(std::size_t width);

/// The function of `rows` (each `width` characters of 0, 1 and -) over the
/// pins i0 .. i(width-1): the on-set when `onSet`, else the off-set. Up to
/// six inputs, a form longer than `fits` characters is searched for again
/// more widely (slower), and the shorter kept.
[[nodiscard]] std::string coverExpression(std::size_t width, std::span<const std::string> rows,
                                          bool onSet, std::size_t fits = SIZE_MAX);

/// The searched forms of functions of at most kCanonicalWidth inputs, by
/// their table over those inputs alone: the cofactors that distinct
/// six-input tables share.
constexpr std::size_t kCanonicalWidth = 4;
struct CanonicalForms {
  std::unordered_map<std::uint64_t, std::string> byTable[2][kCanonicalWidth + 1];
};

/// coverExpression, remembered by truth table for covers of up to six
/// inputs: a mapped LUT netlist repeats few tables (22,031 LUTs of EPFL's
/// div mapped to six inputs hold 666 distinct ones).
class ExpressionCache {
 public:
  [[nodiscard]] std::string expression(std::size_t width, std::span<const std::string> rows,
                                       bool onSet, std::size_t fits = SIZE_MAX);

 private:
  std::unordered_map<std::uint64_t, std::string> byTable_[7];
  CanonicalForms canonical_;
};

}  // namespace netlist
