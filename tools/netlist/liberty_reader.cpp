// The Liberty group parser. Groups nest to a bounded depth, so the parser
// recurses; what a cell needs is taken from its groups as they are read and
// everything else is skipped without being kept.
#include "tools/netlist/liberty_reader.h"

#include <algorithm>

#include "tools/netlist/library_file.h"

namespace netlist {

namespace {

// Skipped groups count towards this too: with 64 groups open, a 65th is refused before parseGroup
// recurses again.
constexpr int kMaxDepth = 64;

// `text` is a view into the lexer's input, so a token must not outlive that input. A String's text
// leaves out the quotes but keeps its backslashes; `line` is where the token starts.
struct Token {
  enum Kind { End, Word, String, Punct } kind = End;
  std::string_view text;
  std::int64_t line = 0;
};

// The line end is not a blank here: the lexer has to count it, and a continuation is recognised by
// reaching it.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
// These characters end a word. Operators such as `!`, `&` and `*` do not, so an unquoted `A*B`
// stays one word.
bool isPunctuation(char c) {
  return c == '(' || c == ')' || c == '{' || c == '}' || c == ':' || c == ';' || c == ',';
}

/// A value with its line continuations (a backslash before the line end) taken out.
std::string joined(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Blanks between the backslash and the line end go too. A backslash followed by anything
      // else is kept as it stands.
      std::size_t j = i + 1;
      while (j < text.size() && isBlank(text[j])) ++j;
      if (j < text.size() && text[j] == '\n') {
        // Leaves i on the line end, which the loop's own step then passes: `A \`, a line end and
        // `B` give `A B`.
        i = j;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Makes tokens on demand. A fault is sticky: the first message stays and every later token is End,
// so whoever sees End must look at error() to tell a fault from the real end of the text.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Token next() {
    skip();
    // line_ is read after skip(), so the token carries the line it starts on and not the one where
    // the previous token ended.
    Token token{Token::End, {}, line_};
    if (pos_ >= text_.size() || !error_.empty()) return token;
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (isPunctuation(c)) {
      ++pos_;
      token.kind = Token::Punct;
    } else if (c == '"') {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        // Steps onto the escaped character, so `\"` does not close the string. An escaped line end
        // is still seen by the next check and counted.
        if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ >= text_.size()) {
        // By now line_ has run on to the end of the text; going back makes the message point at
        // the opening quote.
        line_ = token.line;
        return fault("a string that is never closed");
      }
      ++pos_;
      token.kind = Token::String;
      // pos_ is past the closing quote: for `"ab"` at start 0 it is 4, giving 2 characters from
      // position 1.
      token.text = text_.substr(start + 1, pos_ - start - 2);
      return token;
    } else {
      // A word also stops at a quote, a comment or a continuation. A single slash stays in it:
      // `a/b` is one word, while `a//b` is `a` and a comment.
      while (pos_ < text_.size() && !isBlank(text_[pos_]) && text_[pos_] != '\n' &&
             !isPunctuation(text_[pos_]) && text_[pos_] != '"' && !startsComment(pos_) &&
             !isContinuation(pos_)) {
        ++pos_;
      }
      if (pos_ == start)
        return fault("unexpected character (code " + std::to_string(static_cast<unsigned char>(c)) +
                     ")");
      token.kind = Token::Word;
    }
    token.text = text_.substr(start, pos_ - start);
    return token;
  }

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] std::int64_t line() const { return line_; }

 private:
  Token fault(const std::string& message) {
    if (error_.empty()) error_ = message;
    // Moving to the end makes each later next() return End, so the parser's loops stop without a
    // check of their own.
    pos_ = text_.size();
    return {Token::End, {}, line_};
  }
  [[nodiscard]] bool startsComment(std::size_t at) const {
    return text_[at] == '/' && at + 1 < text_.size() &&
           (text_[at + 1] == '*' || text_[at + 1] == '/');
  }
  // A backslash and blanks before the line end join two lines.
  [[nodiscard]] bool isContinuation(std::size_t at) const {
    if (text_[at] != '\\') return false;
    std::size_t j = at + 1;
    while (j < text_.size() && isBlank(text_[j])) ++j;
    // A backslash with nothing but blanks up to the end of the text counts as well, so skip()
    // passes over it.
    return j >= text_.size() || text_[j] == '\n';
  }

