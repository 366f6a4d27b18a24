// A cell's Boolean function in Liberty's expression syntax: parsed over the
// names it uses, evaluated as a truth table, matched against the gate
// file's types and written back without spaces (`!`, `&`, `|`, `^`,
// parentheses, `0`, `1` and the names).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace netlist {

/// One term of a parsed function. And, Or and Xor take any number of
/// operands; every node's operands come before it in `LibertyFunction::nodes`.
struct FunctionNode {
  enum Kind : std::uint8_t { Zero, One, Name, Not, And, Or, Xor } kind = Zero;
  std::uint32_t first = 0;  ///< Name: index in names; others: in operands
  std::uint32_t count = 0;  ///< operands
};

struct LibertyFunction {
  std::vector<std::string> names;   ///< the names it uses, in order of first use
  std::vector<FunctionNode> nodes;  ///< the root is last
  std::vector<std::uint32_t> operands;
};

/// Parses `text`; on a fault returns nothing and sets `error`.
[[nodiscard]] std::optional<LibertyFunction> parseLibertyFunction(std::string_view text,
                                                                  std::string& error);

/// Largest number of inputs a truth table is made for.
constexpr std::size_t kMaxTruthTableInputs = 16;

/// The truth table of `function` over `inputs` (row r gives input k the value
/// of bit k of r), 64 rows a word. Each name is an input through `inputOf`
/// (index in `inputs`), or a constant: `constantOf` gives 0, 1 or -1.
struct TruthTable {
  std::size_t inputs = 0;
  std::vector<std::uint64_t> words;
  [[nodiscard]] bool row(std::uint64_t r) const { return (words[r / 64] >> (r % 64)) & 1U; }
  [[nodiscard]] std::uint64_t rows() const { return std::uint64_t{1} << inputs; }
};

/// Evaluates `function` with name k bound to input `binding[k]` (an index
/// below `inputs`), its complement (`bindInverted`) or to the constant 0 or 1
/// (`kBindZero`, `kBindOne`).
constexpr std::int32_t kBindZero = -1;
constexpr std::int32_t kBindOne = -2;
/// Binds a name to the complement of input `k`.
[[nodiscard]] constexpr std::int32_t bindInverted(std::int32_t k) {
  return -3 - k;
}
[[nodiscard]] TruthTable truthTable(const LibertyFunction& function,
                                    const std::vector<std::int32_t>& binding, std::size_t inputs);

/// -1: the table is not constant; else its constant value.
[[nodiscard]] int constantValue(const TruthTable& table);

/// The GateType code (INV .. XNOR; a buffer is a one-input AND) that
/// computes `table` exactly, or nothing.
[[nodiscard]] std::optional<std::int32_t> gateTypeOf(const TruthTable& table);

/// `function` written without spaces, name k printed as `shown[k]`.
[[nodiscard]] std::string writeLibertyFunction(const LibertyFunction& function,
                                               const std::vector<std::string>& shown);

}  // namespace netlist
