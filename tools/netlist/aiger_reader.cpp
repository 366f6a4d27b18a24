// AIGER parsing (both forms) into an and-inverter graph, then constant
// folding in topological order and the netlist of the result. Linear in the
// size of the file: every AND is visited a bounded number of times.
#include "tools/netlist/aiger_reader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "circuit/gate.h"
#include "tools/netlist/topological_order.h"

namespace netlist {

namespace {

using Literal = std::uint32_t;
// One marker for "no index" and "no signal": Aig::index, positive_ and negative_ start out as it,
// and signalOf returns it on failure.
constexpr std::uint32_t kNone = kNoNode;
// A symbol fits on a `! names:` or `! constant outputs:` line with its number.
constexpr std::size_t kMaxSymbolLength = 170;

// Undefined is the state before any definition; defineVar uses it to find duplicates and checkUse
// to find literals without a source. Variable 0, the constant, stays Undefined for good.
enum class VarKind : std::uint8_t { Undefined, Input, Latch, And };

// `literal` is the latch's output and always even; `next` may be complemented or a constant.
// `position` is a line number or a byte offset, as Parser::position() gives it.
struct Latch {
  Literal literal = 0;
  Literal next = 0;
  std::int64_t position = 0;
};

struct Port {
  Literal literal = 0;
  std::int64_t position = 0;
};

// What the parser hands to the builder. Literal 2v stands for variable v and 2v + 1 for its
// complement; 0 and 1 are the constants false and true. The header counts are 64-bit so that sums
// and doublings of 32-bit numbers cannot overflow.
struct Aig {
  std::uint64_t maxVar = 0, inputs = 0, latches = 0, outputs = 0, ands = 0;
  std::uint64_t bad = 0, constraints = 0, justice = 0, fairness = 0;
  std::vector<VarKind> kind;          // per variable
  std::vector<std::uint32_t> index;   // per variable: its input, latch or AND index
  std::vector<Literal> inputLiteral;  // per input
  std::vector<std::int64_t> inputPosition;
  std::vector<Latch> latch;
  std::vector<Port> output;  // outputs, then bad-state properties
  std::vector<Literal> andRhs0, andRhs1;
  // ASCII only: binary ANDs have lhs 2 (I + L + k + 1) and are kept in order
  // with the position 1 (nothing is reported at them after parsing).
  std::vector<Literal> andLhs;
  std::vector<std::int32_t> andPosition;  // saturated, as signals keep it
  bool binary = false;

  // With 3 inputs and 1 latch, AND 0 of a binary file has the literal 2 * (3 + 1 + 0 + 1) = 10,
  // variable 5.
  Literal lhsOf(std::uint32_t k) const {
    return binary ? static_cast<Literal>(2 * (inputs + latches + k + 1)) : andLhs[k];
  }
  std::int32_t positionOf(std::uint32_t k) const { return binary ? 1 : andPosition[k]; }
  std::vector<std::string> symbol[4];           // i, l, o, b
  std::int64_t ignoredPosition[3] = {0, 0, 0};  // first C, J, F entry
};

class Parser {
 public:
  // The parse functions share the cursor at_, each starting where the one before stopped, so they
  // must run in the order of the file's sections.
  Parser(std::string_view text, bool binary, Diagnostics& diagnostics)
      : text_(text), binary_(binary), diagnostics_(diagnostics) {}

  bool parse(Aig& aig);

 private:
  // Binary files are reported by the byte offset of the current line's start, ASCII files by line
  // number from 1.
  std::int64_t position() const { return binary_ ? static_cast<std::int64_t>(lineStart_) : line_; }
  // Returns false so that a caller can report and give up in one statement.
  bool fail(const std::string& message) {
    diagnostics_.error(position(), message);
    return false;
  }
  // For errors among the binary ANDs, which have no lines: lineStart_ still points at the last
  // text line there.
  bool failAt(std::int64_t at, const std::string& message) {
    diagnostics_.error(at, message);
    return false;
  }
  // The next line, without its line feed; false at the end of the text.
  bool nextLine(std::string_view& line);
  bool numbersOnLine(const char* what, std::size_t least, std::size_t most,
                     std::vector<std::uint64_t>& numbers);
  bool literalLine(const char* what, const char* noun, Literal& literal);
  bool checkLiteral(std::uint64_t literal, const char* what);
  bool defineVar(std::uint64_t literal, VarKind kind, std::uint32_t index, const char* what);
  bool parseHeader(Aig& aig);
  bool parseInputs(Aig& aig);
  bool parseLatches(Aig& aig);
  bool parseProperties(Aig& aig);
  bool parseAsciiAnds(Aig& aig);
  bool parseBinaryAnds(Aig& aig);
  bool readVarint(std::uint32_t& value);
  bool parseSymbols(Aig& aig);