  void skip() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (isBlank(c)) {
        ++pos_;
      } else if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (isContinuation(pos_)) {
        // Only the backslash is passed here. The blanks and the line end are left to the next
        // rounds, so that the line is counted.
        ++pos_;
      } else if (startsComment(pos_) && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (startsComment(pos_)) {
        const std::size_t close = text_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) {
          // line_ has not moved yet, so the fault is reported on the line where the comment opens.
          fault("a '/*' comment that is never closed");
          return;
        }
        // The jump to the comment's end bypasses the line end branch above, so the lines inside it
        // are counted here.
        line_ += std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                            text_.begin() + static_cast<std::ptrdiff_t>(close), '\n');
        pos_ = close + 2;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::int64_t line_ = 1;
  std::string error_;
};

// Where a group's statements go.
enum class Context { Top, Library, Cell, Pin, State, Skip };

// Recursive descent with one token of lookahead in token_. Each parse method starts on the first
// token of its part and leaves token_ just past it, except parseStatements, which stops on the '}'
// for its caller to check. Cells go into library_ as they close, so those read before a failure
// stay there.
class Parser {
 public:
  Parser(std::string_view text, CellLibrary& library, Diagnostics& diagnostics)
      : lexer_(text), library_(library), diagnostics_(diagnostics) {
    // Loads the lookahead token, which every parse method expects to find in place.
    advance();
  }

  bool run() {
    if (!parseStatements(Context::Top, 0)) return false;
    // The top level has no group to close, so a '}' that stopped the statements there is a stray
    // one.
    if (token_.kind != Token::End) return fail(token_.line, "unexpected '}'");
    if (!lexer_.error().empty()) return fail(lexer_.line(), lexer_.error());
    if (!sawLibrary_) return fail(1, "no 'library' group in the file");
    return true;
  }

 private:
  void advance() { token_ = lexer_.next(); }
  [[nodiscard]] bool isPunct(char c) const {
    return token_.kind == Token::Punct && token_.text[0] == c;
  }
  bool fail(std::int64_t line, const std::string& message) {
    // A lexer fault reaches the parser as an early End, which would otherwise be reported as a
    // missing ')' or an unclosed group. The lexer's own message and line therefore take
    // precedence.
    if (!lexer_.error().empty()) {
      diagnostics_.error(lexer_.line(), lexer_.error());
    } else {
      diagnostics_.error(line, message);
    }
    return false;
  }
  [[nodiscard]] std::string describe() const {
    return token_.kind == Token::End ? "end of file" : quoted(token_.text);
  }

  // Statements up to the closing '}' (left as the token) or the end.
  bool parseStatements(Context context, int depth) {
    while (token_.kind != Token::End && !isPunct('}')) {
      if (token_.kind != Token::Word && token_.kind != Token::String) {
        return fail(token_.line, "expected an attribute or a group, found " + describe());
      }
      // A copy, because advance() overwrites token_ while the name and its line are still needed.
      const Token name = token_;
      advance();
      if (isPunct(':')) {
        advance();
        if (!parseSimpleAttribute(context, name)) return false;
      } else if (isPunct('(')) {
        advance();
        std::vector<Token> arguments;
        if (!parseArguments(arguments)) return false;
        if (isPunct('{')) {
          advance();
          if (depth >= kMaxDepth) return fail(name.line, "groups nested too deeply");
          if (!parseGroup(context, name, arguments, depth + 1)) return false;
        } else if (isPunct(';')) {
          // `name(...)` without a body is an attribute with a list of values. Its arguments are
          // dropped, and the ';' may be absent.
          advance();
        }
      } else {
        return fail(name.line,
                    "expected ':' or '(' after " + quoted(name.text) + ", found " + describe());
      }
    }
    // A lexer fault ends the loop like the end of the file does. The empty message is never shown,
    // since fail() prefers the lexer's.
    return lexer_.error().empty() || fail(0, "");
  }

  // Called past the '(' and returns past the ')'. Commas are only passed over, so `(a,,b)` and `(a
  // b)` both give two arguments.
  bool parseArguments(std::vector<Token>& arguments) {
    while (!isPunct(')')) {
      if (token_.kind == Token::End) return fail(token_.line, "')' missing at end of file");
      if (token_.kind == Token::Punct && !isPunct(',')) {
        return fail(token_.line, "unexpected " + describe() + " in a group's arguments");
      }
      if (!isPunct(',')) arguments.push_back(token_);
      advance();
    }
    advance();
    return true;
  }

