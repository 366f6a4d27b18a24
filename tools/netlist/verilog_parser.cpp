// The structural Verilog parser: declarations, assigns, gate primitives and
// (for netlists of cells) cell instances read token by token into the module
// graph, and the graph's table of nets by name.
#include "tools/netlist/verilog_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/netlist/netlist.h"
#include "tools/netlist/verilog_lexer.h"

namespace netlist::verilog {

namespace {

// Reads structural Verilog by recursive descent with one token of lookahead and fills a
// ModuleGraph with nets, nodes, operands and, for cell netlists, instances. parseModuleBody takes
// the header and then one statement at a time; expressions become nodes, and drive ties a node to
// the net it defines. Nets are found by name through ModuleGraph::netNamed, a vector's bits being
// separate nets such as a[3], so a net may be used before it is declared or driven. The parse
// methods return false after the first error, and fail makes sure that one message is given.
constexpr const char* kHint =
    "; only structural gate-level Verilog is read here: convert other designs with verilog2gate "
    "(Yosys)";
// An instance of an unknown module is most often a library cell.
constexpr const char* kCellHint =
    "; a standard-cell netlist is read with its cell library, given by --liberty LIB; other "
    "designs convert with verilog2gate (Yosys)";
// Bounds the recursion of parseUnary and parseBits, so that deeply nested input gives an error
// instead of exhausting the call stack.
constexpr int kMaxNesting = 1000;
// Vector ports expand to one node per bit; this bounds what a short file makes.
constexpr std::size_t kMaxPortBits = std::size_t{1} << 18;

// The bounds as written. msb may be the smaller one, as in [0:7], so loops over the bits have to
// choose their direction.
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

// The parse methods share a convention: on entry token_ is the first token of their construct, on
// success it is the first one behind it. With cells_ set, instances, buses and concatenations are
// read too, and the netlist is left untouched.
class Parser {
 public:
  Parser(std::string_view text, ModuleGraph& graph, Netlist& netlist, Diagnostics& diagnostics,
         bool cells = false)
      : lexer_(text),
        cells_(cells),
        graph_(&graph),
        netlist_(netlist),
        diagnostics_(diagnostics),
        nets_(graph.nets),
        nodes_(graph.nodes),
        operands_(graph.operands),
        outputs_(graph.outputs),
        driven_(graph.driven) {
    // Loads the first token, so that each method can inspect token_ at once.
    advance();
  }

  bool run() {
    graph_->text = lexer_.text();
    return parseModule();
  }

  /// Every module, each into a graph of `modules`.
  bool runAll(std::vector<ModuleGraph>& modules, InstanceTaker* taker) {
    taker_ = taker;
    return runAll(modules);
  }
  bool runAll(std::vector<ModuleGraph>& modules);

 private:
  // -- tokens ---------------------------------------------------------------
  void advance() { token_ = lexer_.next(); }
  // The first character is enough, since the lexer makes punctuation tokens one character long.
  [[nodiscard]] bool isPunct(char c) const {
    return token_.kind == Token::Punct && token_.text[0] == c;
  }
  // An escaped name is not a keyword: \module is an ordinary identifier.
  [[nodiscard]] bool isWord(std::string_view word) const {
    return token_.kind == Token::Name && !token_.escaped && token_.text == word;
  }
  [[nodiscard]] std::string describe() const {
    if (token_.kind == Token::End) return "end of file";
    return quoted(token_.text);
  }

  // Returns false, so that a caller can report and leave in one statement.
  bool fail(const std::string& message) { return failAt(token_.line, message); }
  // Only the first call reports; later ones, made while the calls unwind, stay silent. A lexer
  // fault reaches the parser as an End token, so the lexer's own message and line take the place
  // of whatever the parser was missing.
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
    return name.size() <= kMaxNameLength || fail(nameTooLongMessage());
  }
  std::uint32_t netNamed(const std::string& name) { return graph_->netNamed(name); }
  bool parseNetName(std::string& name);
  bool parseExpression(Operand& out, int depth);
  bool parseChain(int level, Operand& out, int depth);
  bool parseUnary(Operand& out, int depth);
  bool parseConstant(Operand& out);
  // Appends the operands as one block and the node behind them. Its operands are finished nodes,
  // nets or constants, so a node made here refers only to nodes with lower indices. The owner
  // stays kNone until drive sets it.
  Operand makeNode(Op op, const std::vector<Operand>& operands, std::int64_t line) {
    Node node{op,
              static_cast<std::uint32_t>(operands_.size()),
              static_cast<std::uint32_t>(operands.size()),
              kNone,
              kNone,
              storedPosition(line)};
    operands_.insert(operands_.end(), operands.begin(), operands.end());
    nodes_.push_back(node);
    return {Operand::Node, static_cast<std::uint32_t>(nodes_.size() - 1)};
  }
  bool drive(std::uint32_t net, Operand value, std::int64_t line);

