// The .bench lexer and parser: one statement per line, '#' starts a comment
// that runs to the end of the line.
#include "tools/netlist/bench_reader.h"

#include <string>
#include <vector>

#include "circuit/gate.h"
#include "tools/common/text.h"
#include "tools/netlist/cover.h"

namespace netlist {

namespace {

// One row of the gate word table. `oneInput` makes parseGate reject a fanin list of another
// length, and `word` serves both the match and the message about that count.
struct BenchType {
  const char* word;
  GateType type;  // Input for DFF: not a gate
  bool oneInput;
};

// A buffer is an AND with a single fanin. LUT, vdd and gnd are not listed because parseGate
// handles them before it looks here. Rows with `oneInput` false accept one input or more, with no
// upper limit in this parser.
constexpr BenchType kBenchTypes[] = {
    {"NOT", GateType::Inv, true},   {"BUFF", GateType::And, true}, {"BUF", GateType::And, true},
    {"AND", GateType::And, false},  {"OR", GateType::Or, false},   {"NAND", GateType::Nand, false},
    {"NOR", GateType::Nor, false},  {"XOR", GateType::Xor, false}, {"XNOR", GateType::Xnor, false},
    {"DFF", GateType::Input, true},
};

// Newline is absent because readBench has already split on it. Carriage return counts as space, so
// files with CRLF line ends parse the same.
bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool isPunctuation(unsigned char c) {
  return c == '(' || c == ')' || c == ',' || c == '=';
}
// Bytes from 0x80 up count as name characters, which the unsigned parameter makes possible, so
// UTF-8 names pass. Keywords and hex tables are also scanned as names; the parser tells them apart
// by position.
bool isNameChar(unsigned char c) {
  return c > ' ' && c != 0x7f && !isPunctuation(c) && c != '#';
}

const BenchType* findBenchType(std::string_view word) {
  for (const BenchType& type : kBenchTypes) {
    if (tools::equalsIgnoringCase(word, type.word)) return &type;
  }
  return nullptr;
}

// `text` is a view into the line being parsed, so a token must not outlive the buffer given to
// readBench.
struct Token {
  enum Type { Name, Punct, End } type = End;
  std::string_view text;
};

// Splits one line into tokens on demand. A bad character sets `failed` and comes back as End, so
// code that treats End as a normal end of line has to test `failed` as well.
struct LineScanner {
  std::string_view line;
  std::size_t pos = 0;
  bool failed = false;
  std::string error;

  Token next() {
    while (pos < line.size() && isSpace(static_cast<unsigned char>(line[pos]))) ++pos;
    // `pos` stays on the '#', so further calls keep returning End.
    if (pos >= line.size() || line[pos] == '#') return {Token::End, {}};
    const auto c = static_cast<unsigned char>(line[pos]);
    if (isPunctuation(c)) return {Token::Punct, line.substr(pos++, 1)};
    if (!isNameChar(c)) {
      failed = true;
      error = "unexpected control character (code " + std::to_string(c) + ")";
      return {Token::End, {}};
    }
    // The current character has already passed isNameChar, so a name token has at least one
    // character.
    const std::size_t start = pos;
    while (pos < line.size() && isNameChar(static_cast<unsigned char>(line[pos]))) ++pos;
    return {Token::Name, line.substr(start, pos - start)};
  }
};

std::string describe(const Token& token) {
  if (token.type == Token::End) return "end of line";
  return quoted(token.text);
}

bool isPunct(const Token& token, char c) {
  // The type test must come first: an End token has empty text, and indexing it would be out of
  // bounds.
  return token.type == Token::Punct && token.text[0] == c;
}

// Call parseLine once per line in file order, then finish once if all of them succeeded. Gates and
// flip-flops go to the netlist as they are read, while LUTs and constants gather in `luts_` until
// finish.
class BenchParser {
 public:
  BenchParser(Netlist& netlist, Diagnostics& diagnostics, const ReadOptions& options)
      : netlist_(netlist), diagnostics_(diagnostics) {
    luts_.keepCells(options.keepCells);
  }

  bool parseLine(std::string_view text, int line);
  bool finish();

 private:
  // One message per line: a scanner fault wins over what it caused.
  bool fail(const std::string& message) {
    if (reported_) return false;
    reported_ = true;
    diagnostics_.error(line_, scanner_.failed ? scanner_.error : message);
    return false;
  }
  bool checkName(std::string_view name) {
    return name.size() <= kMaxNameLength || fail(nameTooLongMessage());
  }
  bool parseDeclaration(std::string_view keyword, bool isInput);
  bool parseGate(std::string_view target);
  bool parseLut(std::string_view target);

