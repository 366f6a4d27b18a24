// The structural Verilog lexer and parser. The module is first read into a
// small graph of nets and operator nodes; a second pass, an explicit-stack
// depth-first walk, folds constants and defines the gates in the netlist, so
// that statements may come in any order and deep circuits need no recursion.
#include "tools/netlist/verilog_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "circuit/gate.h"
#include "tools/netlist/bench_reader.h"

namespace netlist {

namespace {

constexpr const char* kHint =
    "; only structural gate-level Verilog is read here: convert other designs with verilog2gate "
    "(Yosys)";
constexpr int kMaxNesting = 1000;
// Vector ports expand to one node per bit; this bounds what a short file makes.
constexpr std::size_t kMaxPortBits = std::size_t{1} << 18;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

struct Token {
  enum Kind { End, Name, Number, Punct } kind = End;
  std::string_view text;
  bool escaped = false;
  std::int64_t line = 0;
};

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  /// The next token; an End token with a non-empty error() on a fault.
  Token next() {
    if (!skipBlanksAndComments()) return {Token::End, {}, false, line_};
    Token token{Token::End, {}, false, line_};
    if (pos_ >= text_.size()) return token;
    const char c = text_[pos_];
    const std::size_t start = pos_;
    if (isLetter(c)) {
      while (pos_ < text_.size() &&
             (isLetter(text_[pos_]) || isDigit(text_[pos_]) || text_[pos_] == '$')) {
        ++pos_;
      }
      token.kind = Token::Name;
    } else if (c == '\\') {
      ++pos_;
      while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) > ' ' &&
             text_[pos_] != 0x7f) {
        ++pos_;
      }
      if (pos_ == start + 1) return fault("a '\\' without an escaped name");
      token.kind = Token::Name;
      token.escaped = true;
      token.text = text_.substr(start + 1, pos_ - start - 1);
      return token;
    } else if (isDigit(c) || c == '\'') {
      while (pos_ < text_.size() && (isDigit(text_[pos_]) || text_[pos_] == '_')) ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '\'') {
        ++pos_;
        while (pos_ < text_.size() &&
               (isLetter(text_[pos_]) || isDigit(text_[pos_]) || text_[pos_] == '?')) {
          ++pos_;
        }
      }
      token.kind = Token::Number;
    } else if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7f) {
      return fault("unexpected character (code " + std::to_string(static_cast<unsigned char>(c)) +
                   ")");
    } else {
      ++pos_;
      token.kind = Token::Punct;
    }
    token.text = text_.substr(start, pos_ - start);
    return token;
  }

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] std::int64_t errorLine() const { return errorLine_; }

 private:
  Token fault(const std::string& message) {
    if (error_.empty()) {
      error_ = message;
      errorLine_ = line_;
    }
    pos_ = text_.size();
    return {Token::End, {}, false, line_};
  }

  bool skipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (isSpace(c)) {
        if (c == '\n') ++line_;
        ++pos_;
      } else if (text_.substr(pos_, 2) == "//") {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.substr(pos_, 2) == "/*") {
        const std::int64_t opened = line_;
        const std::size_t close = text_.find("*/", pos_ + 2);
        const std::size_t end = close == std::string_view::npos ? text_.size() : close + 2;
        for (std::size_t i = pos_; i < end; ++i) line_ += text_[i] == '\n' ? 1 : 0;
        pos_ = end;
        if (close == std::string_view::npos) {
          line_ = opened;
          fault("a '/*' comment that is never closed");
          return false;
        }
      } else if (text_.substr(pos_, 10) == "`timescale") {
        // Timing units say nothing about the gates.
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return true;
      }
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::int64_t line_ = 1;
  std::string error_;
  std::int64_t errorLine_ = 0;
};

enum class Op : std::uint8_t { And, Or, Nand, Nor, Xor, Xnor, Inv, Buf, Alias };

struct Operand {
  enum Kind : std::uint8_t { Zero, One, Net, Node } kind = Zero;
  std::uint32_t index = 0;
};