  std::string_view text_;
  bool binary_;
  Diagnostics& diagnostics_;
  std::size_t at_ = 0;
  std::size_t lineStart_ = 0;
  std::int64_t line_ = 0;
  Aig* aig_ = nullptr;
};

// A last line without a line feed is still returned, and at_ then ends one past the text's size;
// hence the test with >= here and in readVarint. A carriage return before the line feed is
// dropped.
bool Parser::nextLine(std::string_view& line) {
  if (at_ >= text_.size()) return false;
  lineStart_ = at_;
  ++line_;
  std::size_t end = text_.find('\n', at_);
  if (end == std::string_view::npos) end = text_.size();
  line = text_.substr(at_, end - at_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  at_ = end + 1;
  return true;
}

// Takes one whole line of decimal numbers parted by blanks or tabs, and accepts it only if their
// count is within least..most. An empty line yields no numbers and so fails when `least` is 1 or
// more.
bool Parser::numbersOnLine(const char* what, std::size_t least, std::size_t most,
                           std::vector<std::uint64_t>& numbers) {
  std::string_view line;
  numbers.clear();
  if (!nextLine(line)) {
    // Moves the position to the end of the text, or to the line after the last, so that the error
    // points there and not at the last line read.
    lineStart_ = text_.size();
    ++line_;
    return fail(std::string("file ends where ") + what + " was expected");
  }
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    if (line[i] < '0' || line[i] > '9') {
      return fail(std::string("expected ") + what + ", found '" + std::string(1, line[i]) + "'");
    }
    std::uint64_t value = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(line[i++] - '0');
      // Tested after each digit, so the value before a multiplication fits 32 bits and the product
      // fits 64. 4294967296 fails at its tenth digit.
      if (value > UINT32_MAX) return fail("number too large (over 32 bits)");
    }
    // A number must end at a blank or at the line's end: "12x" is refused because of the x, not
    // read as 12.
    if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      return fail(std::string("expected ") + what + ", found '" + std::string(1, line[i]) + "'");
    }
    numbers.push_back(value);
  }
  if (numbers.size() < least || numbers.size() > most) {
    return fail(std::string("expected ") + what + " (" + std::to_string(least) +
                (least == most ? "" : " to " + std::to_string(most)) + " numbers), found " +
                std::to_string(numbers.size()));
  }
  return true;
}

// With M = 5 the literals 0 to 11 pass. The header must have been read, since the limit is its M;
// as that keeps literals within 32 bits, callers may narrow a literal that passed.
bool Parser::checkLiteral(std::uint64_t literal, const char* what) {
  if (literal <= 2 * aig_->maxVar + 1) return true;
  return fail(std::string(what) + " literal " + std::to_string(literal) +
              " out of range (M = " + std::to_string(aig_->maxVar) + ")");
}

// `what` goes into the message about a malformed line, `noun` into the one about a literal out of
// range.
bool Parser::literalLine(const char* what, const char* noun, Literal& literal) {
  std::vector<std::uint64_t> numbers;
  if (!numbersOnLine(what, 1, 1, numbers) || !checkLiteral(numbers[0], noun)) return false;
  literal = static_cast<Literal>(numbers[0]);
  return true;
}

// Records which entry of its kind defines a variable. The range is checked first because the
// variable indexes `kind`; then constants, complemented literals and second definitions are
// refused.
bool Parser::defineVar(std::uint64_t literal, VarKind kind, std::uint32_t index, const char* what) {
  if (!checkLiteral(literal, what)) return false;
  if (literal < 2 || literal % 2 != 0) {
    return fail(std::string(what) + " literal " + std::to_string(literal) +
                " must be even and not 0");
  }
  const std::uint64_t var = literal / 2;
  if (aig_->kind[var] != VarKind::Undefined) {
    return fail("variable " + std::to_string(var) + " (literal " + std::to_string(literal) +
                ") defined twice");
  }
  aig_->kind[var] = kind;
  aig_->index[var] = index;
  return true;
}

