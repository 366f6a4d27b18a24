// The Liberty timing reader: one pass over the text that keeps units,
// templates, pins and timing groups and skips every other group by counting
// its braces, without tokens. Positions are byte offsets; a line number is
// counted only for a message. Groups nest to a bounded depth, so the parser
// recurses.
#include "tools/timing/liberty_timing.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

namespace timing {

namespace {

// Turns Liberty text into cells, pins, timing arcs and lookup tables held in a TimingLibrary.
// Files are loaded side by side on threads, then parsed one after another in the order given, each
// parse adding its own LibraryFile entry first. The parser keeps one current token; statements()
// hands a group to openGroup(), which picks a context to recurse into or has the group skipped,
// and closeGroup() commits what was gathered. Until then the data waits in members the handlers
// share, such as template_, cell_, openPins_, timing_ and tableValues_. The first error adds a
// line to the messages and ends the read.
constexpr int kMaxDepth = 64;

// A newline counts as a blank here, so the lexer itself has no notion of lines. The one place
// where a line end matters is statements(), which looks for it in the text between two tokens.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\n';
}
// Each of these is a token of its own and also ends a word, so `direction:input;` gives four
// tokens without any blanks between them.
bool isPunctuation(char c) {
  return c == '(' || c == ')' || c == '{' || c == '}' || c == ':' || c == ';' || c == ',';
}

// Tokens view the parsed text and own nothing, so they last as long as that text does. For a
// String, `text` leaves out the quotes while `at` is the offset of the opening quote.
struct Token {
  enum Kind : std::uint8_t { End, Word, String, Punct } kind = End;
  std::string_view text;
  std::size_t at = 0;
};

// Where a group's statements go.
enum class Context : std::uint8_t { Top, Library, Template, Cell, Pin, Timing, Table };

/// A template's variables and indexes.
struct Template {
  std::array<TableVariable, 2> variables{TableVariable::None, TableVariable::None};
  // The highest variable number the template named. A value of 3 marks a shape that closeTable()
  // drops, so `variables` and `axes` need room for two.
  std::uint8_t dimensions = 0;
  std::array<std::vector<float>, 2> axes;
};

// Two spellings lead to the same input slew. A name not listed becomes Other rather than an error,
// so a template for some other kind of table does not stop the read.
TableVariable variableNamed(std::string_view name) {
  if (name == "input_net_transition" || name == "input_transition_time")
    return TableVariable::InputSlew;
  if (name == "total_output_net_capacitance") return TableVariable::Load;
  if (name == "related_pin_transition") return TableVariable::RelatedSlew;
  if (name == "constrained_pin_transition") return TableVariable::ConstrainedSlew;
  return TableVariable::Other;
}

// Every number in `text` (a Liberty list such as "0.1, 0.2, 0.3").
bool numbers(std::string_view text, std::vector<float>& out) {
  // Blanks, commas, quotes and backslashes all separate, because a quoted list may run over
  // continued lines. Numbers are appended to `out` without clearing it, which lets a caller gather
  // several strings into one list. On a bad word such as the `x` in "0.1, x" the 0.1 is already in
  // `out`, so a caller must give up on false.
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    if (isBlank(*p) || *p == ',' || *p == '\\' || *p == '"') {
      ++p;
      continue;
    }
    float value = 0;
    const auto [next, error] = std::from_chars(p, end, value);
    if (error != std::errc()) return false;
    out.push_back(value);
    p = next;
  }
  return true;
}

// An arc whose related pins are still names. A timing group may name a pin that its cell declares
// further down, so the names are turned into indexes in closeCell(), when the pin list is
// complete.
struct PendingArc {
  std::vector<std::string> related;
  TimingArc arc;
  std::size_t at = 0;
};