struct Node {
  Op op = Op::Alias;
  std::uint32_t operandBegin = 0;
  std::uint32_t operandCount = 0;
  std::uint32_t owner = kNone;  ///< the named net it drives, or none
  std::int64_t line = 0;
};

struct Net {
  std::string name;
  std::uint32_t driver = kNone;  ///< node index
  std::int64_t drivenOn = 0;
  std::int64_t inputOn = 0;
};

struct Value {
  std::int8_t constant = -1;  ///< 0 or 1, or -1 for a signal
  SignalId signal = 0;
};

struct Vector {
  long long msb = 0;
  long long lsb = 0;
};

struct Primitive {
  const char* word;
  Op op;
};

constexpr Primitive kPrimitives[] = {
    {"and", Op::And}, {"nand", Op::Nand}, {"or", Op::Or},   {"nor", Op::Nor},
    {"xor", Op::Xor}, {"xnor", Op::Xnor}, {"not", Op::Inv}, {"buf", Op::Buf},
};

// Words that start constructs this reader does not take.
constexpr const char* kRefusedWords[] = {
    "reg",       "always",   "initial",  "inout",   "parameter", "localparam", "function",
    "task",      "generate", "genvar",   "integer", "specify",   "defparam",   "supply0",
    "supply1",   "tri",      "wand",     "wor",     "bufif0",    "bufif1",     "notif0",
    "notif1",    "pullup",   "pulldown", "nmos",    "pmos",      "cmos",       "tran",
    "primitive", "real",     "time",     "event",   "logic",     "always_ff",  "always_comb",
    "if",        "case",     "for",      "begin",   "end",       "fork",       "forever",
};

class Parser {
 public:
  Parser(std::string_view text, Netlist& netlist, Diagnostics& diagnostics)
      : lexer_(text), netlist_(netlist), diagnostics_(diagnostics) {
    advance();
  }

  bool run() { return parseModule() && build(); }

 private:
  // -- tokens ---------------------------------------------------------------
  void advance() { token_ = lexer_.next(); }
  [[nodiscard]] bool isPunct(char c) const {
    return token_.kind == Token::Punct && token_.text[0] == c;
  }
  [[nodiscard]] bool isWord(std::string_view word) const {
    return token_.kind == Token::Name && !token_.escaped && token_.text == word;
  }
  [[nodiscard]] std::string describe() const {
    if (token_.kind == Token::End) return "end of file";
    return quoted(token_.text);
  }

  bool fail(const std::string& message) { return failAt(token_.line, message); }
  bool failAt(std::int64_t line, const std::string& message) {
    if (reported_) return false;
    reported_ = true;
    if (!lexer_.error().empty()) {
      diagnostics_.error(lexer_.errorLine(), lexer_.error());
    } else {
      diagnostics_.error(line, message);
    }
    return false;
  }
  bool refuse(const std::string& message) { return fail(message + kHint); }
  bool expect(char c, const char* after) {
    if (isPunct(c)) {
      advance();
      return true;
    }
    return fail(std::string("expected '") + c + "' " + after + ", found " + describe());
  }

  // -- the module -----------------------------------------------------------
  bool parseModule();
  bool parseHeader();
  bool parseStatement();
  bool parseDeclaration(std::string_view keyword, bool inHeader);
  bool parseRange(Vector& range, bool& present);
  bool declare(std::string_view keyword, const std::string& name, std::int64_t line);
  bool parseAssign();
  bool parsePrimitive(Op op);
  bool parseInstance(Op op);
  bool refuseWord();

  // -- nets and expressions -------------------------------------------------
  bool checkName(std::string_view name) {
    return name.size() <= kMaxNameLength ||
           fail("signal name longer than " + std::to_string(kMaxNameLength) + " characters");
  }
  std::uint32_t netNamed(const std::string& name) {
    const auto [found, fresh] = netIndex_.emplace(name, static_cast<std::uint32_t>(nets_.size()));
    if (fresh) nets_.push_back({name});
    return found->second;
  }
  bool parseNetName(std::string& name);
  bool parseExpression(Operand& out, int depth);
  bool parseChain(int level, Operand& out, int depth);
  bool parseUnary(Operand& out, int depth);
  bool parseConstant(Operand& out);
  Operand makeNode(Op op, const std::vector<Operand>& operands, std::int64_t line) {
    Node node{op, static_cast<std::uint32_t>(operands_.size()),
              static_cast<std::uint32_t>(operands.size()), kNone, line};
    operands_.insert(operands_.end(), operands.begin(), operands.end());
    nodes_.push_back(node);
    return {Operand::Node, static_cast<std::uint32_t>(nodes_.size() - 1)};
  }
  bool drive(std::uint32_t net, Operand value, std::int64_t line);