bool Parser::parseHeader(Aig& aig) {
  std::string_view line;
  const char* magic = binary_ ? "aig" : "aag";
  if (!nextLine(line) || line.substr(0, 4) != std::string(magic) + " ") {
    // A wrong or missing first word is reported at the start of the file.
    lineStart_ = 0;
    line_ = 1;
    return fail(std::string("expected the header '") + magic + " M I L O A'");
  }
  // Steps back to just behind the first word, so that numbersOnLine can read the rest of the same
  // line; line_ returns to 0 because nextLine counts that line again.
  at_ = lineStart_ + 4;
  line_ = 0;
  std::vector<std::uint64_t> numbers;
  if (!numbersOnLine("the header counts M I L O A [B C J F]", 5, 9, numbers)) return false;
  // Reading the counts left the line start at byte 4; the checks below should report the header's
  // first byte.
  lineStart_ = 0;
  // The last four counts are optional in the header and are 0 when absent.
  numbers.resize(9, 0);
  aig.maxVar = numbers[0];
  aig.inputs = numbers[1];
  aig.latches = numbers[2];
  aig.outputs = numbers[3];
  aig.ands = numbers[4];
  aig.bad = numbers[5];
  aig.constraints = numbers[6];
  aig.justice = numbers[7];
  aig.fairness = numbers[8];
  const std::uint64_t defined = aig.inputs + aig.latches + aig.ands;
  // The binary form numbers its variables without gaps, inputs, latches, then ANDs, so M must
  // match exactly. An ASCII file may leave gaps: M = 10 with 7 definitions is accepted, and using
  // an undefined variable is an error later.
  if (binary_ && aig.maxVar != defined) {
    return fail("header: M = " + std::to_string(aig.maxVar) +
                " is not I + L + A = " + std::to_string(defined));
  }
  if (aig.maxVar < defined) {
    return fail("header: M = " + std::to_string(aig.maxVar) +
                " is less than I + L + A = " + std::to_string(defined));
  }
  // Literals must fit in 32 bits; and a variable index far beyond what the
  // file could mention only costs memory.
  if (aig.maxVar >= (1u << 31) - 1 || aig.maxVar > 8 * text_.size() + 64) {
    return fail("header: M = " + std::to_string(aig.maxVar) + " too large for the file");
  }
  // Each entry takes at least two bytes, which bounds what the counts may claim.
  const std::uint64_t entries = aig.inputs * (binary_ ? 0 : 1) + aig.latches + aig.outputs +
                                aig.ands + aig.bad + aig.constraints + aig.justice + aig.fairness;
  // Comes before the vectors are sized by these counts. Binary inputs are not in the sum because
  // that form does not store them; they are bounded through M instead.
  if (entries > text_.size()) {
    return fail("header counts more entries than the file holds (truncated file?)");
  }
  // One slot more than M, since variables run from 0, the constant, to M.
  aig.kind.assign(aig.maxVar + 1, VarKind::Undefined);
  aig.index.assign(aig.maxVar + 1, kNone);
  return true;
}

// Seven bits per byte, lowest first; a set high bit means that another byte follows. The bytes
// 0x82 0x01 give 2 + (1 << 7) = 130.
bool Parser::readVarint(std::uint32_t& value) {
  std::uint64_t result = 0;
  for (int shift = 0;; shift += 7) {
    if (at_ >= text_.size())
      return failAt(static_cast<std::int64_t>(at_), "file ends inside an AND");
    const auto byte = static_cast<unsigned char>(text_[at_++]);
    // The fifth byte supplies bits 28 to 31, so only its low four bits may be set. The test
    // further down refuses a sixth byte.
    if (shift == 28 && (byte & 0x70) != 0) {
      return failAt(static_cast<std::int64_t>(at_ - 1), "AND delta over 32 bits");
    }
    result |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) break;
    if (shift == 28) return failAt(static_cast<std::int64_t>(at_ - 1), "AND delta over 32 bits");
  }
  value = static_cast<std::uint32_t>(result);
  return true;
}

// Starts at the byte after the last text line. The left sides are not stored but follow from the
// position, and as the header check gave each AND a variable of its own, defineVar's test for
// duplicates is not needed.
bool Parser::parseBinaryAnds(Aig& aig) {
  aig.binary = true;
  aig.andRhs0.resize(aig.ands);
  aig.andRhs1.resize(aig.ands);
  for (std::uint64_t k = 0; k < aig.ands; ++k) {
    const auto lhs = static_cast<Literal>(2 * (aig.inputs + aig.latches + k + 1));
    const auto start = static_cast<std::int64_t>(at_);
    std::uint32_t delta0 = 0;
    std::uint32_t delta1 = 0;
    if (!readVarint(delta0) || !readVarint(delta1)) return false;
    // A first delta of at least 1 puts both inputs below the left side, so they belong to earlier
    // variables. build() relies on this when it takes the file's order as topological. The upper
    // limit keeps the unsigned subtraction from wrapping.
    if (delta0 == 0 || delta0 > lhs) {
      return failAt(start, "AND " + std::to_string(lhs) + ": first delta " +
                               std::to_string(delta0) + " not in 1.." + std::to_string(lhs));
    }
    const Literal rhs0 = lhs - delta0;
    if (delta1 > rhs0) {
      return failAt(start, "AND " + std::to_string(lhs) + ": second delta " +
                               std::to_string(delta1) + " exceeds the first input " +
                               std::to_string(rhs0));
    }
    // For the left side 10 and the deltas 3 and 5, the inputs are 10 - 3 = 7 and 7 - 5 = 2.
    aig.andRhs0[k] = rhs0;
    aig.andRhs1[k] = rhs0 - delta1;
    aig.kind[lhs / 2] = VarKind::And;
    aig.index[lhs / 2] = static_cast<std::uint32_t>(k);
  }
  return true;
}

