// bench2gate: converts a netlist in the .bench format (INPUT(x), OUTPUT(y),
// y = NAND(a, b), q = DFF(d)) into a gate file that pathspan reads. Flip-flops
// are cut, statements may come in any order, and the gate file comes out in
// dependency order with every line shorter than 200 characters.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Goes to standard error after a wrong option or a wrong number of operands, whereas the help text
// goes to standard output.
constexpr const char* kUsage = "Usage: bench2gate IN.bench [OUT.gate]\n";
constexpr const char* kHelp =
    "Usage: bench2gate IN.bench [OUT.gate]\n"
    "Convert a .bench netlist into a gate file for pathspan.\n"
    "\n"
    "The gate file goes to OUT.gate, or to standard output when it is not given.\n"
    "Either operand may be '-' for standard input or output.\n"
    "\n"
    "Gates: NOT, BUFF (or BUF), AND, OR, NAND, NOR, XOR, XNOR, in any case.\n"
    "DFF is cut: its output becomes an input node, its input an output node.\n"
    "Errors are reported as FILE:LINE: message, with exit status 1.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// Every written line, its line feed included, stays under 200 characters.
constexpr std::size_t kMaxLineText = 198;
// Leaves room on a name-map comment line for "! ", "=" and a number.
constexpr std::size_t kMaxNameLength = 180;
// Highest number the gate file may contain. It is kept in 64 bits so that a count running past it
// can be compared and refused before anything overflows.
constexpr std::int64_t kMaxNumber = INT32_MAX;

// A signal is Unknown from its first mention until a statement defines it, which may be much later
// in the file. Only Logic signals are ordered and written as gates; primary inputs and flip-flops
// both act as starting points.
enum class Kind { Unknown, PrimaryInput, Logic, FlipFlop };

// One row of the type table. A null gateName is what marks a flip-flop in the rest of the code,
// and a null partName goes only with types that take one input, as their lines cannot become too
// long.
struct GateKind {
  const char* benchName;
  const char* gateName;  // keyword in the gate file; null for DFF
  const char* partName;  // type of the parts a wide gate is split into
  // True demands exactly one input. The other types accept one or more, so AND(a) is allowed.
  bool oneInput;
};

// A buffer is written as an AND with one input. For the inverting types the parts must not invert,
// because the inversion may happen only once, at the last gate: NAND(a, b, c, d) equals
// NAND(AND(a, b), AND(c, d)), while NAND parts would change the function.
constexpr GateKind kGateKinds[] = {
    {"NOT", "INV", nullptr, true},   {"BUFF", "AND", nullptr, true}, {"BUF", "AND", nullptr, true},
    {"AND", "AND", "AND", false},    {"OR", "OR", "OR", false},      {"NAND", "NAND", "AND", false},
    {"NOR", "NOR", "OR", false},     {"XOR", "XOR", "XOR", false},   {"XNOR", "XNOR", "XOR", false},
    {"DFF", nullptr, nullptr, true},
};

// One record for each name in the file, made at its first mention, be that a use or a definition.
// Other records refer to it by index, since the vector moves its elements as it grows.
struct Signal {
  std::string name;
  Kind kind = Kind::Unknown;
  // Points into kGateKinds; stays null for primary inputs.
  const GateKind* gate = nullptr;
  std::vector<std::size_t> fanin;  // signal indices, in the order written
  int definedOn = 0;               // line of the definition, 0 while undefined
  int firstUsedOn = 0;             // first line that names it as a source
  // Number in the gate file; 0 means none has been given yet, which works because real numbers
  // start at 1.
  std::int64_t number = 0;
};

// The parsed file. byName leads from a name, case included, to its index in signals. The index
// lists keep the order of the statements, which becomes the order of the IN and OUT lines.
struct Netlist {
  std::vector<Signal> signals;
  std::unordered_map<std::string, std::size_t> byName;
  std::vector<std::size_t> inputs;     // INPUT statements, in order
  std::vector<std::size_t> flipFlops;  // DFF outputs, in order of definition
  std::vector<std::size_t> outputs;    // OUTPUT statements, each signal once
  // Holds the same indices as outputs, so that a repeated OUTPUT is noticed without searching the
  // list.
  std::unordered_set<std::size_t> declaredOutputs;
};