  // -- into the netlist -----------------------------------------------------
  bool build();
  bool evaluate(std::uint32_t net);
  bool finishNode(std::uint32_t index);
  Value operandValue(const Operand& operand, std::int64_t line);

  Lexer lexer_;
  Netlist& netlist_;
  Diagnostics& diagnostics_;
  Token token_;
  bool reported_ = false;

  std::vector<Net> nets_;
  std::unordered_map<std::string, std::uint32_t> netIndex_;
  std::unordered_map<std::string, Vector> vectors_;
  std::vector<Node> nodes_;
  std::vector<Operand> operands_;
  std::vector<std::pair<std::uint32_t, std::int64_t>> outputs_;  ///< net, line
  std::vector<std::pair<std::string, std::int64_t>> ports_;      ///< header names
  std::unordered_set<std::string> directed_;                     ///< names declared input or output
  std::vector<std::uint32_t> driven_;  ///< nets in the order of their drivers
  std::size_t portBits_ = 0;           ///< input and output bits made from vectors

  // Walk state: 0 not reached, 1 in progress, 2 done.
  std::vector<std::uint8_t> netState_, nodeState_;
  std::vector<Value> netValue_, nodeValue_;
  std::vector<bool> assumed_;  ///< reached again while in progress
};

bool Parser::refuseWord() {
  for (const char* word : kRefusedWords) {
    if (isWord(word)) return refuse(quoted(token_.text) + " is not read");
  }
  return true;
}

bool Parser::parseModule() {
  if (token_.kind == Token::End) return fail("no module in the file");
  if (!isWord("module")) {
    if (!refuseWord()) return false;
    return fail("expected 'module', found " + describe());
  }
  advance();
  if (token_.kind != Token::Name) return fail("expected a module name, found " + describe());
  advance();
  if (isPunct('#')) return refuse("module parameters are not read");
  if (isPunct('(') && !parseHeader()) return false;
  if (!expect(';', "after the module header")) return false;
  while (!isWord("endmodule")) {
    if (token_.kind == Token::End) return fail("'endmodule' missing at end of file");
    if (!parseStatement()) return false;
  }
  advance();
  for (const auto& [name, line] : ports_) {
    if (directed_.count(name) == 0) {
      return failAt(line, "port " + quoted(name) + " is declared neither input nor output");
    }
  }
  if (token_.kind == Token::End) return lexer_.error().empty() || fail("");
  if (isWord("module")) {
    return refuse("a second module; one flat module is read (flatten the hierarchy first)");
  }
  return fail("unexpected " + describe() + " after 'endmodule'");
}

bool Parser::parseHeader() {
  advance();  // '('
  while (!isPunct(')')) {
    if (isWord("input") || isWord("output")) {
      // ANSI style: the declaration runs on to the next direction word.
      const std::string_view direction = token_.text;
      advance();
      if (!parseDeclaration(direction, true)) return false;
      if (isPunct(')') || isWord("input") || isWord("output")) continue;
      return fail("expected ')' after the ports, found " + describe());
    }
    if (!refuseWord()) return false;
    std::string name;
    const std::int64_t line = token_.line;
    if (!parseNetName(name)) return false;
    ports_.emplace_back(name, line);
    if (isPunct(')')) break;
    if (!expect(',', "between ports")) return false;
  }
  advance();
  return true;
}