// Reads one text, once. Between calls token_ is the token not yet consumed and pos_ stands just
// behind it; the handlers rely on this. Templates belong to the parser, so one file's templates
// are not seen by the next file. The text, the file name, the library and the messages are held by
// reference or view and must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, const std::string& file, TimingLibrary& library,
         std::string& messages)
      : text_(text), file_(file), library_(library), messages_(messages) {}

  bool run() {
    advance();
    // statements() stops at the end of the text or at a '}' it did not open. At the top level
    // nothing is open, so a brace left over here is an error.
    if (!statements(Context::Top, 0)) return false;
    if (token_.kind != Token::End) return fail(token_.at, "unexpected '}'");
    if (!sawLibrary_) return fail(0, "no 'library' group in the file");
    return true;
  }

 private:
  // --- lexing
  void skipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (isBlank(c)) {
        ++pos_;
      } else if (c == '\\') {
        // The backslash is dropped wherever it stands between tokens, whether or not a newline
        // follows; the newline is then skipped as a blank.
        ++pos_;  // a line continuation
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        const std::size_t close = text_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) {
          // The lexer cannot return an error, so it records one and jumps to the end of the text.
          // The parser then sees an End token, and fail() or the end of statements() reports the
          // recorded message.
          lexError_ = "a '/*' comment that is never closed";
          errorAt_ = pos_;
          pos_ = text_.size();
          return;
        }
        pos_ = close + 2;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  void advance() {
    skipSpace();
    // End is set first, so running out of text and meeting an unclosed string both leave an End
    // token without further work.
    token_ = Token{Token::End, {}, pos_};
    if (pos_ >= text_.size()) return;
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (isPunctuation(c)) {
      ++pos_;
      token_ = {Token::Punct, text_.substr(start, 1), start};
      return;
    }
    if (c == '"') {
      const std::size_t close = text_.find('"', pos_ + 1);
      if (close == std::string_view::npos) {
        lexError_ = "a string that is never closed";
        errorAt_ = start;
        pos_ = text_.size();
        return;
      }
      pos_ = close + 1;
      token_ = {Token::String, text_.substr(start + 1, close - start - 1), start};
      return;
    }
    // skipSpace() has consumed blanks and backslashes, and punctuation and quotes were handled
    // above, so this loop takes at least one character and the parser moves forward.
    while (pos_ < text_.size() && !isBlank(text_[pos_]) && !isPunctuation(text_[pos_]) &&
           text_[pos_] != '"' && text_[pos_] != '\\')
      ++pos_;
    token_ = {Token::Word, text_.substr(start, pos_ - start), start};
  }

  [[nodiscard]] bool isPunct(char c) const {
    return token_.kind == Token::Punct && token_.text[0] == c;
  }

  [[nodiscard]] std::int64_t lineOf(std::size_t at) const {
    return 1 + std::count(text_.begin(),
                          text_.begin() + static_cast<std::ptrdiff_t>(std::min(at, text_.size())),
                          '\n');
  }
  // Returns false in every case, so that callers can write `return fail(...)`. A recorded lexical
  // error replaces the caller's message and place: after an unclosed string the parser would
  // otherwise complain of an unexpected end of file, far from the cause.
  bool fail(std::size_t at, const std::string& message) {
    if (!lexError_.empty()) {
      messages_ += file_ + ":" + std::to_string(lineOf(errorAt_)) + ": " + lexError_ + "\n";
    } else {
      messages_ += file_ + ":" + std::to_string(lineOf(at)) + ": " + message + "\n";
    }
    return false;
  }
  [[nodiscard]] std::string describe() const {
    return token_.kind == Token::End ? "end of file" : "'" + std::string(token_.text) + "'";
  }

  // A group nobody reads, from just after its '{': its braces counted past
  // strings and comments, up to the token after its '}'.
  bool skipGroup(std::size_t openedAt) {
    // Starts at 1 for the brace already read: token_ must still be that '{', so that pos_ is the
    // byte after it. For `{ a { } }` the count goes 1, 2, 1, 0. Nothing is recorded from inside,
    // so a pin within a skipped bus group does not reach the cell.
    int depth = 1;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        const std::size_t close = text_.find('"', pos_ + 1);
        if (close == std::string_view::npos) break;
        pos_ = close + 1;
        continue;
      }
      if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        const std::size_t close = text_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) break;
        pos_ = close + 2;
        continue;
      }
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) {
        ++pos_;
        // Loads the token behind the closing brace, because statements() goes straight on to its
        // next round after a skip.
        advance();
        return true;
      }
      ++pos_;
    }
    return fail(openedAt, "group is never closed");
  }

  // --- statements
  bool statements(Context context, int depth) {
    while (token_.kind != Token::End && !isPunct('}')) {
      if (token_.kind != Token::Word && token_.kind != Token::String)
        return fail(token_.at, "expected an attribute or a group, found " + describe());
      // Copied, since the advance() calls below overwrite token_; the name's offset also serves
      // later messages about this statement.
      const Token name = token_;
      advance();
      if (isPunct(':')) {
        advance();
        if (token_.kind != Token::Word && token_.kind != Token::String)
          return fail(name.at, "expected a value after '" + std::string(name.text) + " :', found " +
                                   describe());
        const Token value = token_;
        advance();
        // A value of several words (`1 ns`) is kept to its first; a value
        // ends at its line's end when the ';' is left out.
        std::size_t end = value.at + value.text.size();
        // Extra words are consumed while no newline lies between them and the word before. With `a
        // : 1 ns` followed by a new line `b : 2`, `ns` is dropped and `b` is left to start the
        // next statement.
        while ((token_.kind == Token::Word || token_.kind == Token::String) &&
               text_.substr(end, token_.at - end).find('\n') == std::string_view::npos) {
          end = token_.at + token_.text.size();
          advance();
        }
        if (isPunct(';')) advance();
        if (!simpleAttribute(context, name.text, value)) return false;
        continue;
      }
      if (!isPunct('('))
        return fail(name.at, "expected ':' or '(' after '" + std::string(name.text) + "', found " +
                                 describe());
      advance();
      // One buffer serves all nesting levels, so an inner statement overwrites the arguments of
      // the group around it. openGroup() therefore copies or uses what it needs at once, and
      // closeGroup() works from members instead.
      arguments_.clear();
      while (!isPunct(')')) {
        if (token_.kind == Token::End) return fail(name.at, "')' missing at end of file");
        if (token_.kind == Token::Punct && !isPunct(','))
          return fail(token_.at, "unexpected " + describe() + " in a group's arguments");
        // Commas are skipped rather than checked, so `(a b)` and `(a, b)` give the same two
        // arguments, and `()` gives none.
        if (!isPunct(',')) arguments_.push_back(token_);
        advance();
      }
      advance();
      if (isPunct('{')) {
        const std::size_t openedAt = name.at;
        if (depth >= kMaxDepth) return fail(name.at, "groups nested too deeply");
        // An empty result has two meanings, told apart by ok_: the group is not wanted and is
        // skipped, or openGroup() has reported an error and the read ends.
        const std::optional<Context> inner = openGroup(context, name.text, name.at);
        if (!ok_) return false;
        if (!inner) {
          if (!skipGroup(openedAt)) return false;
          continue;
        }
        advance();
        if (!statements(*inner, depth + 1)) return false;
        // statements() also returns true at the end of the text, so the closing brace has to be
        // checked before the group is committed.
        if (!isPunct('}'))
          return fail(openedAt, "group '" + std::string(name.text) + "' is never closed");
        if (!closeGroup(*inner, name.at)) return false;
        advance();
        continue;
      }
      if (!complexAttribute(context, name.text, name.at)) return false;
      if (isPunct(';')) advance();
    }
    // The loop ends without complaint on an End token, including one that stands for a lexical
    // error. The empty message is not printed, as fail() prefers the recorded one.
    if (!lexError_.empty()) return fail(0, "");
    return true;
  }

  // --- groups
  std::optional<Context> openGroup(Context outer, std::string_view group, std::size_t at) {
    // A missing argument reads as an empty string, so `library ()` is accepted with an empty name;
    // groups that need a name test arguments_ themselves.
    const auto argument = [&](std::size_t k) {
      return k < arguments_.size() ? std::string(arguments_[k].text) : std::string();
    };
    switch (outer) {
      case Context::Top:
        if (group != "library") return std::nullopt;
        sawLibrary_ = true;
        file().name = argument(0);
        // Marks where this library's tables and cells start, so that scaleToFirstUnits() leaves
        // those of earlier files, already in the first file's units, alone.
        firstTable_ = library_.tables.size();
        firstCell_ = library_.cells.size();
        return Context::Library;
      case Context::Library:
        if (group == "lu_table_template") {
          templateName_ = argument(0);
          template_ = Template{};
          return Context::Template;
        }
        if (group != "cell") return std::nullopt;
        if (arguments_.empty()) {
          ok_ = fail(at, "a 'cell' group without a name");
          return std::nullopt;
        }
        // closeCell() registers names, so this covers repeats within a file as well as across
        // files. The repeat is skipped as raw text, and its tables are not added to the library.
        if (library_.byName.count(argument(0)) > 0) return std::nullopt;  // the first one stays
        cell_ = TimingCell{};
        cell_.name = argument(0);
        // The index of this file's entry, which readLibertyTiming() must have appended before the
        // parser runs.
        cell_.library = static_cast<std::uint32_t>(library_.files.size() - 1);
        pending_.clear();
        return Context::Cell;
      case Context::Cell:
        if (group == "pin") {
          openPins_.clear();
          // Indexes are kept, not pointers, because a later pinOf() may append to the cell's pins
          // and move them. A group such as `pin (A, B)` opens both pins, and its attributes and
          // arcs then go to each.
          for (const Token& name : arguments_) openPins_.push_back(pinOf(name.text));
          if (openPins_.empty()) {
            ok_ = fail(at, "a 'pin' group without a name");
            return std::nullopt;
          }
          return Context::Pin;
        }
        // The name is all that is kept of a power pin, so the group falls through to be skipped.
        if (group == "pg_pin") {
          for (const Token& name : arguments_) cell_.powerPins.emplace_back(name.text);
        }
        if (group == "latch") cell_.latch = true;
        return std::nullopt;  // ff, statetable, bus, leakage power and the rest
      case Context::Pin:
        if (group != "timing") return std::nullopt;
        timing_ = PendingArc{};
        timing_.at = at;
        // The type that holds when the group has no timing_type attribute. It is set afresh for
        // each timing group, as is senseGiven_, so nothing carries over from the arc before.
        timingType_ = "combinational";
        senseGiven_ = false;
        return Context::Timing;
      case Context::Timing: {
        // Slots 0 and 1 hold the rise and fall tables, whether delays or constraints, and 2 and 3
        // the output transitions. Delay and constraint tables can share slots because the arc's
        // kind tells which they are. Code that reads an arc's tables depends on this numbering.
        int slot = -1;
        if (group == "cell_rise" || group == "rise_constraint") slot = 0;
        if (group == "cell_fall" || group == "fall_constraint") slot = 1;
        if (group == "rise_transition") slot = 2;
        if (group == "fall_transition") slot = 3;
        if (slot < 0) return std::nullopt;
        tableSlot_ = slot;
        tableTemplate_ = argument(0);
        tableAxes_[0].clear();
        tableAxes_[1].clear();
        tableAxesGiven_ = {false, false};
        tableValues_.clear();
        return Context::Table;
      }
      case Context::Template:
      case Context::Table:
        break;
    }
    return std::nullopt;
  }

  bool closeGroup(Context context, std::size_t at) {
    switch (context) {
      case Context::Library:
        scaleToFirstUnits();
        return true;
      case Context::Template:
        templates_[templateName_] = std::move(template_);
        return true;
      case Context::Cell:
        return closeCell();
      case Context::Timing:
        return closeTiming(at);
      case Context::Table:
        return closeTable(at);
      case Context::Top:
      case Context::Pin:
        break;
    }
    return true;
  }

  // Finds the pin by name or appends it, so a second group for the same pin adds to the first
  // one's entry. A new pin's index is the size after the push less one.
  std::uint16_t pinOf(std::string_view name) {
    const int found = cell_.pinIndex(name);
    if (found >= 0) return static_cast<std::uint16_t>(found);
    TimingPin pin;
    pin.name = std::string(name);
    cell_.pins.push_back(std::move(pin));
    return static_cast<std::uint16_t>(cell_.pins.size() - 1);
  }

  // Builds the table from its template's shape, with any index the table gives itself taking the
  // place of the template's. The template must have been closed earlier in the same file; `scalar`
  // is built in and needs none.
  bool closeTable(std::size_t at) {
    DelayTable table;
    if (tableTemplate_ == "scalar") {
      table.dimensions = 0;
    } else {
      const auto found = templates_.find(tableTemplate_);
      if (found == templates_.end())
        return fail(at, "table template '" + tableTemplate_ + "' is not defined");
      const Template& shape = found->second;
      table.dimensions = shape.dimensions;
      table.variables = shape.variables;
      table.axes = shape.axes;
    }
    if (table.dimensions > 2) return true;  // three-dimensional tables are not read
    for (int k = 0; k < 2; ++k) {
      if (tableAxesGiven_[k]) table.axes[k] = tableAxes_[k];
    }
    // The product of the axis sizes: axes of 3 and 4 points need 12 values, and a scalar, which
    // has no axes, needs exactly 1. lookup() indexes `values` without checking bounds, so a
    // mismatch has to be stopped here.
    std::size_t expected = 1;
    for (int k = 0; k < table.dimensions; ++k) {
      if (table.axes[k].empty())
        return fail(at, "index_" + std::to_string(k + 1) + " of the table is missing");
      expected *= table.axes[k].size();
    }
    if (tableValues_.size() != expected)
      return fail(at, "the table has " + std::to_string(tableValues_.size()) +
                          " values where its indexes make " + std::to_string(expected));
    // Copied, so that the buffer keeps its capacity for the next table:
    // growing a fresh one for each table was a quarter of the read.
    table.values.assign(tableValues_.begin(), tableValues_.end());
    // The size before the push is the index the table is about to get, so this line must come
    // first. Arcs hold the index, so copies of an arc for several pins share one table.
    timing_.arc.tables[tableSlot_] = static_cast<std::int32_t>(library_.tables.size());
    library_.tables.push_back(std::move(table));
    return true;
  }

  bool closeTiming(std::size_t at) {
    TimingArc& arc = timing_.arc;
    const std::string_view type = timingType_;
    // Compares the whole type, not a part of it: `setup_rising` matches the base `setup_`, but
    // `non_seq_setup_rising` does not and is dropped with the other types not handled.
    const auto edge = [&](std::string_view base, ArcKind kind) {
      if (type == std::string(base) + "rising") {
        arc.kind = kind;
        arc.risingClock = true;
        return true;
      }
      if (type == std::string(base) + "falling") {
        arc.kind = kind;
        arc.risingClock = false;
        return true;
      }
      return false;
    };
    if (type == "combinational" || type == "three_state_enable") {
      arc.kind = ArcKind::Combinational;
    } else if (type == "combinational_rise") {
      arc.kind = ArcKind::CombinationalRise;
    } else if (type == "combinational_fall") {
      arc.kind = ArcKind::CombinationalFall;
    } else if (type == "rising_edge" || type == "falling_edge") {
      arc.kind = ArcKind::ClockEdge;
      arc.risingClock = type == "rising_edge";
    } else if (type == "preset") {
      arc.kind = ArcKind::Preset;
    } else if (type == "clear") {
      arc.kind = ArcKind::Clear;
    } else if (!edge("setup_", ArcKind::Setup) && !edge("hold_", ArcKind::Hold) &&
               !edge("recovery_", ArcKind::Recovery) && !edge("removal_", ArcKind::Removal)) {
      return true;  // pulse widths, skews, non-sequential checks, three_state_disable
    }
    // A clock edge starts either output transition, so without a timing_sense it counts as
    // non-unate. Other kinds keep the default sense of TimingArc.
    if (!senseGiven_ && arc.kind == ArcKind::ClockEdge) arc.sense = Sense::NonUnate;
    // One pending arc for each open pin; closeCell() multiplies these by the related pins. Two
    // open pins and a related_pin of "A B" end as four arcs, provided the cell has both A and B.
    for (const std::uint16_t to : openPins_) {
      PendingArc pending = timing_;
      pending.arc.to = to;
      pending.at = at;
      pending_.push_back(std::move(pending));
    }
    return true;
  }

  bool closeCell() {
    for (PendingArc& pending : pending_) {
      for (const std::string& name : pending.related) {
        const int from = cell_.pinIndex(name);
        if (from < 0) continue;  // a related pin the cell lacks times nothing
        TimingArc arc = pending.arc;
        arc.from = static_cast<std::uint16_t>(from);
        cell_.arcs.push_back(arc);
      }
    }
    pending_.clear();
    // As with tables, the index is taken before the push. The name must be copied into the map
    // before cell_ is moved from.
    library_.byName.emplace(cell_.name, static_cast<std::uint32_t>(library_.cells.size()));
    library_.cells.push_back(std::move(cell_));
    cell_ = TimingCell{};
    return true;
  }

  // Tables and capacitances of a second library in the first one's units.
  void scaleToFirstUnits() {
    // The first file sets the units for the whole library, so it needs no scaling. This runs when
    // the library group closes, because its cells and tables are complete only then and its unit
    // attributes have been read.
    if (library_.files.size() < 2) return;
    // With a first file in 1ns and this one in 1ps the factor is 1e-12 / 1e-9 = 0.001, and a delay
    // of 25 becomes 0.025. Tables are scaled through the library's list, not through arcs, so one
    // shared by several arcs is scaled once.
    const double time = file().timeUnit / library_.files[0].timeUnit;
    const double capacitance = file().capacitanceUnit / library_.files[0].capacitanceUnit;
    if (time == 1 && capacitance == 1) return;
    const auto scale = [](std::vector<float>& values, double factor) {
      for (float& value : values) value = static_cast<float>(value * factor);
    };
    for (std::size_t t = firstTable_; t < library_.tables.size(); ++t) {
      DelayTable& table = library_.tables[t];
      scale(table.values, time);
      for (int k = 0; k < 2; ++k)
        scale(table.axes[k], table.variables[k] == TableVariable::Load ? capacitance : time);
    }
    for (std::size_t c = firstCell_; c < library_.cells.size(); ++c) {
      for (TimingPin& pin : library_.cells[c].pins) {
        for (float* value : {&pin.riseCapacitance, &pin.fallCapacitance, &pin.riseCapacitanceMin,
                             &pin.fallCapacitanceMin}) {
          // A negative capacitance is left as it is, so it stays recognisable whatever the factor.
          if (*value >= 0) *value = static_cast<float>(*value * capacitance);
        }
      }
    }
  }

  // --- attributes
  LibraryFile& file() { return library_.files.back(); }

  static std::optional<double> unitScale(std::string_view unit) {
    // Bare `s` and `f` are seconds and farads. For two letters the prefix alone decides the scale;
    // complexAttribute() checks the second letter itself for capacitances.
    if (unit == "s" || unit == "f") return 1.0;
    if (unit.size() == 2) {
      switch (unit[0]) {
        case 'm':
          return 1e-3;
        case 'u':
          return 1e-6;
        case 'n':
          return 1e-9;
        case 'p':
          return 1e-12;
        case 'f':
          return 1e-15;
        default:
          break;
      }
    }
    return std::nullopt;
  }

  // "1ns", "10ps": the number times its unit's scale.
  bool timeUnit(std::string_view text, std::size_t at) {
    double count = 0;
    // Parsing stops at the first character that is not part of the number and leaves the rest as
    // the unit: "10ps" gives 10 and `ps`, hence 1e-11 seconds. A zero or negative count is
    // refused, since scaleToFirstUnits() divides by the first file's unit.
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    std::string_view unit(rest, static_cast<std::size_t>(text.data() + text.size() - rest));
    const auto scale = unitScale(unit);
    if (error != std::errc() || !scale || count <= 0)
      return fail(at, "time_unit '" + std::string(text) + "' is not read");
    file().timeUnit = count * *scale;
    return true;
  }

  // Stricter than numbers(): the whole text must be one number, so "0.5pf" or a trailing blank
  // gives an empty result. The caller decides whether that is an error or calls for a default.
  static std::optional<float> number(std::string_view text) {
    float value = 0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || rest != text.data() + text.size()) return std::nullopt;
    return value;
  }

  // Attributes not named here are ignored and return true. Those that can end the read are
  // time_unit and a pin's capacitances; a derate or threshold that is not a number falls back to
  // the default beside it.
  bool simpleAttribute(Context context, std::string_view name, const Token& value) {
    const std::string_view text = value.text;
    switch (context) {
      case Context::Library:
        if (name == "time_unit") return timeUnit(text, value.at);
        if (name == "default_wire_load") file().defaultWireLoad = std::string(text);
        if (name == "slew_derate_from_library") file().slewDerate = number(text).value_or(1);
        if (name == "slew_lower_threshold_pct_rise") file().slewLower = number(text).value_or(20);
        if (name == "slew_upper_threshold_pct_rise") file().slewUpper = number(text).value_or(80);
        if (name == "input_threshold_pct_rise") file().inputThreshold = number(text).value_or(50);
        if (name == "output_threshold_pct_rise") file().outputThreshold = number(text).value_or(50);
        return true;
      case Context::Template:
        if (name == "variable_1" || name == "variable_2") {
          template_.variables[name.back() == '1' ? 0 : 1] = variableNamed(text);
          // Taking the larger number makes the order of the variable lines irrelevant: once
          // variable_3 has set 3, a later variable_1 cannot lower it.
          template_.dimensions =
              std::max<std::uint8_t>(template_.dimensions, name.back() == '1' ? 1 : 2);
        } else if (name == "variable_3") {
          template_.dimensions = 3;
        }
        return true;
      case Context::Cell:
        // The attribute's presence is enough; its value is not looked at.
        if (name == "clock_gating_integrated_cell") cell_.clockGate = true;
        return true;
      case Context::Pin:
        return pinAttribute(name, value);
      case Context::Timing:
        if (name == "related_pin") {
          std::size_t start = 0;
          while (start < text.size()) {
            // Splits a list such as "A B" into A and B. Where two blanks meet, `end` equals
            // `start` and no empty name is added.
            std::size_t end = text.find_first_of(" \t\n", start);
            if (end == std::string_view::npos) end = text.size();
            if (end > start) timing_.related.emplace_back(text.substr(start, end - start));
            start = end + 1;
          }
        } else if (name == "timing_sense") {
          senseGiven_ = true;
          // Any text other than the two unate senses is taken as non-unate. senseGiven_ keeps
          // closeTiming() from replacing a sense the file stated.
          timing_.arc.sense = text == "positive_unate"   ? Sense::Positive
                              : text == "negative_unate" ? Sense::Negative
                                                         : Sense::NonUnate;
        } else if (name == "timing_type") {
          timingType_ = std::string(text);
        } else if (name == "when") {
          timing_.arc.conditional = true;
        }
        return true;
      case Context::Top:
      case Context::Table:
        break;
    }
    return true;
  }

  bool pinAttribute(std::string_view name, const Token& value) {
    const std::string_view text = value.text;
    for (const std::uint16_t index : openPins_) {
      TimingPin& pin = cell_.pins[index];
      if (name == "direction") {
        using Direction = TimingPin::Direction;
        pin.direction = text == "input"      ? Direction::Input
                        : text == "output"   ? Direction::Output
                        : text == "inout"    ? Direction::Inout
                        : text == "internal" ? Direction::Internal
                                             : Direction::Unknown;
      } else if (name == "clock") {
        pin.clock = text == "true";
      } else if (name == "capacitance" || name == "rise_capacitance" ||
                 name == "fall_capacitance") {
        const auto capacitance = number(text);
        if (!capacitance)
          return fail(value.at, "capacitance '" + std::string(text) + "' is not a number");
        // `capacitance` gives both unless rise_ or fall_capacitance is given.
        if (name != "fall_capacitance" && (name != "capacitance" || !riseGiven(index)))
          pin.riseCapacitance = *capacitance;
        if (name != "rise_capacitance" && (name != "capacitance" || !fallGiven(index)))
          pin.fallCapacitance = *capacitance;
        if (name == "rise_capacitance") riseGiven_.push_back(index);
        if (name == "fall_capacitance") fallGiven_.push_back(index);
      }
    }
    return true;
  }
  [[nodiscard]] bool riseGiven(std::uint16_t pin) const {
    return std::find(riseGiven_.begin(), riseGiven_.end(), pin) != riseGiven_.end();
  }
  [[nodiscard]] bool fallGiven(std::uint16_t pin) const {
    return std::find(fallGiven_.begin(), fallGiven_.end(), pin) != fallGiven_.end();
  }

  bool complexAttribute(Context context, std::string_view name, std::size_t at) {
    if (context == Context::Library && name == "capacitive_load_unit") {
      if (arguments_.size() != 2) return fail(at, "capacitive_load_unit needs a number and a unit");
      const auto count = number(arguments_[0].text);
      // Lowercased by setting bit 0x20, which turns an ASCII capital into its small letter: 'P'
      // (0x50) becomes 'p' (0x70). `(1, PF)` thus reads as 1e-12 farads, while `(1, ns)` fails for
      // lacking the final `f`.
      std::string unit(arguments_[1].text);
      std::transform(unit.begin(), unit.end(), unit.begin(),
                     [](char c) { return static_cast<char>(c | 0x20); });
      const auto scale = unit.size() == 2 && unit[1] == 'f' ? unitScale(unit) : std::nullopt;
      if (!count || !scale) return fail(at, "capacitive_load_unit is not read");
      file().capacitanceUnit = *count * *scale;
      return true;
    }
    // The upper end goes to the pin's ordinary capacitance and the lower to its Min field: a rise
    // range of (0.5, 0.9) leaves riseCapacitance at 0.9 and riseCapacitanceMin at 0.5.
    if (context == Context::Pin &&
        (name == "rise_capacitance_range" || name == "fall_capacitance_range")) {
      // (min, max): the earliest analysis loads with the lower end.
      const auto low = arguments_.size() == 2 ? number(arguments_[0].text) : std::nullopt;
      const auto high = arguments_.size() == 2 ? number(arguments_[1].text) : std::nullopt;
      if (!low || !high) return fail(at, std::string(name) + " needs two numbers");
      for (const std::uint16_t index : openPins_) {
        TimingPin& pin = cell_.pins[index];
        (name[0] == 'r' ? pin.riseCapacitanceMin : pin.fallCapacitanceMin) = *low;
        (name[0] == 'r' ? pin.riseCapacitance : pin.fallCapacitance) = *high;
        (name[0] == 'r' ? riseGiven_ : fallGiven_).push_back(index);
      }
      return true;
    }
    const bool index1 = name == "index_1";
    const bool index2 = name == "index_2";
    if ((context == Context::Template || context == Context::Table) && (index1 || index2)) {
      std::vector<float>& axis = axisBuffer_;
      axis.clear();
      for (const Token& argument : arguments_) {
        if (!numbers(argument.text, axis)) return fail(at, "an index that is not numbers");
      }
      if (axis.empty()) return fail(at, "an empty index");
      // axisSegment() searches by halving and needs sorted values. Equal neighbours pass this
      // test; fraction() returns 0 for such a segment instead of dividing by zero.
      if (!std::is_sorted(axis.begin(), axis.end()))
        return fail(at, "an index whose values do not rise");
      const int k = index1 ? 0 : 1;
      if (context == Context::Template) {
        template_.axes[k] = axis;
      } else {
        tableAxes_[k].assign(axis.begin(), axis.end());
        tableAxesGiven_[k] = true;
      }
      return true;
    }
    if (context == Context::Table && name == "values") {
      // Each quoted row is appended in turn, so values ("1, 2", "3, 4") becomes 1, 2, 3, 4, with
      // the first axis varying slowest, as lookup() expects. The count is checked in closeTable(),
      // when the indexes are known too.
      for (const Token& argument : arguments_) {
        if (!numbers(argument.text, tableValues_)) return fail(at, "values that are not numbers");
      }
    }
    return true;
  }

  std::string_view text_;
  const std::string& file_;
  TimingLibrary& library_;
  std::string& messages_;
  std::size_t pos_ = 0;
  Token token_;
  std::string lexError_;
  std::size_t errorAt_ = 0;
  bool ok_ = true;
  bool sawLibrary_ = false;
  std::vector<Token> arguments_;
  std::size_t firstTable_ = 0;
  std::size_t firstCell_ = 0;
  std::unordered_map<std::string, Template> templates_;
  std::string templateName_;
  Template template_;
  TimingCell cell_;
  std::vector<std::uint16_t> openPins_;
  std::vector<std::uint16_t> riseGiven_;
  std::vector<std::uint16_t> fallGiven_;
  std::vector<PendingArc> pending_;
  PendingArc timing_;
  std::string timingType_;
  bool senseGiven_ = false;
  int tableSlot_ = 0;
  std::string tableTemplate_;
  std::array<std::vector<float>, 2> tableAxes_;
  std::array<bool, 2> tableAxesGiven_{false, false};
  std::vector<float> tableValues_;
  std::vector<float> axisBuffer_;
};

}  // namespace