// Filled in by whichever step returns false. The first failure ends the run, so there is only ever
// one to report.
struct Failure {
  int line = 0;
  std::string message;
};

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

bool isSpace(unsigned char c) {
  // The line feed is absent because parseBench() has already split the text there. The carriage
  // return counts as a space, which lets files with CRLF line ends read like others.
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool isPunctuation(unsigned char c) {
  return c == '(' || c == ')' || c == ',' || c == '=';
}
bool isNameChar(unsigned char c) {
  // Names may contain anything above the space except the punctuation, '#' and code 127, so
  // "G1[3]" and "a.b" are single names. The parameter is unsigned so that bytes from 128 up, as in
  // UTF-8 names, pass the comparison instead of counting as negative.
  return c > ' ' && c != 0x7f && !isPunctuation(c) && c != '#';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    // Folds ASCII letters by hand, so the result does not depend on the locale. It is used for
    // keywords only; signal names keep their case.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

const GateKind* findGateKind(std::string_view word) {
  // The returned pointer refers to the constant table and so stays valid for the whole run. Null
  // means that the type is unknown.
  for (const GateKind& kind : kGateKinds) {
    if (equalsIgnoringCase(word, kind.benchName)) return &kind;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// One statement per line; '#' starts a comment that runs to the line's end.

struct Token {
  // The text is a view into the line being scanned and holds only while the file's text is in
  // memory, so names are copied into strings when they are stored.
  enum Type { Name, Punct, End } type = End;
  std::string_view text;
};

// Splits one line into tokens on request. End stands for the end of the line, for a comment and
// for a bad character alike; only the failed flag tells the last case apart, and parseLine() looks
// at it after everything else.
struct LineScanner {
  std::string_view line;
  std::size_t pos = 0;
  bool failed = false;
  std::string error;

  Token next() {
    while (pos < line.size() && isSpace(static_cast<unsigned char>(line[pos]))) ++pos;
    // The position stays at the '#', so further calls keep returning End.
    if (pos >= line.size() || line[pos] == '#') return {Token::End, {}};
    const auto c = static_cast<unsigned char>(line[pos]);
    if (isPunctuation(c)) return {Token::Punct, line.substr(pos++, 1)};
    // What remains at this point is a control character or code 127. The position does not move
    // past it, so a later call cannot skip the fault.
    if (!isNameChar(c)) {
      failed = true;
      error = "unexpected control character (code " + std::to_string(c) + ")";
      return {Token::End, {}};
    }
    const std::size_t start = pos;
    while (pos < line.size() && isNameChar(static_cast<unsigned char>(line[pos]))) ++pos;
    return {Token::Name, line.substr(start, pos - start)};
  }
};

std::string describe(const Token& token) {
  if (token.type == Token::End) return "end of line";
  return quoted(token.text);
}

// Finds a name or adds it as an undefined signal, which is how a gate can refer to signals defined
// further down. Adding one may move the whole vector, so no reference to a Signal may be held
// across this call; keep the index instead.
std::size_t signalFor(Netlist& netlist, std::string_view name) {
  auto found = netlist.byName.find(std::string(name));
  if (found != netlist.byName.end()) return found->second;
  const std::size_t index = netlist.signals.size();
  netlist.signals.push_back(Signal{});
  netlist.signals.back().name = std::string(name);
  netlist.byName.emplace(std::string(name), index);
  return index;
}

bool checkName(std::string_view name, int line, Failure& failure) {
  if (name.size() <= kMaxNameLength) return true;
  failure = {line, "signal name longer than " + std::to_string(kMaxNameLength) + " characters"};
  return false;
}

// INPUT, gate and DFF statements all pass through here, so a name can have one source only. Lines
// are counted from 1, which leaves 0 free to mean undefined.
bool define(Netlist& netlist, std::size_t index, int line, Failure& failure) {
  Signal& signal = netlist.signals[index];
  if (signal.definedOn != 0) {
    failure = {line, "signal " + quoted(signal.name) + " defined twice (first on line " +
                         std::to_string(signal.definedOn) + ")"};
    return false;
  }
  signal.definedOn = line;
  return true;
}

void use(Netlist& netlist, std::size_t index, int line) {
  Signal& signal = netlist.signals[index];
  // Lines are parsed from top to bottom, so the first value stored is the smallest, and
  // checkDefined() can report the earliest use.
  if (signal.firstUsedOn == 0) signal.firstUsedOn = line;
}

// INPUT(x) or OUTPUT(x), after the keyword.
bool parseDeclaration(Netlist& netlist, LineScanner& scanner, std::string_view keyword,
                      bool isInput, int line, Failure& failure) {
  // The opening parenthesis has already been taken by parseLine(), so the next token must be the
  // name.
  const Token name = scanner.next();
  if (name.type != Token::Name) {
    failure = {line, "expected a signal name after " + std::string(keyword) + "(, found " +
                         describe(name)};
    return false;
  }
  if (!checkName(name.text, line, failure)) return false;
  const Token close = scanner.next();
  if (close.type != Token::Punct || close.text != ")") {
    failure = {line, "expected ')' after " + quoted(name.text) + ", found " + describe(close)};
    return false;
  }
  const std::size_t index = signalFor(netlist, name.text);
  if (isInput) {
    // A second INPUT of the same name fails here, as does one for a name that a gate already
    // defines. A repeated OUTPUT is accepted below.
    if (!define(netlist, index, line, failure)) return false;
    netlist.signals[index].kind = Kind::PrimaryInput;
    netlist.inputs.push_back(index);
  } else {
    // Counting the declaration as a use gives an output that nothing defines a line number for its
    // message.
    use(netlist, index, line);
    // insert() reports true only for a new index, so a repeated OUTPUT adds nothing and the list
    // has each signal once.
    if (netlist.declaredOutputs.insert(index).second) netlist.outputs.push_back(index);
  }
  return true;
}

// y = TYPE(a, b, ...), after the '='.
bool parseGate(Netlist& netlist, LineScanner& scanner, std::string_view target, int line,
               Failure& failure) {
  const Token type = scanner.next();
  if (type.type != Token::Name) {
    failure = {line, "expected a gate type after '=', found " + describe(type)};
    return false;
  }
  const Token open = scanner.next();
  if (open.type != Token::Punct || open.text != "(") {
    failure = {line, "expected '(' after " + quoted(type.text) + ", found " + describe(open)};
    return false;
  }
  // Looked up after the parenthesis has been seen, so "y = a" is reported as a missing '(' and not
  // as an unknown gate type.
  const GateKind* kind = findGateKind(type.text);
  if (kind == nullptr) {
    failure = {line, "unknown gate type " + quoted(type.text)};
    return false;
  }
  std::vector<std::size_t> fanin;
  Token token = scanner.next();
  // An empty list "()" skips the loop and is caught by the check for no inputs below, which can
  // name the gate.
  if (!(token.type == Token::Punct && token.text == ")")) {
    for (;;) {
      if (token.type != Token::Name) {
        failure = {line, "expected a signal name, found " + describe(token)};
        return false;
      }
      if (!checkName(token.text, line, failure)) return false;
      // Repeated names are kept: XOR(a, a) must stay a gate with two inputs, because dropping one
      // would change its value from 0 to a.
      fanin.push_back(signalFor(netlist, token.text));
      token = scanner.next();
      if (token.type == Token::Punct && token.text == ")") break;
      if (token.type != Token::Punct || token.text != ",") {
        failure = {line, "expected ',' or ')' after " + quoted(netlist.signals[fanin.back()].name) +
                             ", found " + describe(token)};
        return false;
      }
      // After a comma the loop returns to the test for a name, so "AND(a, )" fails with "expected
      // a signal name, found ')'".
      token = scanner.next();
    }
  }
  if (scanner.failed) return false;
  if (fanin.empty()) {
    failure = {line, "gate " + quoted(target) + " has no inputs"};
    return false;
  }
  if (kind->oneInput && fanin.size() != 1) {
    failure = {line, std::string(kind->benchName) + " takes exactly one input, " + quoted(target) +
                         " has " + std::to_string(fanin.size())};
    return false;
  }
  // All names of the statement are in the table by now, so the reference taken below stays valid.
  // The definition is recorded only after the input list has been checked.
  const std::size_t index = signalFor(netlist, target);
  if (!define(netlist, index, line, failure)) return false;
  for (std::size_t source : fanin) use(netlist, source, line);
  Signal& signal = netlist.signals[index];
  signal.gate = kind;
  signal.fanin = std::move(fanin);
  // DFF is the only row without a gate keyword. Its signal joins the flipFlops list and never
  // reaches the code that writes gates.
  signal.kind = kind->gateName == nullptr ? Kind::FlipFlop : Kind::Logic;
  if (signal.kind == Kind::FlipFlop) netlist.flipFlops.push_back(index);
  return true;
}

// The second token decides the form of the statement: '(' means a declaration and '=' a gate. Each
// form parses up to its closing parenthesis, and the check for leftover text is done once for
// both.
bool parseLine(Netlist& netlist, std::string_view text, int line, Failure& failure) {
  LineScanner scanner;
  scanner.line = text;
  const Token first = scanner.next();
  bool ok = true;
  if (first.type == Token::End) {
    // blank or comment line
  } else if (first.type != Token::Name) {
    failure = {line, "expected a statement, found " + describe(first)};
    ok = false;
  } else {
    const Token second = scanner.next();
    if (second.type == Token::Punct && second.text == "(") {
      const bool isInput = equalsIgnoringCase(first.text, "INPUT");
      if (!isInput && !equalsIgnoringCase(first.text, "OUTPUT")) {
        failure = {line, "unknown statement " + quoted(first.text) + " (expected INPUT or OUTPUT)"};
        ok = false;
      } else {
        ok = parseDeclaration(netlist, scanner, first.text, isInput, line, failure);
      }
    } else if (second.type == Token::Punct && second.text == "=") {
      // The length of the target name is checked before the gate is parsed, so an overlong name
      // never enters the table.
      ok = checkName(first.text, line, failure) &&
           parseGate(netlist, scanner, first.text, line, failure);
    } else if (!scanner.failed) {
      failure = {line,
                 "expected '=' or '(' after " + quoted(first.text) + ", found " + describe(second)};
      ok = false;
    }
    // Only a comment or the end of the line may follow, so "INPUT(a) INPUT(b)" on one line is
    // refused with "unexpected 'INPUT' after the statement".
    if (ok && !scanner.failed) {
      const Token rest = scanner.next();
      if (rest.type != Token::End) {
        failure = {line, "unexpected " + describe(rest) + " after the statement"};
        ok = false;
      }
    }
  }
  // A bad character reaches the parsers as End, and they may have complained about an "end of
  // line" that is not there. The scanner's own message replaces theirs, and it also covers the
  // paths above that left ok true.
  if (scanner.failed) {
    failure = {line, scanner.error};
    return false;
  }
  return ok;
}

bool parseBench(Netlist& netlist, std::string_view text, Failure& failure) {
  int line = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    ++line;
    // A last line without a line feed runs to the end of the text. For "a\nb" the pieces are "a"
    // and "b"; start then becomes 4, past the size of 3, and the loop ends. An empty text has no
    // lines and passes.
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!parseLine(netlist, text.substr(start, end - start), line, failure)) return false;
    start = end + 1;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Checks that need the whole file.

bool checkDefined(const Netlist& netlist, Failure& failure) {
  const Signal* first = nullptr;
  for (const Signal& signal : netlist.signals) {
    if (signal.definedOn != 0) continue;
    // Finds the undefined signal with the earliest use. The strict comparison keeps the one
    // mentioned first when several share a line. This can run only after the whole file is parsed,
    // since a definition may follow its uses.
    if (first == nullptr || signal.firstUsedOn < first->firstUsedOn) first = &signal;
  }
  if (first == nullptr) return true;
  failure = {first->firstUsedOn, "undefined signal " + quoted(first->name)};
  return false;
}

// Logic gates in dependency order: each gate after the gates that feed it,
// otherwise in the order of their definitions, so a file already in order
// keeps it. Iterative depth-first search; a gate met again while still on
// the stack closes a loop.
bool orderGates(const Netlist& netlist, std::vector<std::size_t>& order, Failure& failure) {
  // Fresh has not been visited, Open is on the stack with some inputs still to follow, and Done
  // has been placed in the order.
  enum Mark : unsigned char { Fresh, Open, Done };
  std::vector<Mark> mark(netlist.signals.size(), Fresh);
  std::vector<std::size_t> byDefinition;
  for (std::size_t i = 0; i < netlist.signals.size(); ++i) {
    if (netlist.signals[i].kind == Kind::Logic) byDefinition.push_back(i);
  }
  // A line holds one statement at most, so no two gates share a definition line and the sorted
  // order is unique.
  std::sort(byDefinition.begin(), byDefinition.end(), [&](std::size_t a, std::size_t b) {
    return netlist.signals[a].definedOn < netlist.signals[b].definedOn;
  });
  struct Frame {
    std::size_t signal;
    std::size_t nextFanin;
  };
  std::vector<Frame> stack;
  for (std::size_t root : byDefinition) {
    if (mark[root] != Fresh) continue;
    mark[root] = Open;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      // This reference dies when a frame is pushed at the end of the loop body, so nextFanin has
      // to be advanced before that.
      Frame& frame = stack.back();
      const Signal& signal = netlist.signals[frame.signal];
      // All inputs have been followed and placed, so the gate itself can be appended now; this is
      // what puts it after the gates that feed it.
      if (frame.nextFanin == signal.fanin.size()) {
        mark[frame.signal] = Done;
        order.push_back(frame.signal);
        stack.pop_back();
        continue;
      }
      const std::size_t source = signal.fanin[frame.nextFanin++];
      // Inputs and flip-flops end the search, as they need no gate before them. A loop through a
      // flip-flop is therefore accepted: q = DFF(y) with y = NOT(q) orders y alone.
      if (netlist.signals[source].kind != Kind::Logic || mark[source] == Done) continue;
      if (mark[source] == Open) {
        // Named in signal order: `source` feeds the top frame, and each frame
        // feeds the one below it, down to `source` again.
        std::string path = netlist.signals[source].name;
        std::size_t shown = 0;
        // Walks down from the top of the stack. With y = AND(a, z) and z = OR(y, a) the stack is
        // y, z when y is met again: the path starts as "y", adds z and then y, and gives "y -> z
        // -> y". After eight names a long loop is cut off with "...".
        for (std::size_t i = stack.size(); i-- > 0;) {
          if (++shown > 8) {
            path += " -> ...";
            break;
          }
          path += " -> " + netlist.signals[stack[i].signal].name;
          if (stack[i].signal == source) break;
        }
        failure = {netlist.signals[source].definedOn, "combinational loop: " + path};
        return false;
      }
      mark[source] = Open;
      stack.push_back({source, 0});
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Numbers.

// A name that is a positive gate number written the way the gate file writes
// it: decimal digits without a leading zero, at most 2^31 - 1.
bool numericValue(const std::string& name, std::int64_t& value) {
  // Ten digits are enough for the highest number and cannot overflow 64 bits; a value such as
  // 4000000000 passes here and is refused by the last comparison. Names like "0" and "07" count as
  // ordinary names, because their numbers would not print back the same way.
  if (name.empty() || name.size() > 10 || name[0] == '0') return false;
  value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= kMaxNumber;
}

// Hands out unused numbers. With 1, 2 and 5 taken, fresh() returns 3, 4 and then 6. The same
// object must serve both the signals and the parts of wide gates, or two lines could get the same
// number.
struct Numbering {
  std::unordered_set<std::int64_t> taken;
  std::int64_t nextFresh = 1;

  std::int64_t fresh() {
    while (taken.count(nextFresh) != 0) ++nextFresh;
    taken.insert(nextFresh);
    return nextFresh++;
  }
};

[[nodiscard]] bool assignNumbers(Netlist& netlist, const std::vector<std::size_t>& order,
                                 Numbering& numbering) {
  // Names that are numbers get their own value first, in a pass over all signals. In a single
  // pass, a signal "a" ahead of one named "1" would take 1; this way "1" keeps it and "a" gets 2.
  for (std::size_t index : order) {
    Signal& signal = netlist.signals[index];
    std::int64_t value = 0;
    if (numericValue(signal.name, value) && numbering.taken.insert(value).second) {
      signal.number = value;
    }
  }
  for (std::size_t index : order) {
    Signal& signal = netlist.signals[index];
    if (signal.number != 0) continue;
    signal.number = numbering.fresh();
    // Fresh numbers only rise, so once one is above the limit no later one could fit, and the
    // conversion has to stop.
    if (signal.number > kMaxNumber) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Writing the gate file.

std::size_t digits(std::int64_t number) {
  return std::to_string(number).size();
}

// Appends `items` after `head` on as many lines as it takes.
void writeList(std::string& out, const char* head, const std::vector<std::string>& items) {
  std::string line;
  for (const std::string& item : items) {
    // The 1 is the space before the item. An item is never split, and the test for an empty line
    // keeps a bare line from being written ahead of the first one.
    if (!line.empty() && line.size() + 1 + item.size() > kMaxLineText) {
      out += line + "\n";
      line.clear();
    }
    // The head is repeated on each continuation line, so a long list of inputs becomes several
    // complete IN lines. An empty list writes nothing at all, not even the head.
    if (line.empty()) line = head;
    line += " " + item;
  }
  if (!line.empty()) out += line + "\n";
}

// Has to count exactly what writeGateLine() writes, without the line feed: "3 NAND 1 2" gives 1 +
// 1 + 4 + 2 + 2 = 10. A change to the format there must be made here too.
std::size_t gateLineLength(std::int64_t number, const char* type,
                           const std::vector<std::int64_t>& fanin) {
  std::size_t length = digits(number) + 1 + std::strlen(type);
  for (std::int64_t source : fanin) length += 1 + digits(source);
  return length;
}

void writeGateLine(std::string& out, std::int64_t number, const char* type,
                   const std::vector<std::int64_t>& fanin) {
  out += std::to_string(number) + " " + type;
  for (std::int64_t source : fanin) out += " " + std::to_string(source);
  out += "\n";
}

// A gate whose line would be too long is fed by a tree of parts of the same
// function: AND/NAND through AND parts, OR/NOR through OR parts, XOR/XNOR
// through XOR parts. Returns false if the numbers ran out.
[[nodiscard]] bool writeGate(std::string& out, const Signal& signal, const Netlist& netlist,
                             Numbering& numbering, std::size_t& parts) {
  std::vector<std::int64_t> fanin;
  for (std::size_t source : signal.fanin) fanin.push_back(netlist.signals[source].number);
  const char* type = signal.gate->gateName;
  // Each round replaces the inputs by the outputs of parts until the gate's own line fits. An AND
  // part has 198 - 10 - 1 - 3 = 184 characters for its inputs, so 100 inputs with six-digit
  // numbers, 7 characters each with the space, form groups of 26, 26, 26 and 22, and four parts
  // feed the gate. Types without a partName never get in here, as one input always fits.
  while (gateLineLength(signal.number, type, fanin) > kMaxLineText) {
    // Room on a part's line, counting its own number at the widest.
    const std::size_t room =
        kMaxLineText - digits(kMaxNumber) - 1 - std::strlen(signal.gate->partName);
    std::vector<std::int64_t> next;
    std::size_t i = 0;
    while (i < fanin.size()) {
      std::vector<std::int64_t> group;
      std::size_t used = 0;
      // The first number of a group is taken without a test, so each pass of the outer loop uses
      // up at least one input.
      while (i < fanin.size() && (group.empty() || used + 1 + digits(fanin[i]) <= room)) {
        used += 1 + digits(fanin[i]);
        group.push_back(fanin[i++]);
      }
      // A single leftover input goes on to the next round as it is; a part with one input would
      // only add a gate and its delay.
      if (group.size() == 1) {
        next.push_back(group.front());
        continue;
      }
      const std::int64_t part = numbering.fresh();
      if (part > kMaxNumber) return false;
      // Parts are written before the gate they feed, which keeps the file in dependency order.
      writeGateLine(out, part, signal.gate->partName, group);
      ++parts;
      next.push_back(part);
    }
    fanin = std::move(next);
  }
  writeGateLine(out, signal.number, type, fanin);
  return true;
}

bool isPrintable(std::string_view text) {
  for (char c : text) {
    // Bytes from 128 up are refused whether char is signed or not: they compare either below the
    // space or above '~'.
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

std::string counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

[[nodiscard]] bool writeGateFile(std::string& out, Netlist& netlist, std::string_view source,
                                 const std::vector<std::size_t>& gates) {
  // Sources come first and gates after them. The loop that fills the IN line relies on this, as it
  // stops at the first Logic signal.
  std::vector<std::size_t> order = netlist.inputs;
  order.insert(order.end(), netlist.flipFlops.begin(), netlist.flipFlops.end());
  order.insert(order.end(), gates.begin(), gates.end());
  Numbering numbering;
  if (!assignNumbers(netlist, order, numbering)) return false;

  // The gate lines are built apart from the header because the summary line, which comes first,
  // has to state how many parts the wide gates needed.
  std::string body;
  std::vector<std::string> items;
  for (std::size_t index : order) {
    if (netlist.signals[index].kind == Kind::Logic) break;
    items.push_back(std::to_string(netlist.signals[index].number));
  }
  writeList(body, "IN", items);
  std::size_t parts = 0;
  for (std::size_t index : gates) {
    if (!writeGate(body, netlist.signals[index], netlist, numbering, parts)) return false;
  }
  items.clear();
  for (std::size_t index : netlist.outputs) {
    items.push_back(std::to_string(netlist.signals[index].number));
  }
  for (std::size_t index : netlist.flipFlops) {
    // A cut flip-flop q = DFF(d) has put the number of q on the IN line; here the number of d
    // joins the OUT line. The parser made sure that there is exactly one input.
    const Signal& flipFlop = netlist.signals[index];
    items.push_back(std::to_string(netlist.signals[flipFlop.fanin.front()].number));
  }
  writeList(body, "OUT", items);

  std::string summary = "! bench2gate";
  const std::string name = source == "-" ? "standard input" : baseName(source);
  // The name goes into a one-line comment, so a line feed in it would break the file and a very
  // long one the limit on line length. Such a name is simply left out.
  if (name.size() <= 100 && isPrintable(name)) summary += " from " + name;
  summary += ": " + counted(netlist.inputs.size(), "input") + ", " + counted(gates.size(), "gate") +
             ", " + counted(netlist.outputs.size(), "output");
  if (!netlist.flipFlops.empty()) {
    summary += "; " + std::to_string(netlist.flipFlops.size()) + " DFF cut";
  }
  if (parts > 0) summary += "; " + counted(parts, "part") + " of wide gates";
  out += summary + "\n";

  items.clear();
  for (std::size_t index : order) {
    const Signal& signal = netlist.signals[index];
    // A signal that kept its number needs no entry: "3" numbered 3 is omitted, "y" numbered 3
    // appears as y=3. Parts have no signal and so no entry either.
    if (signal.name == std::to_string(signal.number)) continue;
    items.push_back(signal.name + "=" + std::to_string(signal.number));
  }
  writeList(out, "! names:", items);
  out += body;
  return true;
}

// ---------------------------------------------------------------------------
// Files and the command line.

bool readAll(std::FILE* file, std::string& text) {
  char buffer[65536];
  // fread returns 0 both at the end of the file and on an error, so ferror() has to decide which
  // it was. Appending by count keeps zero bytes in the text.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return std::ferror(file) == 0;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "bench2gate: %s\n", message.c_str());
  // Returning the exit status lets callers report and leave in one statement.
  return 1;
}

int run(int argc, char** argv) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // After "--" each argument is an operand, so a file whose name starts with '-' can still be
    // given.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--help") {
      std::fputs(kHelp, stdout);
      // The text may sit in a buffer until the flush, so a full disk or a closed output shows up
      // only here and turns into exit status 1.
      return std::fflush(stdout) == 0 ? 0 : 1;
    } else if (!optionsEnded && arg == "--version") {
      std::fputs("bench2gate (pathspan) " PATHSPAN_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "bench2gate: unknown option '%s'\n%s", arg.c_str(), kUsage);
      return 1;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.empty() || operands.size() > 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }

  const std::string& source = operands[0];
  std::string text;
  if (source == "-") {
    if (!readAll(stdin, text))
      return fail("cannot read standard input: " + std::string(std::strerror(errno)));
  } else {
    std::FILE* file = std::fopen(source.c_str(), "rb");
    if (file == nullptr) return fail("cannot open '" + source + "': " + std::strerror(errno));
    const bool ok = readAll(file, text);
    // fclose may change errno, so the reason for a failed read is saved before the file is closed.
    const int readErrno = errno;
    std::fclose(file);
    if (!ok) return fail("cannot read '" + source + "': " + std::strerror(readErrno));
  }

  Netlist netlist;
  Failure failure;
  std::vector<std::size_t> gates;
  // The order matters and each step stops the ones after it. orderGates() passes over any signal
  // that is not a logic gate, so an undefined one has to be caught by checkDefined() before it.
  if (!parseBench(netlist, text, failure) || !checkDefined(netlist, failure) ||
      !orderGates(netlist, gates, failure)) {
    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), failure.line, failure.message.c_str());
    return 1;
  }
  // The complete gate file is built in memory before the target is opened, so a fault in the
  // netlist or a lack of numbers leaves an existing target as it was.
  std::string gateFile;
  if (!writeGateFile(gateFile, netlist, source, gates)) return fail("too many signals");

  const bool toStdout = operands.size() == 1 || operands[1] == "-";
  const std::string target = toStdout ? "standard output" : "'" + operands[1] + "'";
  std::FILE* out = toStdout ? stdout : std::fopen(operands[1].c_str(), "wb");
  if (out == nullptr) return fail("cannot open " + target + ": " + std::strerror(errno));
  const bool written = std::fwrite(gateFile.data(), 1, gateFile.size(), out) == gateFile.size();
  const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
  const int writeErrno = errno;
  // Standard output is left open. For a file, closing is tried even after a failed write, and its
  // result counts, because some write errors are reported only at that point.
  const bool closed = toStdout || std::fclose(out) == 0;
  if (!written || !flushed || !closed) {
    return fail("cannot write " + target + ": " + std::strerror(writeErrno));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Running out of memory gets a fixed text, so reporting it needs no new string. Both handlers
  // fall through to the exit status 1 that other failures use.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("bench2gate: out of memory\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench2gate: %s\n", error.what());
  }
  return 1;
}