bool Parser::parseStatement() {
  if (isWord("input") || isWord("output") || isWord("wire")) {
    const std::string_view keyword = token_.text;
    advance();
    if (!parseDeclaration(keyword, false)) return false;
    return expect(';', "after the declaration");
  }
  if (isWord("assign")) return parseAssign();
  for (const Primitive& primitive : kPrimitives) {
    if (isWord(primitive.word)) return parsePrimitive(primitive.op);
  }
  if (!refuseWord()) return false;
  if (token_.kind == Token::Name) {
    const std::string word(token_.text);
    advance();
    if (token_.kind == Token::Name || isPunct('#')) {
      return refuse("an instance of module " + quoted(word) + " is not read");
    }
    return refuse(quoted(word) + " is not read");
  }
  return fail("unexpected " + describe());
}

bool Parser::parseRange(Vector& range, bool& present) {
  present = false;
  if (!isPunct('[')) return true;
  present = true;
  advance();
  long long bounds[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    if (token_.kind != Token::Number || token_.text.find('\'') != std::string_view::npos ||
        token_.text.size() > 9) {
      return refuse("expected a number in the range, found " + describe());
    }
    bounds[k] = std::stoll(std::string(token_.text));
    advance();
    if (k == 0 && !expect(':', "in the range")) return false;
  }
  if (!expect(']', "after the range")) return false;
  range = {bounds[0], bounds[1]};
  const long long width = bounds[0] > bounds[1] ? bounds[0] - bounds[1] : bounds[1] - bounds[0];
  if (width >= 1000000) return fail("range wider than a million bits");
  return true;
}

bool Parser::declare(std::string_view keyword, const std::string& name, std::int64_t line) {
  if (!checkName(name)) return false;
  if (keyword == "wire") {
    netNamed(name);
    return true;
  }
  directed_.insert(name);
  const std::uint32_t net = netNamed(name);
  if (keyword == "output") {
    outputs_.emplace_back(net, line);
    return true;
  }
  Net& entry = nets_[net];
  if (entry.drivenOn != 0) {
    return failAt(line, "signal " + quoted(name) + " defined twice (first on line " +
                            std::to_string(entry.drivenOn) + ")");
  }
  if (!defineInput(netlist_, namedSignal(netlist_, name), line, diagnostics_)) {
    reported_ = true;
    return false;
  }
  entry.inputOn = line;
  return true;
}

// After input/output/wire: [wire] [range] name [= expression] {, name ...}.
// In a module header the list ends before a ',' followed by a direction.
bool Parser::parseDeclaration(std::string_view keyword, bool inHeader) {
  if (keyword != "wire" && isWord("wire")) advance();
  if (isWord("reg") || isWord("signed") || isWord("logic")) {
    return refuse(quoted(token_.text) + " is not read");
  }
  Vector range;
  bool isVector = false;
  if (!parseRange(range, isVector)) return false;
  while (true) {
    if (token_.kind != Token::Name) return fail("expected a signal name, found " + describe());
    if (!refuseWord()) return false;
    const std::string base(token_.text);
    const std::int64_t line = token_.line;
    advance();
    if (isPunct('[')) return refuse("arrays are not read");
    if (inHeader) ports_.emplace_back(base, line);
    if (isVector) {
      const auto [found, fresh] = vectors_.emplace(base, range);
      if (!fresh && (found->second.msb != range.msb || found->second.lsb != range.lsb)) {
        return failAt(line, "vector " + quoted(base) + " declared again with another range");
      }
      // A wire's bits are made when they are named; ports' bits are nodes.
      if (keyword != "wire") {
        directed_.insert(base);
        portBits_ += static_cast<std::size_t>(std::abs(range.msb - range.lsb)) + 1;
        if (portBits_ > kMaxPortBits) {
          return failAt(line, "more than " + std::to_string(kMaxPortBits) +
                                  " input and output bits in vectors");
        }
        const long long step = range.msb >= range.lsb ? -1 : 1;
        for (long long bit = range.msb;; bit += step) {
          if (!declare(keyword, base + "[" + std::to_string(bit) + "]", line)) return false;
          if (bit == range.lsb) break;
        }
      }
    } else if (!declare(keyword, base, line)) {
      return false;
    }
    if (isPunct('=')) {
      if (keyword != "wire" || isVector) return refuse("this declaration with '=' is not read");
      advance();
      Operand value;
      if (!parseExpression(value, 0) || !drive(netNamed(base), value, line)) return false;
    }
    if (!isPunct(',')) return true;
    advance();
    if (inHeader && (isWord("input") || isWord("output"))) return true;
  }
}