// A linear search that gives -1 when the name is absent; callers test for that before narrowing
// the result to an unsigned index.
int TimingCell::pinIndex(std::string_view name) const {
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (pins[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool TimingCell::isPowerPin(std::string_view name) const {
  return std::find(powerPins.begin(), powerPins.end(), name) != powerPins.end();
}

const TimingCell* TimingLibrary::find(std::string_view name) const {
  const auto found = byName.find(std::string(name));
  return found == byName.end() ? nullptr : &cells[found->second];
}

std::string TimingLibrary::timeUnitName() const {
  const double unit = timeUnit();
  static const std::pair<double, const char*> kUnits[] = {
      {1, "s"}, {1e-3, "ms"}, {1e-6, "us"}, {1e-9, "ns"}, {1e-12, "ps"}, {1e-15, "fs"}};
  for (const auto& [scale, name] : kUnits) {
    for (const double count : {1.0, 10.0, 100.0}) {
      // The tolerance is relative, one millionth of the unit, because products such as 10 * 1e-12
      // need not equal the parsed unit bit for bit. A unit of 1e-11 fails at every larger scale
      // and matches 10 * 1e-12, giving "10ps".
      if (std::abs(unit - count * scale) <= 1e-6 * unit)
        return std::to_string(static_cast<int>(count)) + name;
    }
  }
  return std::to_string(unit) + "s";
}

bool readLibertyTiming(std::string_view text, const std::string& file, TimingLibrary& library,
                       std::string& messages) {
  LibraryFile entry;
  entry.path = file;
  // Must come before the parse, as the parser writes units and names to the last entry. On an
  // error the entry stays, along with the cells closed before it, so a library after a false
  // return may be partly filled.
  library.files.push_back(entry);
  Parser parser(text, file, library, messages);
  return parser.run();
}

namespace {

/// A library's text: mapped from a plain file, or inflated into a buffer.
struct LoadedText {
  // At most one of the two pointers is set, and it decides how the text is given back. There is no
  // destructor, so the holder must call release(); a copy would share the same memory.
  void* mapped = nullptr;    ///< munmap'd by release()
  char* inflated = nullptr;  ///< free'd by release()
  std::size_t size = 0;
  std::string error;

  [[nodiscard]] std::string_view text() const {
    return {mapped != nullptr ? static_cast<const char*>(mapped) : inflated, size};
  }
  void release() {
    // Unmapping needs the length that was mapped, so `size` must not change while the text is
    // held. Both pointers are cleared, which makes a second call harmless.
    if (mapped != nullptr) munmap(mapped, size);
    std::free(inflated);
    mapped = nullptr;
    inflated = nullptr;
  }
};

// A gzip file inflated straight into a buffer that grows by realloc (which
// remaps large blocks rather than copying them): gzread and an appended
// string spent half the time of reading the libraries in copies.
void inflateInto(const void* input, std::size_t size, const std::string& path, LoadedText& out) {
  z_stream stream{};
  // Starts at six times the compressed size but no less than 1 MiB: a 100,000-byte file would get
  // 600,000 and so gets 1,048,576. Doubling when full keeps the number of reallocations small.
  std::size_t capacity = std::max<std::size_t>(size * 6, 1 << 20);
  char* text = static_cast<char*>(std::malloc(capacity));
  std::size_t used = 0;
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer rather than its own
  // format.
  int status = text == nullptr ? Z_MEM_ERROR : inflateInit2(&stream, 16 + MAX_WBITS);
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(size, 1U << 30));
  while (status == Z_OK) {
    if (used == capacity) {
      char* grown = static_cast<char*>(std::realloc(text, capacity * 2));
      // When realloc fails the old block is still owned, so `text` keeps it and the common error
      // path below frees it.
      if (grown == nullptr) {
        status = Z_MEM_ERROR;
        break;
      }
      text = grown;
      capacity *= 2;
    }
    stream.next_out = reinterpret_cast<Bytef*>(text + used);
    // zlib counts room in a 32-bit type, so at most 1 GiB is offered per round, and `used` grows
    // by what the round really filled.
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity - used, 1U << 30));
    const std::size_t room = stream.avail_out;
    status = inflate(&stream, Z_NO_FLUSH);
    used += room - stream.avail_out;
  }
  // Z_STREAM_END alone means the gzip stream was complete. Input that is cut short makes inflate()
  // stop with another status once it can get no further, and the part already inflated is thrown
  // away.
  if (status != Z_STREAM_END) {
    out.error = "cannot read '" + path +
                "': " + (stream.msg != nullptr ? stream.msg : "not a complete gzip file");
    std::free(text);
    text = nullptr;
    used = 0;
  }
  inflateEnd(&stream);
  out.inflated = text;
  out.size = used;
}

// Plain files are mapped, not copied: a copy spent more time in page faults
// and the kernel's copy than the parse took.
LoadedText load(const std::string& path) {
  LoadedText out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    out.error = "cannot open '" + path + "': " + std::strerror(errno);
    return out;
  }
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  // mmap() refuses a length of zero. An empty file therefore comes back as empty text without an
  // error, and the parser then reports that it has no library group.
  if (size <= 0) {
    std::fclose(file);
    return out;
  }
  void* mapped =
      mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fileno(file), 0);
  // The mapping stays valid after the file is closed, so the handle need not be kept with the
  // text.
  std::fclose(file);
  if (mapped == MAP_FAILED) {
    out.error = "cannot read '" + path + "': " + std::strerror(errno);
    return out;
  }
  const auto* bytes = static_cast<const unsigned char*>(mapped);
  // A gzip file is known by its first two bytes, not by its name, so the extension does not
  // matter. The size is tested first so that a one-byte file is not read past its end.
  if (size < 2 || bytes[0] != 0x1f || bytes[1] != 0x8b) {
    madvise(mapped, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
    out.mapped = mapped;
    out.size = static_cast<std::size_t>(size);
    return out;
  }
  inflateInto(mapped, static_cast<std::size_t>(size), path, out);
  munmap(mapped, static_cast<std::size_t>(size));
  return out;
}

}  // namespace