  // name : value [;] — the value runs on to ';', '}' or the end of its line.
  bool parseSimpleAttribute(Context context, const Token& name) {
    if (token_.kind != Token::Word && token_.kind != Token::String) {
      return fail(name.line, "expected a value after " + quoted(std::string(name.text) + " :") +
                                 ", found " + describe());
    }
    std::string value(token_.kind == Token::String ? joined(token_.text) : token_.text);
    const std::int64_t line = token_.line;
    advance();
    // Unquoted values arrive as several words: `A & B` is put together again with single spaces.
    // The line check keeps a value without ';' from taking in the next attribute.
    while ((token_.kind == Token::Word || token_.kind == Token::String) && token_.line == line) {
      value += ' ';
      value += token_.text;
      advance();
    }
    if (isPunct(';')) advance();
    attribute(context, name.text, std::move(value), name.line);
    return true;
  }

  bool parseGroup(Context outer, const Token& name, const std::vector<Token>& arguments,
                  int depth) {
    // open() sets up the cell, pins or state before the body is read, because the body's
    // attributes are written straight into them.
    const Context inner = open(outer, name, arguments);
    if (inner == Context::Pin && arguments.empty()) {
      return fail(name.line, "a 'pin' group without a name");
    }
    if (inner == Context::Cell && arguments.empty()) {
      return fail(name.line, "a 'cell' group without a name");
    }
    if (!parseStatements(inner, depth)) return false;
    // parseStatements also succeeds at the end of the file, so the '}' has to be checked here.
    if (!isPunct('}')) {
      return fail(name.line, "group " + quoted(name.text) + " is never closed");
    }
    advance();
    // Reached only after the closing '}', so a cell that breaks off halfway never enters the
    // library.
    if (inner == Context::Cell) closeCell();
    return true;
  }

  // Chooses the context for a group's body. Nothing inside a Skip, Pin or State group is opened
  // again, so a `pin` within a `bus` or `test_cell` does not add to the cell.
  Context open(Context outer, const Token& name, const std::vector<Token>& arguments) {
    const std::string_view group = name.text;
    if (outer == Context::Top) {
      if (group != "library") return Context::Skip;
      sawLibrary_ = true;
      return Context::Library;
    }
    if (outer == Context::Library && group == "cell") {
      cell_ = LibertyCell{};
      if (!arguments.empty()) cell_.name = joined(arguments[0].text);
      cell_.library = diagnostics_.file();
      cell_.line = name.line;
      return Context::Cell;
    }
    if (outer != Context::Cell) return Context::Skip;
    if (group == "pin") {
      openPins_.clear();
      for (const Token& argument : arguments) {
        const std::string pinName = joined(argument.text);
        int index = cell_.pinIndex(pinName);
        // A pin named by an earlier group is reopened, so several `pin` groups for one name fill
        // the same entry.
        if (index < 0) {
          LibertyPin pin;
          pin.name = pinName;
          index = cell_.addPin(std::move(pin));
        }
        // One group may name several pins, and attribute() sets each of them. Indexes stay valid
        // while further pins are added.
        openPins_.push_back(static_cast<std::size_t>(index));
      }
      return Context::Pin;
    }
    if (group == "pg_pin") {
      for (const Token& argument : arguments) cell_.powerPins.push_back(joined(argument.text));
      return Context::Skip;
    }
    LibertyState state;
    state.line = name.line;
    if (group == "ff" || group == "latch") {
      state.kind = group == "ff" ? LibertyState::Kind::FlipFlop : LibertyState::Kind::Latch;
      // `ff (IQ, IQN)` gives the variables IQ and IQN.
      for (const Token& argument : arguments) state.variables.push_back(joined(argument.text));
    } else if (group == "statetable") {
      state.kind = LibertyState::Kind::Statetable;
      // A statetable names its signals in two blank-separated lists: `("D CK", "IQ")` gives the
      // table inputs D and CK and the variable IQ.
      if (arguments.size() >= 1) state.tableInputs = words(joined(arguments[0].text));
      if (arguments.size() >= 2) state.variables = words(joined(arguments[1].text));
    } else {
      return Context::Skip;  // timing, power, test_cell, bus and the rest
    }
    // Added before its body is read, as attribute() writes to states.back(). Groups inside a state
    // are skipped, so that entry stays the last one until the body ends.
    cell_.states.push_back(std::move(state));
    return Context::State;
  }

