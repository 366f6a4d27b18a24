// Liberty functions: a recursive-descent parser (nesting bounded, so the
// recursion is too), truth tables made word by word, and the writer.
#include "tools/netlist/liberty_function.h"

#include <algorithm>
#include <unordered_map>

#include "circuit/gate.h"

namespace netlist {

namespace {

constexpr int kMaxNesting = 200;
// The writer recurses down the operands: a node's height (quotes after an
// operand count too) is bounded so that the recursion is.
constexpr std::uint32_t kMaxHeight = 1000;
// Far longer than any cell's function: a longer text is refused before its
// nodes take memory in proportion (about 40 bytes a byte at most).
constexpr std::size_t kMaxFunctionBytes = std::size_t{4} << 20;

// Digits belong here, so the constants 0 and 1 are scanned as names and told apart in parseName.
// Brackets and dots are name characters too, so "D[3]" is one name.
bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '[' || c == ']' || c == '.' || c == '$';
}

class FunctionParser {
 public:
  FunctionParser(std::string_view text, std::string& error) : text_(text), error_(error) {}

  bool run(LibertyFunction& function) {
    function_ = &function;
    if (text_.size() > kMaxFunctionBytes) {
      return fail("longer than " + std::to_string(kMaxFunctionBytes) + " bytes");
    }
    if (!parseOr(0)) return false;
    skipBlanks();
    if (pos_ < text_.size()) return fail("unexpected '" + std::string(1, text_[pos_]) + "'");
    return true;
  }