// Replaces blanks, control characters and DEL one for one, so "a b" becomes "a_b" and the length
// stays. The unsigned cast keeps bytes from 0x80 up, which would count as negative where char is
// signed.
std::string cleanName(std::string_view name) {
  std::string clean(name);
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) c = '_';
  }
  return clean;
}

// Reads to the end of the text or to the comment section. Symbols are optional and may come in any
// order; entries without one stay empty, and portName makes up a name for them.
bool Parser::parseSymbols(Aig& aig) {
  const std::uint64_t counts[4] = {aig.inputs, aig.latches, aig.outputs, aig.bad};
  for (int k = 0; k < 4; ++k) aig.symbol[k].resize(counts[k]);
  std::string_view line;
  while (nextLine(line)) {
    if (line.empty()) return fail("empty line in the symbol table");
    // "c" alone starts the comment section; "c<digits> name" names a constraint.
    if (line[0] == 'c' && (line.size() == 1 || line[1] < '0' || line[1] > '9')) break;
    // The letter's place in this string is its kind. The first four match Aig::symbol and
    // `counts`, so their order must not change; the last three are checked for form and then
    // skipped.
    const char* kinds = "ilobcjf";
    const char* found = std::char_traits<char>::find(kinds, 7, line[0]);
    if (found == nullptr) {
      return fail("expected a symbol (i, l, o, b, c, j or f and a position) or 'c'");
    }
    std::size_t i = 1;
    std::uint64_t index = 0;
    // Stops as soon as the index passes 32 bits, before it could overflow. Digits left over then
    // fail the test for a blank below, and an index that ended just there fails the range check.
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && index <= UINT32_MAX) {
      index = index * 10 + static_cast<std::uint64_t>(line[i++] - '0');
    }
    // Wants at least one digit, a blank and at least one character of name.
    if (i == 1 || i >= line.size() || line[i] != ' ' || i + 1 == line.size()) {
      return fail("expected a symbol '" + std::string(1, line[0]) + "<position> <name>'");
    }
    const auto which = found - kinds;
    const std::string name = cleanName(line.substr(i + 1));
    if (which >= 4) continue;  // constraint, justice and fairness names
    if (index >= counts[which]) {
      return fail("symbol " + std::string(line.substr(0, i)) + " beyond the " +
                  std::to_string(counts[which]) + " declared");
    }
    // An empty string can mean "not given yet" because the form check above lets no empty name
    // through.
    if (!aig.symbol[which][index].empty()) {
      return fail("symbol " + std::string(line.substr(0, i)) + " given twice");
    }
    if (name.size() > kMaxSymbolLength) {
      return fail("symbol longer than " + std::to_string(kMaxSymbolLength) + " characters");
    }
    aig.symbol[which][index] = name;
  }
  return true;
}

// The binary form has no input lines: its inputs are the variables 1 to I. In the ASCII form each
// has a line and may be any variable not yet defined.
bool Parser::parseInputs(Aig& aig) {
  std::vector<std::uint64_t> numbers;
  aig.inputLiteral.resize(aig.inputs);
  aig.inputPosition.resize(aig.inputs);
  for (std::uint64_t k = 0; k < aig.inputs; ++k) {
    const auto literal = static_cast<Literal>(2 * (k + 1));
    if (!binary_) {
      if (!numbersOnLine("an input literal", 1, 1, numbers) ||
          !defineVar(numbers[0], VarKind::Input, static_cast<std::uint32_t>(k), "input")) {
        return false;
      }
      aig.inputLiteral[k] = static_cast<Literal>(numbers[0]);
      aig.inputPosition[k] = line_;
    } else {
      aig.kind[k + 1] = VarKind::Input;
      aig.index[k + 1] = static_cast<std::uint32_t>(k);
      aig.inputLiteral[k] = literal;
      // There is no line to point at, so binary inputs get the position 1, as binary ANDs do.
      aig.inputPosition[k] = 1;
    }
  }
  return true;
}

bool Parser::parseLatches(Aig& aig) {
  std::vector<std::uint64_t> numbers;
  aig.latch.resize(aig.latches);
  for (std::uint64_t k = 0; k < aig.latches; ++k) {
    Latch& latch = aig.latch[k];
    // Where the next state stands on the line: second in ASCII, after the latch's own literal, and
    // first in binary, where that literal is implied.
    const std::size_t first = binary_ ? 0 : 1;
    if (!numbersOnLine(binary_ ? "a latch's next state [reset]" : "a latch 'lit next [reset]'",
                       first + 1, first + 2, numbers)) {
      return false;
    }
    latch.literal =
        binary_ ? static_cast<Literal>(2 * (aig.inputs + k + 1)) : static_cast<Literal>(numbers[0]);
    // The next state is checked for range alone, because it may name an AND that is read later;
    // build() checks that something defines it.
    if (!defineVar(latch.literal, VarKind::Latch, static_cast<std::uint32_t>(k), "latch") ||
        !checkLiteral(numbers[first], "next-state")) {
      return false;
    }
    // Stored as it stands, complement bit included; resolve() and signalOf() deal with that bit.
    latch.next = static_cast<Literal>(numbers[first]);
    latch.position = position();
    if (numbers.size() == first + 2) {
      const std::uint64_t reset = numbers[first + 1];
      // The reset value is checked but not kept. The latch's own literal is AIGER's way to say
      // that it starts uninitialized.
      if (reset != 0 && reset != 1 && reset != latch.literal) {
        return fail("latch reset value " + std::to_string(reset) + " is not 0, 1 or the latch " +
                    std::to_string(latch.literal));
      }
    }
  }
  return true;
}