  static std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = std::min(text.find_first_of(" \t\n", start), text.size());
      // Neighbouring blanks give an empty piece, which is left out: `D  CK` yields D and CK.
      if (end > start) out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }

  // Attributes in any other context are dropped. Where one is repeated in a state, the last value
  // stays.
  void attribute(Context context, std::string_view name, std::string value, std::int64_t line) {
    if (context == Context::Pin) {
      for (const std::size_t index : openPins_) pinAttribute(cell_.pins[index], name, value, line);
    } else if (context == Context::State) {
      LibertyState& state = cell_.states.back();
      // Flip-flops and latches share fields: `next_state` and `data_in` both fill data,
      // `clocked_on` and `enable` both fill clock.
      if (name == "next_state" || name == "data_in") state.data = value;
      if (name == "clocked_on" || name == "enable") state.clock = value;
      if (name == "clear") state.clear = value;
      if (name == "preset") state.preset = value;
      if (name == "table") state.table = value;
    }
  }

  static void pinAttribute(LibertyPin& pin, std::string_view name, const std::string& value,
                           std::int64_t line) {
    using Direction = LibertyPin::Direction;
    if (name == "direction") {
      pin.direction = value == "input"      ? Direction::Input
                      : value == "output"   ? Direction::Output
                      : value == "inout"    ? Direction::Inout
                      : value == "internal" ? Direction::Internal
                                            : Direction::Unknown;
    } else if (name == "function" || (name == "state_function" && pin.function.empty())) {
      // `function` replaces whatever is there, while `state_function` only fills an empty one, so
      // `function` wins in either order.
      pin.function = value;
      pin.functionOn = line;
    } else if (name == "clock") {
      pin.clock = value == "true";
    }
  }

  void closeCell() {
    if (cell_.name.empty()) return;
    // The first cell of a name wins, also over those from files read earlier into the same
    // library. The index is the size before the push, so the push must follow at once.
    const auto [found, fresh] = library_.byName.emplace(cell_.name, library_.cells.size());
    if (fresh) library_.cells.push_back(std::move(cell_));
  }

  Lexer lexer_;
  CellLibrary& library_;
  Diagnostics& diagnostics_;
  Token token_;
  bool sawLibrary_ = false;
  LibertyCell cell_;                   ///< the cell being read
  std::vector<std::size_t> openPins_;  ///< the pins a `pin` group names
};

}  // namespace

int LibertyCell::pinIndex(std::string_view name) const {
  // Equal sizes mean that the map covers every pin. A pin appended directly, or a second pin of
  // the same name, makes them differ, and the search below takes over and returns the first match.
  if (pinByName.size() == pins.size()) {
    const auto found = pinByName.find(std::string(name));
    return found == pinByName.end() ? -1 : found->second;
  }
  // Pins appended other than by addPin.
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (pins[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int LibertyCell::addPin(LibertyPin pin) {
  const auto index = static_cast<int>(pins.size());
  // Once the map has fallen behind it is no longer extended, so pinIndex keeps to its linear
  // search.
  if (pinByName.size() == pins.size()) pinByName.emplace(pin.name, index);
  pins.push_back(std::move(pin));
  return index;
}

bool LibertyCell::isPowerPin(std::string_view name) const {
  return std::find(powerPins.begin(), powerPins.end(), name) != powerPins.end();
}

const LibertyCell* CellLibrary::find(std::string_view name) const {
  const auto found = byName.find(std::string(name));
  // The result points into `cells`, so the library must outlive it; an unknown name gives null.
  return found == byName.end() ? nullptr : &cells[found->second];
}

bool readLiberty(std::string_view text, CellLibrary& library, Diagnostics& diagnostics) {
  // The tokens are views into `text`, which must therefore stay unchanged until run() returns.
  Parser parser(text, library, diagnostics);
  return parser.run();
}

bool readLibertyFile(const std::string& path, CellLibrary& library, Diagnostics& diagnostics) {
  std::string text;
  std::string error;
  // `path` serves only to read the file. Cells record diagnostics.file() as their library, so the
  // caller's diagnostics must already carry the name wanted there.
  if (!readLibraryFile(path, text, error)) {
    diagnostics.error(error);
    return false;
  }
  return readLiberty(text, library, diagnostics);
}

}  // namespace netlist