 private:
  bool fail(const std::string& message) {
    // The first message is kept; a later one does not replace it.
    if (error_.empty()) error_ = message;
    return false;
  }
  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  char peek() {
    skipBlanks();
    // The '\0' at the end of the text is neither an operator nor the start of an operand, so it
    // ends the loops of the callers.
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  [[nodiscard]] static bool startsOperand(char c) {
    return c == '(' || c == '!' || isNameCharacter(c);
  }

  // A node over operands already in place, one above the highest of them.
  bool add(FunctionNode node) {
    std::uint32_t height = 0;
    if (node.kind != FunctionNode::Name) {
      for (std::uint32_t k = 0; k < node.count; ++k) {
        height = std::max(height, heights_[function_->operands[node.first + k]] + 1);
      }
    }
    if (height > kMaxHeight) return fail("function nested too deeply");
    function_->nodes.push_back(node);
    heights_.push_back(height);
    return true;
  }
  // One node over `parts` (all of one operator), or the single part itself.
  bool combine(FunctionNode::Kind kind, const std::vector<std::uint32_t>& parts) {
    if (parts.size() == 1) return true;
    // The parts' nodes are already in place; the new node refers to them.
    const auto first = static_cast<std::uint32_t>(function_->operands.size());
    function_->operands.insert(function_->operands.end(), parts.begin(), parts.end());
    return add({kind, first, static_cast<std::uint32_t>(parts.size())});
  }
  std::uint32_t last() const { return static_cast<std::uint32_t>(function_->nodes.size() - 1); }

  bool parseOr(int depth) {
    std::vector<std::uint32_t> parts;
    while (true) {
      if (!parseAnd(depth)) return false;
      parts.push_back(last());
      const char c = peek();
      if (c != '|' && c != '+') break;
      ++pos_;
    }
    return combine(FunctionNode::Or, parts);
  }

  bool parseAnd(int depth) {
    std::vector<std::uint32_t> parts;
    while (true) {
      if (!parseXor(depth)) return false;
      parts.push_back(last());
      const char c = peek();
      if (c == '&' || c == '*') {
        ++pos_;
      } else if (!startsOperand(c)) {
        break;  // two operands side by side are an AND
      }
    }
    return combine(FunctionNode::And, parts);
  }

  bool parseXor(int depth) {
    std::vector<std::uint32_t> parts;
    while (true) {
      if (!parseUnary(depth)) return false;
      parts.push_back(last());
      if (peek() != '^') break;
      ++pos_;
    }
    return combine(FunctionNode::Xor, parts);
  }

  bool parseUnary(int depth) {
    if (depth > kMaxNesting) return fail("function nested too deeply");
    const char c = peek();
    if (c == '!') {
      ++pos_;
      if (!parseUnary(depth + 1) || !notLast()) return false;
    } else if (c == '(') {
      ++pos_;
      if (!parseOr(depth + 1)) return false;
      if (peek() != ')') return fail("')' missing");
      ++pos_;
    } else if (isNameCharacter(c)) {
      if (!parseName()) return false;
    } else {
      return fail(c == '\0' ? "an operand missing at the end"
                            : "unexpected '" + std::string(1, c) + "'");
    }
    while (peek() == '\'') {
      ++pos_;
      if (!notLast()) return false;
    }
    return true;
  }

  bool notLast() {
    const auto first = static_cast<std::uint32_t>(function_->operands.size());
    function_->operands.push_back(last());
    return add({FunctionNode::Not, first, 1});
  }

  bool parseName() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && isNameCharacter(text_[pos_])) ++pos_;
    const std::string_view name = text_.substr(start, pos_ - start);
    if (name == "0" || name == "1") {
      return add({name == "1" ? FunctionNode::One : FunctionNode::Zero, 0, 0});
    }
    auto& names = function_->names;
    const auto [found, fresh] = nameIndex_.emplace(name, static_cast<std::uint32_t>(names.size()));
    if (fresh) names.emplace_back(name);
    return add({FunctionNode::Name, found->second, 0});
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string& error_;
  LibertyFunction* function_ = nullptr;
  std::vector<std::uint32_t> heights_;                             ///< of each node
  std::unordered_map<std::string_view, std::uint32_t> nameIndex_;  ///< views into text_
};

// The pattern of input k over the rows of word w.
std::uint64_t inputWord(std::size_t k, std::size_t w) {
  static constexpr std::uint64_t kPatterns[] = {
      0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
      0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL,
  };
  if (k < 6) return kPatterns[k];
  // From input 6 on, the value is the same across a word's 64 rows. Input 7 in word 2 (rows 128 to
  // 191) gives (2 >> 1) & 1 = 1, so all ones.
  return ((w >> (k - 6)) & 1U) != 0 ? ~std::uint64_t{0} : 0;
}

// 0 stands for the top of the expression, 4 for an operand of '!'.
int precedence(FunctionNode::Kind kind) {
  switch (kind) {
    case FunctionNode::Or:
      return 1;
    case FunctionNode::And:
      return 2;
    // Only Xor matters here, since write() returns for names, constants and Not before asking.
    default:
      return 3;
  }
}

void write(const LibertyFunction& function, std::uint32_t index,
           const std::vector<std::string>& shown, int outer, std::string& out) {
  const FunctionNode& node = function.nodes[index];
  switch (node.kind) {
    case FunctionNode::Zero:
      out += '0';
      return;
    case FunctionNode::One:
      out += '1';
      return;
    case FunctionNode::Name:
      out += shown[node.first];
      return;
    case FunctionNode::Not:
      out += '!';
      write(function, function.operands[node.first], shown, 4, out);
      return;
    default:
      break;
  }
  // Mixed operators are always parenthesised, so a reader need not know
  // that Liberty's '^' binds tighter than '&'.
  const int own = precedence(node.kind);
  const char symbol = node.kind == FunctionNode::Or    ? '|'
                      : node.kind == FunctionNode::And ? '&'
                                                       : '^';
  // Nested nodes of the same operator need no brackets: A&(B&C) comes out as A&B&C, while A|B&C
  // becomes A|(B&C).
  const bool bracket = outer != 0 && outer != 4 && outer != own;
  if (bracket || outer == 4) out += '(';
  for (std::uint32_t k = 0; k < node.count; ++k) {
    if (k > 0) out += symbol;
    write(function, function.operands[node.first + k], shown, own, out);
  }
  if (bracket || outer == 4) out += ')';
}

}  // namespace

std::optional<LibertyFunction> parseLibertyFunction(std::string_view text, std::string& error) {
  LibertyFunction function;
  error.clear();
  FunctionParser parser(text, error);
  if (!parser.run(function)) return std::nullopt;
  return function;
}