// Outputs and bad-state properties (kept), then invariant constraints,
// justice and fairness properties (read and ignored).
bool Parser::parseProperties(Aig& aig) {
  // Both kinds go into one vector; from index aig.outputs on, the entries are bad-state
  // properties, and defineSinks splits them there again.
  for (std::uint64_t k = 0; k < aig.outputs + aig.bad; ++k) {
    Port port;
    if (!literalLine(k < aig.outputs ? "an output literal" : "a bad-state literal",
                     k < aig.outputs ? "output" : "bad-state", port.literal)) {
      return false;
    }
    port.position = position();
    aig.output.push_back(port);
  }
  std::vector<std::uint64_t> numbers;
  for (int kind = 0; kind < 3; ++kind) {
    const std::uint64_t count = kind == 0   ? aig.constraints
                                : kind == 1 ? aig.justice
                                            : aig.fairness;
    std::vector<std::uint64_t> sizes;
    if (kind == 1) {
      // Justice properties: first the size of each, then their literals.
      for (std::uint64_t k = 0; k < count; ++k) {
        if (!numbersOnLine("a justice property size", 1, 1, numbers)) return false;
        // The first entry's position is kept for the one warning that defineSinks gives for each
        // ignored kind.
        if (k == 0) aig.ignoredPosition[kind] = position();
        sizes.push_back(numbers[0]);
      }
      for (std::uint64_t size : sizes) {
        // The size itself is not checked against the file: one that is too large ends at the first
        // line that is not a single valid literal, or at the end of the text.
        for (std::uint64_t k = 0; k < size; ++k) {
          Literal ignored;
          if (!literalLine("a justice literal", "justice", ignored)) return false;
        }
      }
      continue;
    }
    for (std::uint64_t k = 0; k < count; ++k) {
      Literal ignored;
      if (!literalLine(kind == 0 ? "a constraint literal" : "a fairness literal",
                       kind == 0 ? "constraint" : "fairness", ignored)) {
        return false;
      }
      if (k == 0) aig.ignoredPosition[kind] = position();
    }
  }
  return true;
}

// ANDs may use variables defined further down, so the inputs are checked for range only. orderAnds
// finds undefined ones and loops once all lines are read.
bool Parser::parseAsciiAnds(Aig& aig) {
  std::vector<std::uint64_t> numbers;
  aig.andLhs.resize(aig.ands);
  aig.andRhs0.resize(aig.ands);
  aig.andRhs1.resize(aig.ands);
  aig.andPosition.resize(aig.ands);
  for (std::uint64_t k = 0; k < aig.ands; ++k) {
    if (!numbersOnLine("an AND 'lhs rhs0 rhs1'", 3, 3, numbers) ||
        !defineVar(numbers[0], VarKind::And, static_cast<std::uint32_t>(k), "AND") ||
        !checkLiteral(numbers[1], "AND input") || !checkLiteral(numbers[2], "AND input")) {
      return false;
    }
    aig.andLhs[k] = static_cast<Literal>(numbers[0]);
    aig.andRhs0[k] = static_cast<Literal>(numbers[1]);
    aig.andRhs1[k] = static_cast<Literal>(numbers[2]);
    aig.andPosition[k] = storedPosition(line_);
  }
  return true;
}

bool Parser::parse(Aig& aig) {
  // Set before any section is read, as checkLiteral and defineVar work on it.
  aig_ = &aig;
  // The chain follows the order of the sections in the file and stops at the first one that fails,
  // which has reported its error.
  return parseHeader(aig) && parseInputs(aig) && parseLatches(aig) && parseProperties(aig) &&
         (binary_ ? parseBinaryAnds(aig) : parseAsciiAnds(aig)) && parseSymbols(aig);
}

// ---------------------------------------------------------------------------
// From the graph to the netlist.

class Builder {
 public:
  // Keeps references only: `aig` must live until build() returns.
  Builder(const Aig& aig, Netlist& netlist, Diagnostics& diagnostics)
      : aig_(aig), netlist_(netlist), diagnostics_(diagnostics) {}

  bool build(bool binary);