bool Parser::parseNetName(std::string& name) {
  if (token_.kind != Token::Name) return fail("expected a signal name, found " + describe());
  name.assign(token_.text);
  const bool escaped = token_.escaped;
  const std::int64_t line = token_.line;
  advance();
  const auto vector = escaped ? vectors_.end() : vectors_.find(name);
  if (!isPunct('[')) {
    if (vector != vectors_.end()) {
      return failAt(line, "vector " + quoted(name) + " used whole; name one bit (" + name + "[" +
                              std::to_string(vector->second.lsb) + "])" + kHint);
    }
    return checkName(name);
  }
  advance();
  if (token_.kind != Token::Number || token_.text.find('\'') != std::string_view::npos ||
      token_.text.size() > 9) {
    return refuse("expected a bit number after " + quoted(name + "[") + ", found " + describe());
  }
  const long long bit = std::stoll(std::string(token_.text));
  advance();
  if (isPunct(':')) return refuse("part selects are not read");
  if (!expect(']', "after the bit number")) return false;
  if (vector == vectors_.end()) {
    return failAt(line, quoted(name) + " is not a declared vector");
  }
  const Vector& range = vector->second;
  if (bit < std::min(range.msb, range.lsb) || bit > std::max(range.msb, range.lsb)) {
    return failAt(line, "bit " + std::to_string(bit) + " is outside " +
                            quoted(name + "[" + std::to_string(range.msb) + ":" +
                                   std::to_string(range.lsb) + "]"));
  }
  name += "[" + std::to_string(bit) + "]";
  return checkName(name);
}

bool Parser::parseConstant(Operand& out) {
  const std::string_view text = token_.text;
  const std::size_t tick = text.find('\'');
  if (tick != std::string_view::npos && text.substr(0, tick) == "1" && text.size() == tick + 3) {
    const char base = text[tick + 1];
    const char digit = text[tick + 2];
    if ((base == 'b' || base == 'B' || base == 'h' || base == 'H' || base == 'd' || base == 'D' ||
         base == 'o' || base == 'O') &&
        (digit == '0' || digit == '1')) {
      out = {digit == '1' ? Operand::One : Operand::Zero, 0};
      advance();
      return true;
    }
  }
  return refuse("the constant " + quoted(text) + " is not read (only 1'b0 and 1'b1)");
}

bool Parser::parseUnary(Operand& out, int depth) {
  if (depth > kMaxNesting) return fail("expression nested too deeply");
  if (isPunct('~')) {
    const std::int64_t line = token_.line;
    advance();
    if (isPunct('&') || isPunct('|') || isPunct('^')) {
      return refuse("reduction operators are not read");
    }
    Operand inner;
    if (!parseUnary(inner, depth + 1)) return false;
    out = makeNode(Op::Inv, {inner}, line);
    return true;
  }
  if (isPunct('(')) {
    advance();
    if (!parseExpression(out, depth + 1)) return false;
    return expect(')', "to close the parenthesis");
  }
  if (token_.kind == Token::Number) return parseConstant(out);
  if (token_.kind == Token::Name) {
    std::string name;
    if (!parseNetName(name)) return false;
    out = {Operand::Net, netNamed(name)};
    return true;
  }
  if (token_.kind == Token::Punct &&
      std::string_view("(),;:[]").find(token_.text[0]) == std::string_view::npos) {
    return refuse("the operator " + quoted(token_.text) + " is not read");
  }
  return fail("expected a signal, found " + describe());
}