bool readLibertyTimingFile(const std::string& path, TimingLibrary& library, std::string& messages) {
  return readLibertyTimingFiles({path}, library, messages);
}

bool readLibertyTimingFiles(const std::vector<std::string>& paths, TimingLibrary& library,
                            std::string& messages) {
  // Inflating is most of a compressed library's read, so files are loaded
  // on threads of their own; they are parsed in order, as the first
  // definition of a cell wins. Five ASAP7 libraries: 0.80 s in one thread.
  std::vector<LoadedText> texts(paths.size());
  std::vector<std::thread> loaders;
  for (std::size_t k = 1; k < paths.size(); ++k)
    loaders.emplace_back([&texts, &paths, k] { texts[k] = load(paths[k]); });
  // The first file is loaded on the calling thread, so a single path starts no thread at all.
  if (!paths.empty()) texts[0] = load(paths[0]);
  // All loaders must be done before parsing begins, as the loop below reads every element and they
  // hold references to this function's locals.
  for (std::thread& loader : loaders) loader.join();
  bool ok = true;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    // Load errors are looked at in path order, so the message is that of the first bad file,
    // whichever thread failed first. Later files are then not parsed, but the loop goes on so that
    // their texts are released.
    if (ok && !texts[k].error.empty()) {
      messages += texts[k].error + "\n";
      ok = false;
    }
    if (ok) ok = readLibertyTiming(texts[k].text(), paths[k], library, messages);
    texts[k].release();
  }
  return ok;
}

}  // namespace timing