 private:
  // Constant-folded literal: 0 or 1, or a literal of an unfolded variable.
  Literal resolve(Literal literal) const { return folded_[literal / 2] ^ (literal & 1); }
  bool checkUse(Literal literal, std::int64_t position);
  bool orderAnds(std::vector<std::uint32_t>& order);
  void fold(const std::vector<std::uint32_t>& order);
  bool defineSources(std::vector<bool>& constantLatch);
  bool defineAnds(const std::vector<std::uint32_t>& order);
  bool defineSinks(const std::vector<bool>& constantLatch);
  SignalId signalOf(Literal resolved, std::int64_t position);
  // An entry without a symbol is named by its letter and index, so the third output becomes "o2".
  // The kinds 0 to 3 are numbered as in parseSymbols.
  std::string portName(int kind, std::size_t index) const {
    const std::string& symbol = aig_.symbol[kind][index];
    return symbol.empty() ? std::string(1, "ilob"[kind]) + std::to_string(index) : symbol;
  }

  const Aig& aig_;
  Netlist& netlist_;
  Diagnostics& diagnostics_;
  // What a variable's plain literal reduces to: 2v if it is kept, 0 or 1, or a literal of another
  // variable. If folded_[5] is 7, literal 10 resolves to 7 and its complement 11 to 7 ^ 1 = 6.
  std::vector<Literal> folded_;  // per variable
  // The signal of each variable that has one; it stays kNone for the constant and for ANDs folded
  // away.
  std::vector<SignalId> positive_;
  // The inverter of that signal, made on demand and then shared by all its uses.
  std::vector<SignalId> negative_;
};

// The constants 0 and 1 pass first, since variable 0 counts as Undefined. An undefined variable
// can occur only in an ASCII file whose M leaves gaps.
bool Builder::checkUse(Literal literal, std::int64_t position) {
  if (literal < 2 || aig_.kind[literal / 2] != VarKind::Undefined) return true;
  diagnostics_.error(position, "literal " + std::to_string(literal) + " uses variable " +
                                   std::to_string(literal / 2) + ", which nothing defines");
  return false;
}

// ANDs in topological order (ASCII files may list them in any order), from
// the ANDs in the order of their variables, so that the order is the binary
// form's whatever the lines' order; a loop is named by its AND literals.
bool Builder::orderAnds(std::vector<std::uint32_t>& order) {
  // Runs before the sort: `source` below would take an undefined variable for a plain input, and
  // the mistake would go unnoticed.
  for (std::uint32_t k = 0; k < aig_.ands; ++k) {
    if (!checkUse(aig_.andRhs0[k], aig_.positionOf(k)) ||
        !checkUse(aig_.andRhs1[k], aig_.positionOf(k))) {
      return false;
    }
  }
  std::vector<std::uint32_t> roots(aig_.ands);
  for (std::uint32_t k = 0; k < aig_.ands; ++k) roots[k] = k;
  const auto byVariable = [&](std::uint32_t a, std::uint32_t b) {
    return aig_.lhsOf(a) < aig_.lhsOf(b);
  };
  // If the lines define 12 and then 10, the roots become 1, 0. A file already in order is spared
  // the sort.
  if (!std::is_sorted(roots.begin(), roots.end(), byVariable)) {
    std::sort(roots.begin(), roots.end(), byVariable);
  }
  const auto degree = [](std::uint32_t) { return 2u; };
  // Only ANDs count as predecessors. Inputs and constants end the search, and so do latches, which
  // is why feedback through a latch is not a loop.
  const auto source = [&](std::uint32_t k, std::uint32_t i) {
    const std::uint32_t var = (i == 0 ? aig_.andRhs0[k] : aig_.andRhs1[k]) / 2;
    return aig_.kind[var] == VarKind::And ? aig_.index[var] : kNoNode;
  };
  std::vector<std::uint32_t> loop;
  if (topologicalOrder(aig_.ands, roots, degree, source, order, loop)) return true;
  // `loop` is filled when no order exists; its first AND gives the error its position.
  diagnostics_.error(aig_.positionOf(loop.front()),
                     "combinational loop through ANDs " + loopText(loop, [&](std::uint32_t k) {
                       return std::to_string(aig_.lhsOf(k));
                     }));
  return false;
}

// The signal of a folded literal; a complemented one gets its INV on first
// use, placed at that use.
SignalId Builder::signalOf(Literal resolved, std::int64_t position) {
  // The literal must be resolved and not constant, as variable 0 has no signal, and the variable's
  // own signal must exist already. For literal 7 the result is the inverter of variable 3.
  const std::uint32_t var = resolved / 2;
  if ((resolved & 1) == 0) return positive_[var];
  if (negative_[var] == kNone) {
    const SignalId inverter = anonymousSignal(netlist_);
    const SignalId source = positive_[var];
    if (!defineGate(netlist_, inverter, typeCode(GateType::Inv),
                    std::span<const SignalId>(&source, 1), position, diagnostics_)) {
      return kNone;
    }
    // Stored only once the gate is defined, so a failed inverter is never handed out.
    negative_[var] = inverter;
  }
  return negative_[var];
}