// Level 0: '|', 1: '^', 2: '&' (Verilog's precedence, tightest last).
bool Parser::parseChain(int level, Operand& out, int depth) {
  static constexpr char kOperators[] = {'|', '^', '&'};
  static constexpr Op kOps[] = {Op::Or, Op::Xor, Op::And};
  const std::int64_t line = token_.line;
  std::vector<Operand> operands(1);
  if (!(level == 2 ? parseUnary(operands[0], depth) : parseChain(level + 1, operands[0], depth))) {
    return false;
  }
  while (isPunct(kOperators[level])) {
    advance();
    if (isPunct(kOperators[level])) {
      return refuse("the operator " + quoted(std::string(2, kOperators[level])) + " is not read");
    }
    operands.emplace_back();
    if (!(level == 2 ? parseUnary(operands.back(), depth)
                     : parseChain(level + 1, operands.back(), depth))) {
      return false;
    }
  }
  out = operands.size() == 1 ? operands[0] : makeNode(kOps[level], operands, line);
  return true;
}

bool Parser::parseExpression(Operand& out, int depth) {
  if (!parseChain(0, out, depth)) return false;
  if (isPunct('+') || isPunct('-') || isPunct('*') || isPunct('?') || isPunct('!') ||
      isPunct('<') || isPunct('>') || isPunct('=') || isPunct('/') || isPunct('%') ||
      isPunct('{') || isPunct('~')) {
    return refuse("the operator " + quoted(token_.text) + " is not read");
  }
  return true;
}

bool Parser::drive(std::uint32_t net, Operand value, std::int64_t line) {
  Net& entry = nets_[net];
  const std::int64_t first = entry.drivenOn != 0 ? entry.drivenOn : entry.inputOn;
  if (first != 0) {
    return failAt(line, "signal " + quoted(entry.name) + " defined twice (first on line " +
                            std::to_string(first) + ")");
  }
  if (value.kind != Operand::Node) value = makeNode(Op::Alias, {value}, line);
  nodes_[value.index].owner = net;
  entry.driver = value.index;
  entry.drivenOn = line;
  driven_.push_back(net);
  return true;
}

bool Parser::parseAssign() {
  advance();
  if (isPunct('#')) return refuse("delays are not read");
  while (true) {
    const std::int64_t line = token_.line;
    if (isPunct('{')) return refuse("concatenations are not read");
    std::string name;
    if (!parseNetName(name)) return false;
    if (!expect('=', "after the assigned signal")) return false;
    Operand value;
    if (!parseExpression(value, 0) || !drive(netNamed(name), value, line)) return false;
    if (!isPunct(',')) break;
    advance();
  }
  return expect(';', "after the assignment");
}

bool Parser::parsePrimitive(Op op) {
  advance();
  if (isPunct('#')) return refuse("delays are not read");
  while (true) {
    if (token_.kind == Token::Name) {
      advance();  // instance name
      if (isPunct('[')) return refuse("instance arrays are not read");
    }
    if (!parseInstance(op)) return false;
    if (!isPunct(',')) break;
    advance();
  }
  return expect(';', "after the gate");
}

// (out, in, in, ...) for and..xnor; (out, out, ..., in) for not and buf.
bool Parser::parseInstance(Op op) {
  if (!expect('(', "before the gate's terminals")) return false;
  for (const char* strength : {"strong0", "strong1", "weak0", "weak1", "pull0", "pull1", "supply0",
                               "supply1", "highz0", "highz1"}) {
    if (isWord(strength)) return refuse("drive strengths are not read");
  }
  std::vector<Operand> terminals;
  std::vector<std::int64_t> lines;
  while (true) {
    lines.push_back(token_.line);
    terminals.emplace_back();
    if (!parseExpression(terminals.back(), 0)) return false;
    if (!isPunct(',')) break;
    advance();
  }
  if (!expect(')', "after the gate's terminals")) return false;
  if (terminals.size() < 2) return failAt(lines[0], "a gate needs an output and an input");
  const bool oneInput = op == Op::Inv || op == Op::Buf;
  const std::size_t outputs = oneInput ? terminals.size() - 1 : 1;
  for (std::size_t k = 0; k < outputs; ++k) {
    if (terminals[k].kind != Operand::Net) {
      return failAt(lines[k], "a gate's output must be a signal");
    }
  }
  std::vector<Operand> inputs(terminals.begin() + static_cast<std::ptrdiff_t>(outputs),
                              terminals.end());
  for (std::size_t k = 0; k < outputs; ++k) {
    const Operand gate = makeNode(op, inputs, lines[k]);
    if (!drive(terminals[k].index, gate, lines[k])) return false;
  }
  return true;
}