TruthTable truthTable(const LibertyFunction& function, const std::vector<std::int32_t>& binding,
                      std::size_t inputs) {
  TruthTable table;
  table.inputs = inputs;
  const std::size_t words = inputs <= 6 ? 1 : std::size_t{1} << (inputs - 6);
  table.words.resize(words);
  // One word of every node at a time: a table of all the words of every
  // node would take 8 KB a node at 16 inputs, gigabytes for a long function.
  std::vector<std::uint64_t> values(function.nodes.size());
  for (std::size_t w = 0; w < words; ++w) {
    for (std::size_t i = 0; i < function.nodes.size(); ++i) {
      const FunctionNode& node = function.nodes[i];
      std::uint64_t v = 0;
      switch (node.kind) {
        case FunctionNode::Zero:
          break;
        case FunctionNode::One:
          v = ~std::uint64_t{0};
          break;
        case FunctionNode::Name: {
          const std::int32_t bound = binding[node.first];
          if (bound == kBindOne) {
            v = ~std::uint64_t{0};
          } else if (bound >= 0) {
            v = inputWord(static_cast<std::size_t>(bound), w);
          } else if (bound != kBindZero) {
            v = ~inputWord(static_cast<std::size_t>(-3 - bound), w);
          }
          break;
        }
        case FunctionNode::Not:
          v = ~values[function.operands[node.first]];
          break;
        default: {
          v = node.kind == FunctionNode::And ? ~std::uint64_t{0} : 0;
          for (std::uint32_t k = 0; k < node.count; ++k) {
            const std::uint64_t operand = values[function.operands[node.first + k]];
            v = node.kind == FunctionNode::And  ? v & operand
                : node.kind == FunctionNode::Or ? v | operand
                                                : v ^ operand;
          }
        }
      }
      values[i] = v;
    }
    table.words[w] = values.back();
  }
  if (inputs < 6) table.words[0] &= (std::uint64_t{1} << (std::uint64_t{1} << inputs)) - 1;
  return table;
}

// Returns 0 or 1 when all rows agree, -1 when they differ.
int constantValue(const TruthTable& table) {
  const bool first = table.row(0);
  for (std::uint64_t r = 1; r < table.rows(); ++r) {
    if (table.row(r) != first) return -1;
  }
  return first ? 1 : 0;
}

// Strikes out each gate type that disagrees with some row. A two-input table true on rows 1 and 2
// only leaves Xor. A constant table fits none.
std::optional<std::int32_t> gateTypeOf(const TruthTable& table) {
  const std::size_t n = table.inputs;
  if (n == 0) return std::nullopt;
  const std::uint64_t all = table.rows() - 1;
  // The candidates, each with its value on a row: bit 0 set while it still fits.
  struct Candidate {
    GateType type;
    bool fits = true;
  };
  Candidate candidates[] = {{GateType::And}, {GateType::Or},  {GateType::Nand},
                            {GateType::Nor}, {GateType::Xor}, {GateType::Xnor}};
  for (std::uint64_t r = 0; r <= all; ++r) {
    const bool value = table.row(r);
    const bool parity = (__builtin_popcountll(r) & 1) != 0;
    const bool expected[] = {r == all, r != 0, r != all, r == 0, parity, !parity};
    for (std::size_t c = 0; c < 6; ++c) {
      if (expected[c] != value) candidates[c].fits = false;
    }
  }
  // With one input AND, OR and XOR are the same function, as are their inversions, so a plain copy
  // is reported as And and an inversion as Inv. From two inputs on at most one candidate fits.
  if (n == 1) {
    if (candidates[0].fits) return typeCode(GateType::And);
    if (candidates[2].fits) return typeCode(GateType::Inv);
    return std::nullopt;
  }
  for (const Candidate& candidate : candidates) {
    if (candidate.fits) return typeCode(candidate.type);
  }
  return std::nullopt;
}

// `shown` holds the text for each name, indexed like function.names. Writing starts at the last
// node, the root; a function without nodes gives an empty string.
std::string writeLibertyFunction(const LibertyFunction& function,
                                 const std::vector<std::string>& shown) {
  std::string out;
  if (!function.nodes.empty()) {
    write(function, static_cast<std::uint32_t>(function.nodes.size() - 1), shown, 0, out);
  }
  return out;
}

}  // namespace netlist