// Folds constants through the ANDs in topological order, and reserves the
// exact sizes: one gate per unfolded AND, an INV per complemented literal in use.
void Builder::fold(const std::vector<std::uint32_t>& order) {
  const std::size_t vars = aig_.maxVar + 1;
  folded_.resize(vars);
  // At first each variable stands for itself. defineAnds later takes this same value as the sign
  // that an AND was kept.
  for (std::uint32_t var = 0; var < vars; ++var) folded_[var] = 2 * var;
  positive_.assign(vars, kNone);
  negative_.assign(vars, kNone);
  std::vector<bool> complemented(vars, false);
  // Marks the variable rather than counting uses, because signalOf makes one inverter however many
  // gates read it.
  auto countUse = [&](Literal literal) {
    if (literal > 1 && (literal & 1) != 0) complemented[literal / 2] = true;
  };
  std::size_t gates = 0;
  // The order matters: both inputs must have their final values here. As each stored value is
  // fully reduced, resolve() needs a single lookup and no chain.
  for (std::uint32_t k : order) {
    const Literal a = resolve(aig_.andRhs0[k]);
    const Literal b = resolve(aig_.andRhs1[k]);
    const std::uint32_t var = aig_.lhsOf(k) / 2;
    // A 0 input makes the AND 0, and a 1 input leaves the other. If variable 5 is the AND of 1 and
    // 7, folded_[5] becomes 7. Equal or opposite inputs are not folded and stay a gate.
    if (a == 0 || b == 0) {
      folded_[var] = 0;
    } else if (a == 1) {
      folded_[var] = b;
    } else if (b == 1) {
      folded_[var] = a;
    } else {
      // Inputs count only for ANDs that stay; one folded away needs no inverter.
      countUse(a);
      countUse(b);
      ++gates;
    }
  }
  // Latches and outputs come after all ANDs, when their literals have reached their final values.
  for (const Latch& latch : aig_.latch) countUse(resolve(latch.next));
  for (const Port& port : aig_.output) countUse(resolve(port.literal));
  std::size_t inverters = 0;
  for (bool used : complemented) inverters += used;
  // One signal for each input, latch, gate and inverter; the connections are two per AND and one
  // per inverter or latch.
  netlist_.signals.reserve(aig_.inputs + aig_.latches + gates + inverters);
  netlist_.fanin.reserve(2 * gates + inverters + aig_.latches);
}

// Inputs, then latch outputs as signals, so that they can feed gates; a
// latch with a constant next state is an input node.
bool Builder::defineSources(std::vector<bool>& constantLatch) {
  for (std::size_t k = 0; k < aig_.inputs; ++k) {
    const SignalId id = namedSignal(netlist_, portName(0, k));
    if (!defineInput(netlist_, id, aig_.inputPosition[k], diagnostics_)) return false;
    positive_[aig_.inputLiteral[k] / 2] = id;
  }
  for (std::size_t k = 0; k < aig_.latches; ++k) {
    // Latches get just their signals here. The flip-flops follow in defineSinks, because their
    // data may come from ANDs that do not exist yet.
    positive_[aig_.latch[k].literal / 2] = namedSignal(netlist_, portName(1, k));
  }
  constantLatch.assign(aig_.latches, false);
  for (std::size_t k = 0; k < aig_.latches; ++k) {
    const SignalId id = positive_[aig_.latch[k].literal / 2];
    // Folding does not go through the latch: its output stays a node of its own, and the gates it
    // feeds are kept. The flag stops defineSinks from defining the same signal a second time.
    if (resolve(aig_.latch[k].next) <= 1) {
      constantLatch[k] = true;
      if (!defineInput(netlist_, id, aig_.latch[k].position, diagnostics_)) return false;
    }
  }
  return true;
}

bool Builder::defineAnds(const std::vector<std::uint32_t>& order) {
  // Topological order means that the signals of an AND's inputs are set before signalOf asks for
  // them.
  for (std::uint32_t k : order) {
    const std::uint32_t var = aig_.lhsOf(k) / 2;
    // Folded ANDs get no signal; their readers reach the replacement through resolve().
    if (folded_[var] != 2 * var) continue;
    const SignalId id = anonymousSignal(netlist_);
    positive_[var] = id;
    // The smaller literal first: the binary form stores them larger first,
    // an ASCII file in either order, and one circuit gets one gate file.
    Literal first = aig_.andRhs0[k];
    Literal second = aig_.andRhs1[k];
    // The literals are compared as the file gives them, before folding: 9 and 4 are taken as 4,
    // then 9.
    if (second < first) std::swap(first, second);
    // A braced list is evaluated from left to right, so the first input's inverter is made before
    // the second's. Inverters made here are defined ahead of the AND that reads them.
    const SignalId fanin[2] = {signalOf(resolve(first), aig_.positionOf(k)),
                               signalOf(resolve(second), aig_.positionOf(k))};
    if (fanin[0] == kNone || fanin[1] == kNone ||
        !defineGate(netlist_, id, typeCode(GateType::And), fanin, aig_.positionOf(k),
                    diagnostics_)) {
      return false;
    }
  }
  return true;
}