// -- into the netlist -------------------------------------------------------

Value Parser::operandValue(const Operand& operand, std::int64_t line) {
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
    value.signal = namedSignal(netlist_, nets_[operand.index].name);
  }
  if (value.constant < 0) noteUse(netlist_, value.signal, line);
  return value;
}

bool Parser::finishNode(std::uint32_t index) {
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
    result = last;
    return true;
  }
  // The gate over what is not constant, or the constant it folds to: a 0
  // decides an AND, a 1 an OR, and each 1 into an XOR inverts it.
  GateType type = GateType::And;
  bool inverted = false;
  int decided = -1;
  switch (node.op) {
    case Op::And:
    case Op::Nand:
      inverted = node.op == Op::Nand;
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
      inverted = (node.op == Op::Xnor) != (ones % 2 == 1);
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
  if (signals.size() == 1) {
    type = inverted ? GateType::Inv : GateType::And;
  } else if (inverted) {
    type = type == GateType::And  ? GateType::Nand
           : type == GateType::Or ? GateType::Nor
                                  : GateType::Xnor;
  }
  const SignalId target = node.owner == kNone ? anonymousSignal(netlist_)
                                              : namedSignal(netlist_, nets_[node.owner].name);
  if (!defineGate(netlist_, target, typeCode(type), signals, node.line, diagnostics_)) {
    reported_ = true;
    return false;
  }
  result.signal = target;
  return true;
}

bool Parser::evaluate(std::uint32_t root) {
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
      if (netState_[net] == 2 || (netState_[net] == 1 && !frame.expanded)) {
        stack.pop_back();
        continue;
      }
      const Net& entry = nets_[net];
      if (!frame.expanded) {
        if (entry.driver == kNone) {
          // An input, or a signal nothing drives (reported when it is used).
          netValue_[net].signal = namedSignal(netlist_, entry.name);
          netState_[net] = 2;
          stack.pop_back();
          continue;
        }
        frame.expanded = true;
        netState_[net] = 1;
        if (nodeState_[entry.driver] != 2) stack.push_back({false, entry.driver, false});
        continue;
      }
      const Value value = nodeValue_[entry.driver];
      netValue_[net] = value;
      netState_[net] = 2;
      if (assumed_[net] && (value.constant >= 0 || nodes_[entry.driver].op == Op::Alias)) {
        return failAt(entry.drivenOn, "combinational loop through " + quoted(entry.name));
      }
      stack.pop_back();
      continue;
    }
    const std::uint32_t index = frame.index;
    if (!frame.expanded) {
      frame.expanded = true;
      nodeState_[index] = 1;
      const Node& node = nodes_[index];
      for (std::uint32_t k = node.operandCount; k-- > 0;) {
        const Operand& operand = operands_[node.operandBegin + k];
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
    nodeState_[index] = 2;
  }
  return true;
}

bool Parser::build() {
  netState_.assign(nets_.size(), 0);
  netValue_.assign(nets_.size(), Value{});
  assumed_.assign(nets_.size(), false);
  nodeState_.assign(nodes_.size(), 0);
  nodeValue_.assign(nodes_.size(), Value{});
  for (const std::uint32_t net : driven_) {
    if (!evaluate(net)) return false;
  }
  std::unordered_map<std::string, std::int64_t> constantNames;  ///< name -> first line
  for (const auto& [net, line] : outputs_) {
    if (!evaluate(net)) return false;
    const Value value = netValue_[net];
    const std::string& name = nets_[net].name;
    if (value.constant >= 0) {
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
    const bool own = signalName(netlist_, value.signal) == name;
    addOutput(netlist_, value.signal, line, diagnostics_, own ? std::string_view{} : name);
  }
  return true;
}

}  // namespace

bool readVerilog(std::string_view text, Netlist& netlist, Diagnostics& diagnostics) {
  Parser parser(text, netlist, diagnostics);
  return parser.run();
}

}  // namespace netlist