  Netlist& netlist_;
  CoverSet luts_;
  Diagnostics& diagnostics_;
  LineScanner scanner_;
  int line_ = 0;
  bool reported_ = false;
};

// INPUT(x) or OUTPUT(x), after the keyword.
bool BenchParser::parseDeclaration(std::string_view keyword, bool isInput) {
  const Token name = scanner_.next();
  if (name.type != Token::Name) {
    return fail("expected a signal name after " + std::string(keyword) + "(, found " +
                describe(name));
  }
  if (!checkName(name.text)) return false;
  const Token close = scanner_.next();
  if (!isPunct(close, ')')) {
    return fail("expected ')' after " + quoted(name.text) + ", found " + describe(close));
  }
  const SignalId id = namedSignal(netlist_, name.text);
  if (isInput) return defineInput(netlist_, id, line_, diagnostics_);
  addOutput(netlist_, id, line_, diagnostics_);
  return true;
}

// y = TYPE(a, b, ...), after the '='.
bool BenchParser::parseGate(std::string_view target) {
  const Token type = scanner_.next();
  if (type.type != Token::Name) {
    return fail("expected a gate type after '=', found " + describe(type));
  }
  // Tested before the '(' is read, because a LUT has its table between the word and the
  // parenthesis.
  if (tools::equalsIgnoringCase(type.text, "LUT")) return parseLut(target);
  const Token open = scanner_.next();
  // `y = vdd` ends right after the word. Without the `failed` test, a control character after vdd
  // would pass for the end of the line. `y = vdd(a)` skips this branch and ends as an unknown gate
  // type.
  if (open.type == Token::End && !scanner_.failed &&
      (tools::equalsIgnoringCase(type.text, "vdd") ||
       tools::equalsIgnoringCase(type.text, "gnd"))) {
    return checkName(target) &&
           luts_.addConstant(netlist_, namedSignal(netlist_, target),
                             tools::equalsIgnoringCase(type.text, "vdd"), line_, diagnostics_);
  }
  if (!isPunct(open, '(')) {
    return fail("expected '(' after " + quoted(type.text) + ", found " + describe(open));
  }
  const BenchType* kind = findBenchType(type.text);
  if (kind == nullptr) return fail("unknown gate type " + quoted(type.text));
  std::vector<SignalId> fanin;
  Token token = scanner_.next();
  // An empty list such as `AND()` skips the loop and is reported below as having no inputs. Inside
  // the loop a comma must be followed by a name, so `AND(a,)` is an error. Repeated names are
  // kept, in file order.
  if (!isPunct(token, ')')) {
    for (;;) {
      if (token.type != Token::Name) {
        return fail("expected a signal name, found " + describe(token));
      }
      if (!checkName(token.text)) return false;
      fanin.push_back(namedSignal(netlist_, token.text));
      token = scanner_.next();
      if (isPunct(token, ')')) break;
      if (!isPunct(token, ',')) {
        return fail("expected ',' or ')' after " + quoted(signalName(netlist_, fanin.back())) +
                    ", found " + describe(token));
      }
      token = scanner_.next();
    }
  }
  if (scanner_.failed) return false;
  if (fanin.empty()) return fail("gate " + quoted(target) + " has no inputs");
  if (kind->oneInput && fanin.size() != 1) {
    return fail(std::string(kind->word) + " takes exactly one input, " + quoted(target) + " has " +
                std::to_string(fanin.size()));
  }
  const SignalId id = namedSignal(netlist_, target);
  // The one-input check above guarantees that `front()` is the whole list for a DFF.
  if (kind->type == GateType::Input) {
    return defineFlipFlop(netlist_, id, fanin.front(), line_, diagnostics_);
  }
  return defineGate(netlist_, id, typeCode(kind->type), fanin, line_, diagnostics_);
}

// y = LUT 0xTABLE (a, b, ...), after the 'LUT': bit m of the table is the
// value where input i is bit i of m. The cover is the smaller of the on-set
// and the off-set, one minterm a row.
bool BenchParser::parseLut(std::string_view target) {
  constexpr std::size_t kMaxLutInputs = 16;
  const Token table = scanner_.next();
  const std::string_view hex = table.text;
  // The length test rejects a bare `0x` and also guards the two index operations, because an End
  // token has empty text.
  if (table.type != Token::Name || hex.size() < 3 || hex[0] != '0' ||
      (hex[1] != 'x' && hex[1] != 'X')) {
    return fail("expected a truth table such as 0x8 after 'LUT', found " + describe(table));
  }
  const Token open = scanner_.next();
  if (!isPunct(open, '(')) {
    return fail("expected '(' after " + quoted(hex) + ", found " + describe(open));
  }
  std::vector<SignalId> fanin;
  Token token = scanner_.next();
  while (!isPunct(token, ')')) {
    if (token.type != Token::Name) return fail("expected a signal name, found " + describe(token));
    if (!checkName(token.text)) return false;
    fanin.push_back(namedSignal(netlist_, token.text));
    token = scanner_.next();
    if (isPunct(token, ',')) {
      token = scanner_.next();
    } else if (!isPunct(token, ')')) {
      return fail("expected ',' or ')' after " + quoted(signalName(netlist_, fanin.back())) +
                  ", found " + describe(token));
    }
  }
  // The limit keeps the shift below in range and the table at 65536 entries or fewer.
  if (fanin.size() > kMaxLutInputs) {
    return fail("LUT " + quoted(target) + " has more than " + std::to_string(kMaxLutInputs) +
                " inputs");
  }
  const std::size_t bits = std::size_t{1} << fanin.size();
  const std::string_view digits = hex.substr(2);
  std::vector<bool> value(bits, false);
  std::size_t ones = 0;
  // Digits are taken from the right, so digit j holds bits 4j to 4j+3. With two inputs, 0x8 sets
  // entry 3, where both inputs are 1: an AND.
  for (std::size_t j = 0; j < digits.size(); ++j) {
    const char c = digits[digits.size() - 1 - j];
    int nibble = -1;
    if (c >= '0' && c <= '9') nibble = c - '0';
    if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
    if (nibble < 0) return fail("unexpected " + quoted(std::string(1, c)) + " in " + quoted(hex));
    for (std::size_t b = 0; b < 4; ++b) {
      if ((nibble >> b & 1) == 0) continue;
      // Just the set bits are checked, so leading zeros are harmless: for two inputs 0x0008 is
      // accepted, while 0x18 fails because its second digit sets bit 4 of a 4-bit table.
      if (4 * j + b >= bits) {
        return fail("truth table " + quoted(hex) + " has more than " + std::to_string(bits) +
                    " bits for the " + std::to_string(fanin.size()) + " inputs of " +
                    quoted(target));
      }
      value[4 * j + b] = true;
      ++ones;
    }
  }
  // A tie picks the on-set, so at most half the table becomes rows. With two inputs, 0x8 gives the
  // on-set row "11", and 0xE has three ones, so it gives the off-set row "00". A constant table
  // gives no rows, and `onSet` alone tells 0 (true) from 1 (false).
  const bool onSet = ones <= bits - ones;
  std::vector<std::string> rows;
  for (std::size_t m = 0; m < bits; ++m) {
    if (value[m] != onSet) continue;
    std::string row(fanin.size(), '0');
    for (std::size_t i = 0; i < fanin.size(); ++i) {
      // Character i belongs to fanin i, so m = 2 with two inputs gives "01".
      if (m >> i & 1) row[i] = '1';
    }
    rows.push_back(std::move(row));
  }
  return checkName(target) && luts_.add(netlist_, namedSignal(netlist_, target), fanin, rows, onSet,
                                        line_, diagnostics_);
}

// Runs after the last line, when the signals that LUTs refer to have had their chance to be
// defined. Constants are settled only if the build succeeded.
bool BenchParser::finish() {
  if (luts_.empty()) return true;
  return luts_.build(netlist_, diagnostics_) &&
         luts_.settleConstants(netlist_, "DFF", diagnostics_);
}

bool BenchParser::parseLine(std::string_view text, int line) {
  // A fresh scanner clears the position and fault of the previous line.
  scanner_ = LineScanner{};
  scanner_.line = text;
  line_ = line;
  reported_ = false;
  const Token first = scanner_.next();
  bool ok = true;
  if (first.type == Token::End) {
    // blank or comment line
  } else if (first.type != Token::Name) {
    ok = fail("expected a statement, found " + describe(first));
  } else {
    const Token second = scanner_.next();
    // The second token decides the kind of statement, so INPUT and OUTPUT are keywords just before
    // a '('; `INPUT = AND(a, b)` defines a signal of that name.
    if (isPunct(second, '(')) {
      const bool isInput = tools::equalsIgnoringCase(first.text, "INPUT");
      if (!isInput && !tools::equalsIgnoringCase(first.text, "OUTPUT")) {
        ok = fail("unknown statement " + quoted(first.text) + " (expected INPUT or OUTPUT)");
      } else {
        ok = parseDeclaration(first.text, isInput);
      }
    } else if (isPunct(second, '=')) {
      ok = checkName(first.text) && parseGate(first.text);
    } else if (!scanner_.failed) {
      ok = fail("expected '=' or '(' after " + quoted(first.text) + ", found " + describe(second));
    }
    // The statement has already reached the netlist or `luts_` when trailing text is found, so a
    // false result can leave it partly filled.
    if (ok && !scanner_.failed) {
      const Token rest = scanner_.next();
      if (rest.type != Token::End) {
        ok = fail("unexpected " + describe(rest) + " after the statement");
      }
    }
  }
  // Catches faults that looked like an end of line. A line starting with a control character gives
  // End as its first token and would otherwise pass as blank.
  if (scanner_.failed) return fail(scanner_.error);
  return ok && !reported_;
}

}  // namespace

bool readBench(std::string_view text, Netlist& netlist, Diagnostics& diagnostics,
               const ReadOptions& options) {
  BenchParser parser(netlist, diagnostics, options);
  int line = 0;
  std::size_t start = 0;
  // Text that ends in a newline yields no extra empty line, and a last line without one is still
  // parsed. Empty text goes straight to finish.
  while (start < text.size()) {
    ++line;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Stops at the first bad line and skips finish, so LUTs collected so far are not built.
    if (!parser.parseLine(text.substr(start, end - start), line)) return false;
    start = end + 1;
  }
  return parser.finish();
}

}  // namespace netlist