// Runs last, when all gates exist; complemented next states and outputs may still add inverters.
bool Builder::defineSinks(const std::vector<bool>& constantLatch) {
  for (std::size_t k = 0; k < aig_.latches; ++k) {
    const Latch& latch = aig_.latch[k];
    const SignalId id = positive_[latch.literal / 2];
    const Literal next = resolve(latch.next);
    if (constantLatch[k]) {
      const std::string name = portName(1, k);
      diagnostics_.warning(latch.position,
                           "latch " + quoted(name) + " has the constant next state " +
                               std::to_string(next) + "; its output is an input node");
      // Records the latch's name with the value of its next state, true for 1.
      netlist_.constantOutputs.push_back({name, next == 1});
      continue;
    }
    // Not constant at this point, as signalOf requires; the constant case left the loop above.
    const SignalId data = signalOf(next, latch.position);
    if (data == kNone || !defineFlipFlop(netlist_, id, data, latch.position, diagnostics_)) {
      return false;
    }
  }
  for (std::size_t k = 0; k < aig_.output.size(); ++k) {
    const Port& port = aig_.output[k];
    // With 3 outputs, k = 4 is bad-state property 1, called "b1" if it has no symbol.
    const std::string name = k < aig_.outputs ? portName(2, k) : portName(3, k - aig_.outputs);
    const Literal literal = resolve(port.literal);
    // A constant has no signal that could be an output, so just its name and value are kept.
    if (literal <= 1) {
      diagnostics_.warning(port.position, "output " + quoted(name) + " is constant " +
                                              std::to_string(literal) + "; left out");
      netlist_.constantOutputs.push_back({name, literal == 1});
      continue;
    }
    const SignalId id = signalOf(literal, port.position);
    if (id == kNone) return false;
    addOutput(netlist_, id, port.position, diagnostics_, name);
  }
  const char* ignored[3] = {"invariant constraint", "justice property", "fairness constraint"};
  const std::uint64_t counts[3] = {aig_.constraints, aig_.justice, aig_.fairness};
  // One warning for each kind that occurs, at the position of its first entry.
  for (int kind = 0; kind < 3; ++kind) {
    if (counts[kind] == 0) continue;
    diagnostics_.warning(aig_.ignoredPosition[kind],
                         std::to_string(counts[kind]) + " " + ignored[kind] +
                             (counts[kind] == 1 ? "" : "s") + " ignored");
  }
  return true;
}

bool Builder::build(bool binary) {
  // One numbering for both forms: gates are written as they are made here.
  netlist_.definedInOrder = true;
  std::vector<std::uint32_t> order;
  // In the binary form the file's order will do, because parseBinaryAnds refused inputs that do
  // not come before their AND. Its variables are all defined as well, since M equals I + L + A.
  if (binary) {
    order.resize(aig_.ands);
    for (std::uint32_t k = 0; k < aig_.ands; ++k) order[k] = k;
  } else if (!orderAnds(order)) {
    return false;
  }
  // These checks come before fold(), which resolves the same literals and would treat an undefined
  // variable as an ordinary one.
  for (const Latch& latch : aig_.latch) {
    if (!checkUse(latch.next, latch.position)) return false;
  }
  for (const Port& port : aig_.output) {
    if (!checkUse(port.literal, port.position)) return false;
  }
  fold(order);
  std::vector<bool> constantLatch;
  // Sources first, then gates, then sinks: each step reads signals that the ones before it made,
  // and constantLatch is filled by the first for the last.
  return defineSources(constantLatch) && defineAnds(order) && defineSinks(constantLatch);
}

bool readAiger(std::string_view text, Netlist& netlist, Diagnostics& diagnostics, bool binary) {
  Aig aig;
  {
    Parser parser(text, binary, diagnostics);
    // The netlist is not touched until the whole file has been parsed. An error in the builder can
    // leave it partly filled, so a caller must go by the result.
    if (!parser.parse(aig)) return false;
  }
  Builder builder(aig, netlist, diagnostics);
  return builder.build(binary);
}

}  // namespace

bool readAigerAscii(std::string_view text, Netlist& netlist, Diagnostics& diagnostics) {
  return readAiger(text, netlist, diagnostics, false);
}

// Diagnostics carry byte offsets here, except that inputs and ANDs have the position 1 once
// parsing is over.
bool readAigerBinary(std::string_view text, Netlist& netlist, Diagnostics& diagnostics) {
  return readAiger(text, netlist, diagnostics, true);
}

}  // namespace netlist