  // -- cells, buses and concatenations (with cells only) ---------------------
  bool parseModuleBody();
  bool parseCellInstances(const Token& cell);
  bool parseConnections(Instance& instance);
  bool parseBits(std::vector<Operand>& bits, int depth, bool target = false);
  bool parseConstantBits(std::vector<Operand>& bits);
  bool parseVectorBits(const std::string& name, std::int64_t line, std::vector<Operand>& bits);
  bool parseCellAssign();
  // The text must be a view into the lexer's text, such as a token's; for any other string the
  // subtraction has no meaning.
  [[nodiscard]] std::uint32_t offsetOf(std::string_view text) const {
    return static_cast<std::uint32_t>(text.data() - lexer_.text().data());
  }

  Lexer lexer_;
  bool cells_;
  // Null keeps every instance in the graph.
  InstanceTaker* taker_ = nullptr;
  ModuleGraph* graph_;
  Netlist& netlist_;
  Diagnostics& diagnostics_;
  Token token_;
  // Also set by hand where a callee has failed and is taken to have reported the error itself.
  bool reported_ = false;

  // The graph being read (owned by the caller).
  std::vector<Net>& nets_;
  // These are bound to the graph's own vectors, which is why runAll empties and refills the same
  // graph object instead of pointing to a new one.
  std::vector<Node>& nodes_;
  std::vector<Operand>& operands_;
  std::vector<std::pair<std::uint32_t, std::int64_t>>& outputs_;
  std::vector<std::uint32_t>& driven_;

  // Declared ranges by base name. A name missing here is treated as a single net.
  std::unordered_map<std::string, Vector> vectors_;
  std::vector<std::pair<std::string, std::int64_t>> ports_;  ///< header names
  std::unordered_set<std::string> directed_;                 ///< names declared input or output
  std::size_t portBits_ = 0;  ///< input and output bits made from vectors
};

// Returns true when the current token is acceptable, so callers leave on false. The refused words
// come from the lexer as plain names and would otherwise be taken for signals or cells.
bool Parser::refuseWord() {
  for (const char* word : kRefusedWords) {
    if (isWord(word)) return refuse(quoted(token_.text) + " is not read");
  }
  return true;
}

bool Parser::parseModule() {
  if (token_.kind == Token::End) return fail("no module in the file");
  if (!parseModuleBody()) return false;
  // A fault behind endmodule also looks like the end of the file; fail then prints the lexer's
  // message, so the empty one given here is not shown.
  if (token_.kind == Token::End) return lexer_.error().empty() || fail("");
  if (isWord("module")) {
    return refuse("a second module; one flat module is read (flatten the hierarchy first)");
  }
  return fail("unexpected " + describe() + " after 'endmodule'");
}

// module NAME [(ports)] ; statements endmodule
bool Parser::parseModuleBody() {
  if (!isWord("module")) {
    if (!refuseWord()) return false;
    return fail("expected 'module', found " + describe());
  }
  graph_->line = token_.line;
  advance();
  if (token_.kind != Token::Name) return fail("expected a module name, found " + describe());
  graph_->name.assign(token_.text);
  advance();
  if (isPunct('#')) return refuse("module parameters are not read");
  // A module without a port list is accepted, and ports_ then stays empty.
  if (isPunct('(') && !parseHeader()) return false;
  if (!expect(';', "after the module header")) return false;
  while (!isWord("endmodule")) {
    if (token_.kind == Token::End) return fail("'endmodule' missing at end of file");
    if (!parseStatement()) return false;
  }
  advance();
  // Checked after the body, because a header may list bare names whose directions are declared
  // further down.
  for (const auto& [name, line] : ports_) {
    if (directed_.count(name) == 0) {
      return failAt(line, "port " + quoted(name) + " is declared neither input nor output");
    }
    // A module instantiated in another connects through its ports' bits.
    Port port;
    port.name = name;
    const auto vector = vectors_.find(name);
    if (vector == vectors_.end()) {
      port.nets.push_back(netNamed(name));
    } else {
      const Vector range = vector->second;
      // Walks from msb to lsb in whichever direction the range runs: [3:0] gives bits 3, 2, 1, 0
      // and [0:3] gives 0, 1, 2, 3. The port's nets therefore start with the most significant bit.
      const long long step = range.msb >= range.lsb ? -1 : 1;
      for (long long bit = range.msb;; bit += step) {
        port.nets.push_back(netNamed(name + "[" + std::to_string(bit) + "]"));
        // Tested after the bit is added, so the last bit is included and a range such as [0:0]
        // gives one.
        if (bit == range.lsb) break;
      }
    }
    graph_->ports.push_back(std::move(port));
  }
  return true;
}

// Reads modules until the end of the text. Names, ranges and port counts belong to one module, so
// they are cleared before each.
bool Parser::runAll(std::vector<ModuleGraph>& modules) {
  if (token_.kind == Token::End) return fail("no module in the file");
  while (token_.kind != Token::End) {
    // The member references stay bound to *graph_, which is moved out and reset.
    *graph_ = ModuleGraph{};
    graph_->text = lexer_.text();
    vectors_.clear();
    ports_.clear();
    directed_.clear();
    portBits_ = 0;
    if (!parseModuleBody()) return false;
    modules.push_back(std::move(*graph_));
  }
  // The loop ends on a fault just as on the real end, so the lexer's error decides which it was.
  return lexer_.error().empty() || fail("");
}

bool Parser::parseHeader() {
  advance();  // '('
  while (!isPunct(')')) {
    if (isWord("input") || isWord("output")) {
      // ANSI style: the declaration runs on to the next direction word.
      const std::string_view direction = token_.text;
      advance();
      if (!parseDeclaration(direction, true)) return false;
      // parseDeclaration has already taken the comma before a direction word, so the loop can go
      // on without expecting one.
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

// The order of the tests matters: known keywords and gate primitives first, then refused words,
// and only then is a leftover name taken for a cell. A cell name cannot be told from a misplaced
// keyword in any other way.
bool Parser::parseStatement() {
  if (isWord("input") || isWord("output") || isWord("wire")) {
    const std::string_view keyword = token_.text;
    advance();
    if (!parseDeclaration(keyword, false)) return false;
    return expect(';', "after the declaration");
  }
  if (isWord("assign")) return cells_ ? parseCellAssign() : parseAssign();
  for (const Primitive& primitive : kPrimitives) {
    if (isWord(primitive.word)) return parsePrimitive(primitive.op);
  }
  if (!refuseWord()) return false;
  if (cells_ && token_.kind == Token::Name) {
    // Copied because advance overwrites token_, while the cell's name is needed for each instance
    // of the statement.
    const Token cell = token_;
    advance();
    return parseCellInstances(cell);
  }
  if (token_.kind == Token::Name) {
    const std::string word(token_.text);
    advance();
    // A second name or a '#' marks this as an instance, which earns the hint about the cell
    // library; anything else gets the general one.
    if (token_.kind == Token::Name || isPunct('#')) {
      return fail("an instance of module " + quoted(word) + " is not read" + kCellHint);
    }
    return refuse(quoted(word) + " is not read");
  }
  return fail("unexpected " + describe());
}

// Reads an optional [msb:lsb]. Without a bracket it succeeds, sets present to false and leaves
// range as it was.
bool Parser::parseRange(Vector& range, bool& present) {
  present = false;
  if (!isPunct('[')) return true;
  present = true;
  advance();
  long long bounds[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    // A based constant is refused as a bound, and nine characters at most keep the value far
    // inside a long long.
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
  // width is the difference of the bounds, one less than the number of bits: [999999:0] has 999999
  // and passes, [1000000:0] does not.
  if (width >= 1000000) return fail("range wider than a million bits");
  return true;
}

// Registers one scalar or one vector bit. A wire only gets its net; an output is noted with its
// line, repeats included, which the folding sorts out; an input must not be driven already.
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
  // An entry of 0 means not yet defined. With cells an earlier input declaration counts as well,
  // since defineInput is not called to judge a repeat.
  const std::int32_t first = cells_ && entry.drivenOn == 0 ? entry.inputOn : entry.drivenOn;
  if (first != 0) {
    return failAt(line, "signal " + quoted(name) + " defined twice (first on line " +
                            std::to_string(first) + ")");
  }
  graph_->inputs.emplace_back(net, line);
  if (cells_) {
    entry.inputOn = storedPosition(line);
    return true;
  }
  // Inputs go into the netlist while the text is still being read, ahead of the gates, which are
  // defined in the folding.
  if (!defineInput(netlist_, namedSignal(netlist_, name), line, diagnostics_)) {
    reported_ = true;
    return false;
  }
  entry.inputOn = storedPosition(line);
  return true;
}

// After input/output/wire: [wire] [range] name [= expression] {, name ...}.
// In a module header the list ends before a ',' followed by a direction.
bool Parser::parseDeclaration(std::string_view keyword, bool inHeader) {
  // Accepts the longer form, as in input wire a.
  if (keyword != "wire" && isWord("wire")) advance();
  if (isWord("reg") || isWord("signed") || isWord("logic")) {
    return refuse(quoted(token_.text) + " is not read");
  }
  Vector range;
  bool isVector = false;
  if (!parseRange(range, isVector)) return false;
  while (true) {
    if (token_.kind != Token::Name) return fail("expected a signal name, found " + describe());
    // Stops a refused word that follows a comma, such as inout in a header list, from becoming a
    // signal's name.
    if (!refuseWord()) return false;
    const std::string base(token_.text);
    const std::int64_t line = token_.line;
    advance();
    if (isPunct('[')) return refuse("arrays are not read");
    if (inHeader) ports_.emplace_back(base, line);
    if (isVector) {
      const auto [found, fresh] = vectors_.emplace(base, range);
      // The same vector may be declared twice, as output and then as wire, provided the ranges
      // agree; otherwise the bits' names would not match.
      if (!fresh && (found->second.msb != range.msb || found->second.lsb != range.lsb)) {
        return failAt(line, "vector " + quoted(base) + " declared again with another range");
      }
      // A wire's bits are made when they are named; ports' bits are nodes.
      if (keyword != "wire") {
        directed_.insert(base);
        // Counted before any bit is made, and summed over the module: [7:0] adds 7 + 1 = 8. Many
        // vectors of moderate width are bounded as well as a single wide one.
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
      // Only a scalar wire can be given its value here; buses have to be driven by an assign.
      if (keyword != "wire" || isVector) return refuse("this declaration with '=' is not read");
      advance();
      Operand value;
      if (!parseExpression(value, 0) || !drive(netNamed(base), value, line)) return false;
    }
    if (!isPunct(',')) return true;
    advance();
    // The comma is consumed and the direction word is left as the current token, which is what
    // parseHeader's loop expects.
    if (inHeader && (isWord("input") || isWord("output"))) return true;
  }
}

// Reads a scalar or one bit of a declared vector and returns its net name. Bit 3 of a comes out as
// a[3], the spelling declare uses, so both lead to the same net.
bool Parser::parseNetName(std::string& name) {
  if (token_.kind != Token::Name) return fail("expected a signal name, found " + describe());
  name.assign(token_.text);
  const bool escaped = token_.escaped;
  const std::int64_t line = token_.line;
  advance();
  // An escaped name is taken as it stands and is not looked up as a vector. Thus \a[3] written as
  // one escaped name also means the net a[3].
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
  // Covers an undeclared base as well as an escaped one followed by a bracket.
  if (vector == vectors_.end()) {
    return failAt(line, quoted(name) + " is not a declared vector");
  }
  const Vector& range = vector->second;
  // min and max make the test work for ranges written in either direction.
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
  // Exactly a width of 1, a base letter and one digit, so 1'b0 and 1'h1 pass while 1'b01 and 2'b0
  // do not.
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

// Reads one operand of an expression: an inversion, a parenthesis, a constant or a net. depth
// grows with each '~' and each parenthesis, the two ways an expression can nest.
bool Parser::parseUnary(Operand& out, int depth) {
  if (depth > kMaxNesting) return fail("expression nested too deeply");
  if (isPunct('~')) {
    const std::int64_t line = token_.line;
    advance();
    // ~&, ~| and ~^ come as two tokens and would otherwise fail with a vaguer message.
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
    // Parentheses make no node; the inner operand is passed on, so (a) is the same as a.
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
  // Only chooses the message: a stray operator is named as unsupported, while a closing or
  // separating character means that an operand is missing.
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
    // Two equal characters in a row are a logical operator such as &&, which is refused instead of
    // being read as & with an operand missing.
    if (isPunct(kOperators[level])) {
      return refuse("the operator " + quoted(std::string(2, kOperators[level])) + " is not read");
    }
    operands.emplace_back();
    if (!(level == 2 ? parseUnary(operands.back(), depth)
                     : parseChain(level + 1, operands.back(), depth))) {
      return false;
    }
  }
  // A lone operand goes through all levels unchanged and leaves no node behind.
  out = operands.size() == 1 ? operands[0] : makeNode(kOps[level], operands, line);
  return true;
}

bool Parser::parseExpression(Operand& out, int depth) {
  if (!parseChain(0, out, depth)) return false;
  // The chain ends at the first token it does not know. Testing for operators here gives an error
  // that names the operator, where the caller would only miss its own punctuation. '=' catches ==
  // and '~' catches ~^.
  if (isPunct('+') || isPunct('-') || isPunct('*') || isPunct('?') || isPunct('!') ||
      isPunct('<') || isPunct('>') || isPunct('=') || isPunct('/') || isPunct('%') ||
      isPunct('{') || isPunct('~')) {
    return refuse("the operator " + quoted(token_.text) + " is not read");
  }
  return true;
}

// Makes value the single driver of net; a net that is driven already or is an input is refused.
// The reference to the net stays valid because makeNode adds nodes and operands but no nets.
bool Parser::drive(std::uint32_t net, Operand value, std::int64_t line) {
  Net& entry = nets_[net];
  const std::int32_t first = entry.drivenOn != 0 ? entry.drivenOn : entry.inputOn;
  if (first != 0) {
    return failAt(line, "signal " + quoted(graph_->netName(net)) +
                            " defined twice (first on line " + std::to_string(first) + ")");
  }
  // A bare net or constant gets an Alias node, so that a driven net has a node as its driver in
  // every case.
  if (value.kind != Operand::Node) value = makeNode(Op::Alias, {value}, line);
  // Gives the node its net, from which the folding takes the gate's name.
  nodes_[value.index].owner = net;
  entry.driver = value.index;
  entry.drivenOn = storedPosition(line);
  // Keeps the order of the text, in which the folding visits the nets.
  driven_.push_back(net);
  return true;
}

bool Parser::parseAssign() {
  advance();
  if (isPunct('#')) return refuse("delays are not read");
  while (true) {
    // Taken per assignment, so that in a list over several lines an error or gate points to its
    // own.
    const std::int64_t line = token_.line;
    if (isPunct('{')) return refuse("concatenations are not read");
    std::string name;
    if (!parseNetName(name)) return false;
    if (!expect('=', "after the assigned signal")) return false;
    Operand value;
    // The value is read before its net is driven, so a signal on its own right-hand side is
    // accepted here and left to the loop check of the folding.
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
    // The instance name is optional for primitives and is not kept; the gate is later named after
    // its output.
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
    // Strengths stand in the same parentheses as terminals and would otherwise be read as signal
    // names.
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
  // For not and buf the last terminal is the input and those before it are outputs: buf (y, z, a)
  // has three terminals and two outputs. Other gates have one output, the first.
  const std::size_t outputs = oneInput ? terminals.size() - 1 : 1;
  for (std::size_t k = 0; k < outputs; ++k) {
    // Outputs are parsed as expressions like the inputs, so a constant or a computed value can
    // turn up here and has to be refused.
    if (terminals[k].kind != Operand::Net) {
      return failAt(lines[k], "a gate's output must be a signal");
    }
  }
  std::vector<Operand> inputs(terminals.begin() + static_cast<std::ptrdiff_t>(outputs),
                              terminals.end());
  for (std::size_t k = 0; k < outputs; ++k) {
    // One node per output, since a node has a single owner. The inputs are repeated by reference:
    // buf (y, z, a & b) makes two Buf nodes that both read the same And node.
    const Operand gate = makeNode(op, inputs, lines[k]);
    if (!drive(terminals[k].index, gate, lines[k])) return false;
  }
  return true;
}

// -- cells, buses and concatenations ------------------------------------------

// CELL NAME (connections) {, NAME (connections)} ;
bool Parser::parseCellInstances(const Token& cell) {
  if (isPunct('#')) return refuse("parameters of cell instances are not read");
  while (true) {
    if (token_.kind != Token::Name) {
      return fail("expected an instance name after " + quoted(cell.text) + ", found " + describe());
    }
    Instance instance;
    // Names are stored as offsets and lengths into the source text, which spares a string per
    // instance in large netlists.
    instance.cellOffset = offsetOf(cell.text);
    instance.cellLength = static_cast<std::uint32_t>(cell.text.size());
    instance.nameOffset = offsetOf(token_.text);
    instance.nameLength = static_cast<std::uint32_t>(token_.text.size());
    instance.line = storedPosition(token_.line);
    advance();
    if (isPunct('[')) return refuse("instance arrays are not read");
    if (!expect('(', "before the instance's connections")) return false;
    // Remembers where this instance's bits begin, so that they can be dropped again if the taker
    // consumes it.
    const std::size_t bitsBefore = graph_->bits.size();
    if (!parseConnections(instance)) return false;
    // Stored before the taker is called, which is given the graph and the instance's index.
    graph_->instances.push_back(instance);
    const auto index = static_cast<std::uint32_t>(graph_->instances.size() - 1);
    const InstanceTaker::Result taken =
        taker_ == nullptr ? InstanceTaker::Result::Kept : taker_->take(*graph_, index);
    if (taken == InstanceTaker::Result::Failed) {
      // A failed taker counts as having reported its error, so no second message follows.
      reported_ = true;
      return false;
    }
    if (taken == InstanceTaker::Result::Taken) {
      // The instance itself stays, so the indices of others do not shift, but its connections and
      // bits are freed for the next one. Once taken is set, its connection range must not be read,
      // as it may hold another instance's data.
      graph_->instances[index].taken = true;
      graph_->connections.resize(instance.connectionBegin);
      graph_->bits.resize(bitsBefore);
    }
    if (!isPunct(',')) break;
    advance();
  }
  return expect(';', "after the instance");
}

// .PIN(bits), ... or bits, ... up to and with the closing ')'.
bool Parser::parseConnections(Instance& instance) {
  instance.connectionBegin = static_cast<std::uint32_t>(graph_->connections.size());
  std::vector<Operand> bits;
  // The first connection decides the style for the whole list.
  bool named = isPunct('.');
  bool first = true;
  while (!isPunct(')')) {
    if (!first && !expect(',', "between connections")) return false;
    first = false;
    Connection connection;
    if (isPunct('.')) {
      if (!named) return fail("named and positional connections mixed");
      advance();
      if (token_.kind != Token::Name) return fail("expected a pin name, found " + describe());
      connection.pinOffset = offsetOf(token_.text);
      connection.pinLength = static_cast<std::uint32_t>(token_.text.size());
      advance();
      if (!expect('(', "after the pin name")) return false;
      bits.clear();
      // An empty pair of parentheses, as in .QN(), leaves the pin with no bits. The connection is
      // still stored, so an unconnected pin can be told from one that is not mentioned.
      if (!isPunct(')') && !parseBits(bits, 0)) return false;
      if (!expect(')', "after the pin's connection")) return false;
    } else {
      if (named) return fail("named and positional connections mixed");
      bits.clear();
      // A blank between commas keeps its place with no bits, as the position is what identifies
      // the pin.
      if (!isPunct(',') && !isPunct(')') && !parseBits(bits, 0)) return false;
    }
    // Taken after parseBits and right before the insert, so that the range covers this
    // connection's bits alone.
    connection.bitBegin = static_cast<std::uint32_t>(graph_->bits.size());
    connection.bitCount = static_cast<std::uint32_t>(bits.size());
    graph_->bits.insert(graph_->bits.end(), bits.begin(), bits.end());
    graph_->connections.push_back(connection);
  }
  advance();
  instance.connectionCount =
      static_cast<std::uint32_t>(graph_->connections.size()) - instance.connectionBegin;
  return true;
}

// A signal, a bit, a part-select, a whole bus, a sized constant or a
// concatenation of them, most significant bit first; one bit may also be
// an expression in parentheses or under '~'.
bool Parser::parseBits(std::vector<Operand>& bits, int depth, bool target) {
  if (depth > kMaxNesting) return fail("concatenation nested too deeply");
  if (isPunct('{')) {
    advance();
    // A plain number right after the brace is a repeat count, as in {4{a}}; a constant inside a
    // concatenation has a base.
    if (token_.kind == Token::Number && token_.text.find('\'') == std::string_view::npos) {
      return refuse("replications are not read");
    }
    while (true) {
      if (!parseBits(bits, depth + 1, target)) return false;
      if (!isPunct(',')) break;
      advance();
    }
    return expect('}', "to close the concatenation");
  }
  if (token_.kind == Token::Number) return parseConstantBits(bits);
  // Declared buses are taken before the expression parser sees them, since parseNetName refuses a
  // bus used whole.
  if (token_.kind == Token::Name && !token_.escaped && vectors_.count(std::string(token_.text))) {
    const std::string name(token_.text);
    const std::int64_t line = token_.line;
    advance();
    return parseVectorBits(name, line, bits);
  }
  Operand bit;
  if (target) {
    // What is assigned to is a signal, not an expression.
    std::string name;
    if (!parseNetName(name)) return false;
    bit = {Operand::Net, netNamed(name)};
  } else if (!parseExpression(bit, depth)) {
    return false;
  }
  bits.push_back(bit);
  return true;
}

// After a declared bus's name: [bit], [msb:lsb] or nothing (the whole bus).
bool Parser::parseVectorBits(const std::string& name, std::int64_t line,
                             std::vector<Operand>& bits) {
  // at throws for an unknown name, so the caller has to make sure that the bus is declared.
  // Without brackets the whole range is taken.
  const Vector range = vectors_.at(name);
  long long from = range.msb;
  long long to = range.lsb;
  if (isPunct('[')) {
    advance();
    long long bounds[2] = {0, 0};
    int count = 0;
    while (count < 2) {
      if (token_.kind != Token::Number || token_.text.find('\'') != std::string_view::npos ||
          token_.text.size() > 9) {
        return refuse("expected a bit number after " + quoted(name + "[") + ", found " +
                      describe());
      }
      bounds[count++] = std::stoll(std::string(token_.text));
      advance();
      // A single bit number ends the loop with count at 1, and both ends of the select are then
      // that bit.
      if (!isPunct(':')) break;
      advance();
    }
    if (!expect(']', "after the bit number")) return false;
    from = bounds[0];
    to = count == 2 ? bounds[1] : bounds[0];
    // With both ends inside the range, everything between them is inside too.
    for (const long long bit : {from, to}) {
      if (bit < std::min(range.msb, range.lsb) || bit > std::max(range.msb, range.lsb)) {
        return failAt(line, "bit " + std::to_string(bit) + " is outside " +
                                quoted(name + "[" + std::to_string(range.msb) + ":" +
                                       std::to_string(range.lsb) + "]"));
      }
    }
  }
  // Follows the order of the select: a[2:0] appends a[2], a[1], a[0].
  const long long step = from >= to ? -1 : 1;
  for (long long bit = from;; bit += step) {
    const std::string bitName = name + "[" + std::to_string(bit) + "]";
    if (!checkName(bitName)) return false;
    bits.push_back({Operand::Net, netNamed(bitName)});
    if (bit == to) break;
  }
  return true;
}

// WIDTH'BASE DIGITS (b, o, h or d), most significant bit first.
bool Parser::parseConstantBits(std::vector<Operand>& bits) {
  const std::string_view text = token_.text;
  const std::size_t tick = text.find('\'');
  const auto refused = [&] {
    return refuse("the constant " + quoted(text) + " is not read (only sized binary, octal, " +
                  "hexadecimal and decimal constants)");
  };
  // Wants a width in front of the tick and a base behind it. The limit of five characters keeps
  // the width small enough to convert before it is checked.
  if (tick == 0 || tick == std::string_view::npos || tick > 5 || tick + 2 > text.size()) {
    return refused();
  }
  const long long width = std::stoll(std::string(text.substr(0, tick)));
  // Bounds the bits that a few characters of text can produce.
  if (width < 1 || width > 4096) return refused();
  // Setting bit 0x20 turns an upper-case letter into lower case, so 'H and 'h are alike; for
  // digits the bit is set already.
  const char base = static_cast<char>(text[tick + 1] | 0x20);
  const std::string_view digits = text.substr(tick + 2);
  if (digits.empty()) return refused();
  std::vector<bool> value;  // least significant bit first
  if (base == 'd') {
    // Eighteen decimal digits stay below 10^18 and so fit into 64 bits without overflow.
    if (digits.size() > 18) return refused();
    unsigned long long number = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return refused();
      number = number * 10 + static_cast<unsigned>(c - '0');
    }
    for (int k = 0; k < 64; ++k) value.push_back(((number >> k) & 1U) != 0);
  } else {
    // Bits per digit; 0 marks an unknown base.
    const int shift = base == 'b' ? 1 : base == 'o' ? 3 : base == 'h' ? 4 : 0;
    if (shift == 0) return refused();
    // From the last digit, the least significant one, each digit adds its low bit first.
    for (std::size_t i = digits.size(); i-- > 0;) {
      const char c = static_cast<char>(digits[i] | 0x20);
      // Anything that is no hexadecimal digit becomes 99, which exceeds each base's limit. The
      // test below thus refuses x, z and underscores, and also an 8 in an octal constant, as 8 is
      // not below 1 << 3.
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
      if (digit >= (1 << shift)) return refused();
      for (int k = 0; k < shift; ++k) value.push_back(((digit >> k) & 1) != 0);
    }
  }
  // Pads with zeros or cuts the high bits to the stated width: 2'h5 is 1, 0, 1, 0 from the low end
  // and keeps 1, 0.
  value.resize(static_cast<std::size_t>(width), false);
  // Turns the order round, since bits lists the most significant one first: 4'h3 is appended as 0,
  // 0, 1, 1.
  for (std::size_t k = value.size(); k-- > 0;) {
    bits.push_back({value[k] ? Operand::One : Operand::Zero, 0});
  }
  advance();
  return true;
}

// assign BITS = BITS {, ...} ; one bit may be driven by an expression.
bool Parser::parseCellAssign() {
  advance();
  if (isPunct('#')) return refuse("delays are not read");
  std::vector<Operand> left;
  std::vector<Operand> right;
  while (true) {
    const std::int64_t line = token_.line;
    left.clear();
    right.clear();
    if (!parseBits(left, 0, true)) return false;
    if (!expect('=', "after the assigned signal")) return false;
    if (!parseBits(right, 0)) return false;
    if (left.size() != right.size()) {
      return failAt(line, "an assign of " + std::to_string(right.size()) + " bits to " +
                              std::to_string(left.size()));
    }
    for (std::size_t k = 0; k < left.size(); ++k) {
      // parseBits takes constants on either side, so one on the left is caught here, before its
      // index could be used as a net.
      if (left[k].kind != Operand::Net) return failAt(line, "an assign to something not a signal");
      if (!drive(left[k].index, right[k], line)) return false;
    }
    if (!isPunct(',')) break;
    advance();
  }
  return expect(';', "after the assignment");
}

}  // namespace

// Finds the net of a name or adds it, using an open-addressed hash table. A slot holds the net's
// index plus one, so that 0 can mean empty.
std::uint32_t ModuleGraph::netNamed(std::string_view name) {
  const auto hash = [](std::string_view key) {
    std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
    for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return h;
  };
  // Keeps the table at most half full, which guarantees an empty slot to end each probe. It starts
  // with 64 slots; once 32 nets exist, 2 * 33 = 66 exceeds 64 and it grows to 256.
  if (2 * (nets.size() + 1) > netSlots.size()) {
    std::vector<std::uint32_t> slots(std::max<std::size_t>(64, 4 * netSlots.size()), 0);
    // The size is a power of two, 64 times a power of 4, so masking does the work of a remainder.
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t k = 0; k < nets.size(); ++k) {
      // Nets without a name cannot be looked up and take no slot.
      if (nets[k].nameLength == 0) continue;
      std::size_t at = hash(netName(k)) & mask;
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = k + 1;
    }
    netSlots.swap(slots);
  }
  const std::size_t mask = netSlots.size() - 1;
  std::size_t at = hash(name) & mask;
  while (netSlots[at] != 0) {
    // Different names can land in the same slot, so the text is compared before the net is
    // accepted; a mismatch moves on to the next slot.
    if (netName(netSlots[at] - 1) == name) return netSlots[at] - 1;
    at = (at + 1) & mask;
  }
  Net net;
  net.nameBegin = static_cast<std::uint32_t>(nameText.size());
  net.nameLength = static_cast<std::uint32_t>(name.size());
  nameText += name;
  nets.push_back(net);
  // After the push_back the size is the new index plus one, just what a slot stores.
  netSlots[at] = static_cast<std::uint32_t>(nets.size());
  return netSlots[at] - 1;
}

// Reads one flat module. Its inputs are defined in netlist as they are declared, while the gates
// wait in graph for the folding.
bool parseModule(std::string_view text, ModuleGraph& graph, Netlist& netlist,
                 Diagnostics& diagnostics) {
  Parser parser(text, graph, netlist, diagnostics);
  return parser.run();
}

// Reads every module of the text and appends a graph for each to modules. After an error, those
// completed before it are still there.
bool parseCellModules(std::string_view text, std::vector<ModuleGraph>& modules,
                      Diagnostics& diagnostics, InstanceTaker* taker) {
  ModuleGraph graph;
  // The parser needs a netlist to refer to, but with cells set declare returns before it defines
  // an input, so this one stays empty.
  Netlist unused;
  Parser parser(text, graph, unused, diagnostics, true);
  return parser.runAll(modules, taker);
}

}  // namespace netlist::verilog
