// The design objects an SDC file names: handles, glob and regular-expression
// patterns, and the query commands (get_ports, get_pins, get_cells,
// get_nets, get_clocks, all_inputs, all_outputs, all_clocks, all_registers)
// with -hierarchical, -of_objects and a simple -filter.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "tools/sdc/sdc_session.h"

namespace sdc::detail {
namespace {

// The casts matter: std::tolower is undefined for a negative value, which a plain char holds for
// bytes above 127 where char is signed.
bool sameChar(char a, char b, bool nocase) {
  if (!nocase) return a == b;
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Only `*` and `?` count, so `data[3]` has no wildcard and stays a plain bus bit name. A quoted
// `\*` still counts; such a pattern takes the slower route through globMatch, which honours the
// quote.
bool hasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

/// The pattern without its `\` quotes.
std::string unquoted(std::string_view pattern) {
  std::string text;
  text.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A quote is dropped and the character after it taken as it is, so `a\[3\]` gives `a[3]`. A
    // lone `\` at the very end has nothing to quote and is kept.
    if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
    text += pattern[i];
  }
  return text;
}

// Accepts only text that is a number from end to end: `12` gives 12, while `12x`, `-1`, empty text
// and a number too large for size_t all give nullopt.
std::optional<std::size_t> parseIndex(std::string_view text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// The enumerator's value picks the word, so this array must keep the order of Object::Kind.
// handle() writes these words in front of the `@` and parseHandle() compares against them, so they
// are part of the handle format as well as of messages.
const char* kindWord(Object::Kind kind) {
  static const char* kWords[] = {"port", "pin", "cell", "net", "clock", "design"};
  return kWords[static_cast<int>(kind)];
}

// Bit k of the mask stands for the kind with value k, so a mask of binary 101 reads "port or
// cell".
std::string kindsWords(Kinds kinds) {
  std::string words;
  for (int k = 0; k <= static_cast<int>(Object::Kind::Design); ++k) {
    if ((kinds & (1u << k)) == 0) continue;
    if (!words.empty()) words += " or ";
    words += kindWord(static_cast<Object::Kind>(k));
  }
  return words;
}

/// A query's pattern: glob (level by level unless hierarchical) or an
/// anchored regular expression.
class Matcher {
 public:
  Matcher(Session& session, std::string_view pattern, bool regexp, bool nocase, bool hierarchical)
      : session_(session),
        pattern_(pattern),
        regexp_(regexp),
        nocase_(nocase),
        hierarchical_(hierarchical) {
    // A literal pattern lets the match functions look a name up in an index instead of scanning
    // the design. -nocase rules that out because the index compares names exactly, and a regular
    // expression is never taken as literal.
    literal_ = !regexp && !nocase && !hasWildcard(pattern);
    if (literal_) text_ = unquoted(pattern);
    if (regexp) {
      // The group makes the anchors hold for the whole expression: without it `a|b` would become
      // `^a|b$` and accept anything that starts with a or ends with b.
      expression_ = newString("^(?:" + std::string(pattern) + ")$");
      // A new Tcl object starts with no references. This one keeps the expression alive until the
      // destructor releases it.
      Tcl_IncrRefCount(expression_);
    }
  }
  ~Matcher() {
    if (expression_ != nullptr) Tcl_DecrRefCount(expression_);
  }
  // A copy would hold the same Tcl object without a reference of its own, and the two destructors
  // would release it twice.
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  /// The name the pattern stands for when it has no wildcard.
  [[nodiscard]] const std::string* literal() const { return literal_ ? &text_ : nullptr; }
  [[nodiscard]] bool hierarchical() const { return hierarchical_; }

  /// Whether `name` matches; a hierarchical pattern may also match any
  /// tail of it that starts after a `/`.
  [[nodiscard]] bool matches(std::string_view name) const {
    if (matchesWhole(name)) return true;
    if (!hierarchical_) return false;
    // For the name `a/b/c` the tails tried are `b/c` and then `c`, so a hierarchical pattern `c`
    // finds it. The tail always starts at a level boundary, so `c` does not match `a/bc`.
    for (std::size_t slash = name.find('/'); slash != std::string_view::npos;
         slash = name.find('/', slash + 1)) {
      if (matchesWhole(name.substr(slash + 1))) return true;
    }
    return false;
  }

 private:
  [[nodiscard]] bool matchesWhole(std::string_view name) const {
    // text_ already has its quotes removed, so this comparison is exact; globMatch gets the raw
    // pattern and reads the quotes itself.
    if (literal_) return name == text_;
    if (!regexp_) return globMatch(pattern_, name, nocase_, false);
    Tcl_Obj* text = newString(name);
    Tcl_IncrRefCount(text);
    const int flags = nocase_ ? TCL_REG_ADVANCED | TCL_REG_NOCASE : TCL_REG_ADVANCED;
    // Tcl keeps the compiled form inside expression_, so calling this for every name in the design
    // does not compile the expression each time.
    Tcl_RegExp re = Tcl_GetRegExpFromObj(session_.interp, expression_, flags);
    // An expression that does not compile (null) and an error while matching (a negative result)
    // both count as no match.
    const bool matched =
        re != nullptr && Tcl_RegExpExecObj(session_.interp, re, text, 0, 0, 0) == 1;
    Tcl_DecrRefCount(text);
    return matched;
  }

  Session& session_;
  std::string pattern_;
  bool regexp_;
  bool nocase_;
  bool hierarchical_;
  bool literal_ = false;
  std::string text_;
  Tcl_Obj* expression_ = nullptr;
};

/// Where a pin pattern's instance part ends: its last `/` not quoted.
std::size_t lastLevel(std::string_view pattern) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      // Steps over the quoted character, so in `u1\/a/D` the slash at position 3 is passed by and
      // the result is 5. A pattern without a plain `/` gives npos.
      ++i;
    } else if (pattern[i] == '/') {
      found = i;
    }
  }
  return found;
}

// `data[3]` gives `data`, and `mem[1][2]` gives `mem[1]` because only the last bracket is cut. A
// name that starts with its last bracket or does not end in `]` comes back whole; callers compare
// sizes to see whether anything was cut. An empty name returns before back() is reached.
std::string_view busBase(std::string_view name) {
  const std::size_t open = name.rfind('[');
  if (open == std::string_view::npos || open == 0 || name.back() != ']') return name;
  return name.substr(0, open);
}

// Works in two passes: full port names first, and bus bases only when no full name matched. So a
// port called `data` hides the bits of `data[...]` from the pattern `data`.
std::vector<Object> matchPorts(Session& session, const Matcher& matcher) {
  std::vector<Object> found;
  const Design& design = session.design;
  if (const std::string* name = matcher.literal()) {
    if (auto port = session.findPort(*name)) return {{Object::Kind::Port, *port}};
  } else {
    for (std::size_t p = 0; p < design.portCount(); ++p) {
      if (matcher.matches(design.port(p).name)) found.push_back({Object::Kind::Port, p});
    }
    if (!found.empty()) return found;
  }
  // A bus is named by its base: `get_ports data` is every bit of data[...].
  for (std::size_t p = 0; p < design.portCount(); ++p) {
    const std::string_view name = design.port(p).name;
    const std::string_view base = busBase(name);
    // Names without an index were already tried in full by the first pass, so only those from
    // which busBase cut something are tested here. With ports `data[0]` and `data[1]`, the pattern
    // `dat?` fails on the full names but matches both through `data`.
    if (base.size() != name.size() && matcher.matches(base)) {
      found.push_back({Object::Kind::Port, p});
    }
  }
  return found;
}

std::vector<std::size_t> matchInstances(Session& session, const Matcher& matcher) {
  // A plain name needs one index lookup. A hierarchical one must scan even when it is literal,
  // since it may match the tail of several instance names.
  if (const std::string* name = matcher.literal(); name != nullptr && !matcher.hierarchical()) {
    if (auto instance = session.findInstance(*name)) return {*instance};
    return {};
  }
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < session.design.instanceCount(); ++i) {
    if (matcher.matches(session.design.instanceName(i))) found.push_back(i);
  }
  return found;
}

std::vector<Object> matchCells(Session& session, const Matcher& matcher) {
  std::vector<Object> found;
  for (std::size_t i : matchInstances(session, matcher)) found.push_back({Object::Kind::Cell, i});
  return found;
}

// Splits the pattern at its last unquoted `/` and matches the halves separately: `u1/u2/CK` looks
// for instance `u1/u2` and then its pin `CK`. With -regexp the split is the same, and each half is
// anchored on its own.
std::vector<Object> matchPins(Session& session, std::string_view pattern, bool regexp, bool nocase,
                              bool hierarchical) {
  std::vector<Object> found;
  const std::size_t level = lastLevel(pattern);
  if (level == std::string_view::npos) return found;  // the top's own pins are its ports
  Matcher instances(session, pattern.substr(0, level), regexp, nocase, hierarchical);
  // The pin half is never hierarchical; -hierarchical only widens which instances are considered.
  Matcher pins(session, pattern.substr(level + 1), regexp, nocase, false);
  for (std::size_t i : matchInstances(session, instances)) {
    for (std::size_t p = 0; p < session.design.pinCount(i); ++p) {
      // A pin object carries its instance in index and its position within that instance in pin;
      // handle(), valid() and objectName() rely on that pairing.
      if (pins.matches(session.design.pin(i, p).name)) found.push_back({Object::Kind::Pin, i, p});
    }
  }
  return found;
}

std::vector<Object> matchNets(Session& session, const Matcher& matcher) {
  std::vector<Object> found;
  // The same shortcut as for instances: an index lookup for a plain name, a scan of all nets for
  // the rest.
  if (const std::string* name = matcher.literal(); name != nullptr && !matcher.hierarchical()) {
    if (auto net = session.findNet(*name)) found.push_back({Object::Kind::Net, *net});
    return found;
  }
  for (std::size_t n = 0; n < session.design.netCount(); ++n) {
    if (matcher.matches(session.design.netName(n))) found.push_back({Object::Kind::Net, n});
  }
  return found;
}

// Clocks are kept in two places, full records in out.clocks and bare names in generatedClocks, and
// both are searched. A clock object is identified by its name, so its two index fields are just
// zero.
std::vector<Object> matchClocks(Session& session, const Matcher& matcher) {
  std::vector<Object> found;
  for (const Clock& clock : session.out.clocks) {
    if (matcher.matches(clock.name)) found.push_back({Object::Kind::Clock, 0, 0, clock.name});
  }
  for (const std::string& name : session.generatedClocks) {
    if (matcher.matches(name)) found.push_back({Object::Kind::Clock, 0, 0, name});
  }
  return found;
}

const char* directionWord(Direction direction) {
  // Indexed by the value of Direction, so the order must follow that enumeration.
  static const char* kWords[] = {"input", "output", "inout", "internal"};
  return kWords[static_cast<int>(direction)];
}

/// The value of `property` of `object`, or nullopt when it has none.
std::optional<std::string> property(Session& session, const Object& object,
                                    std::string_view property) {
  const Design& design = session.design;
  // The two name properties are answered before the switch, so they exist for every kind of
  // object; objectNames() depends on that when it dereferences the result for "name".
  if (property == "full_name") return session.objectName(object);
  if (property == "name") {
    // Only for a pin does "name" differ from "full_name": it is the pin's own name without the
    // instance in front. For a cell both give the whole instance name.
    if (object.kind == Object::Kind::Pin)
      return std::string(design.pin(object.index, object.pin).name);
    return session.objectName(object);
  }
  switch (object.kind) {
    case Object::Kind::Port:
      if (property == "direction") return directionWord(design.port(object.index).direction);
      break;
    case Object::Kind::Pin: {
      const PinInfo pin = design.pin(object.index, object.pin);
      if (property == "direction") return directionWord(pin.direction);
      if (property == "is_clock") return pin.role == PinRole::Clock ? "1" : "0";
      if (property == "lib_pin_name") return std::string(pin.name);
      break;
    }
    case Object::Kind::Cell:
      if (property == "ref_name" || property == "ref_cell" || property == "lib_cell") {
        return std::string(design.cellName(object.index));
      }
      if (property == "is_sequential" || property == "is_register") {
        return design.registerKind(object.index) != RegisterKind::None ? "1" : "0";
      }
      break;
    case Object::Kind::Clock:
      // A clock that findClock() does not return has no properties beyond its names, and the
      // lookup falls through to nullopt.
      if (const Clock* clock = session.out.findClock(object.name)) {
        if (property == "period") return std::to_string(clock->period);
        if (property == "is_virtual") return clock->isVirtual() ? "1" : "0";
        if (property == "is_propagated") return clock->propagated ? "1" : "0";
      }
      break;
    case Object::Kind::Net:
    case Object::Kind::Design:
      break;
  }
  return std::nullopt;
}

// Anything but exactly `1` or `true` counts as false, including other spellings and empty text.
bool truthy(std::string_view text) {
  return text == "1" || text == "true";
}

/// One `property op value` of a -filter expression.
struct FilterTerm {
  std::string property;
  std::string op;
  std::string value;
};

/// -filter: terms `property == value`, `!=`, `=~` (glob) and `!~`, joined
/// by && and ||, && binding tighter. False (result set) on a malformed one.
bool parseFilter(Session& session, std::string_view command, std::string_view text,
                 std::vector<std::vector<FilterTerm>>& alternatives) {
  // The outer list holds the alternatives joined by ||, each inner list the terms joined by &&: `a
  // == 1 && b == 2 || c == 3` gives {a, b} and {c}. It starts with one empty alternative so that
  // the first term has a place to go.
  alternatives.assign(1, {});
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  // Reads one word from the shared position i, which both helpers advance. Quoted text ends at the
  // next `"` or at the end of the filter.
  auto word = [&] {
    skipBlanks();
    std::string w;
    if (i < text.size() && text[i] == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) w += text[i];
      if (i < text.size()) ++i;
      return w;
    }
    // A bare word also ends at an operator or a join, so `direction==in&&is_clock==1` needs no
    // blanks. A value containing `=`, `!`, `&&` or `||` must therefore be quoted.
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
           text.substr(i, 2) != "&&" && text.substr(i, 2) != "||" &&
           std::string_view("=!").find(text[i]) == std::string_view::npos) {
      w += text[i++];
    }
    return w;
  };
  for (;;) {
    FilterTerm term;
    term.property = word();
    skipBlanks();
    // When the text is used up, i equals its size; substr then gives an empty string instead of
    // throwing, and the check below reports the missing operator. A filter ending in && gets here
    // with an empty property and fails the same way.
    term.op = std::string(text.substr(i, 2));
    if (term.property.empty() ||
        (term.op != "==" && term.op != "!=" && term.op != "=~" && term.op != "!~")) {
      (void)session.fail(command,
                         "-filter '" + std::string(text) +
                             "' is not PROPERTY == VALUE (or !=, =~, !~) joined by && and ||");
      return false;
    }
    i += 2;
    term.value = word();
    // property() answers flags with "1" or "0", so the wanted value is brought to the same form:
    // `is_clock == true` compares against "1".
    if (term.property == "is_clock" || term.property.rfind("is_", 0) == 0) {
      term.value = truthy(term.value) ? "1" : "0";
    }
    alternatives.back().push_back(std::move(term));
    skipBlanks();
    if (i >= text.size()) return true;
    const std::string_view join = text.substr(i, 2);
    if (join == "||") {
      // Only || opens a new alternative. After && the next term simply joins the current one,
      // which is what makes && bind tighter.
      alternatives.emplace_back();
    } else if (join != "&&") {
      (void)session.fail(command, "-filter '" + std::string(text) + "' has '" +
                                      std::string(text.substr(i)) + "' where && or || belongs");
      return false;
    }
    i += 2;
  }
}

// The property value comes first and the user's word second; the short forms `in` and `out` are
// accepted only on the user's side.
bool directionsEqual(std::string_view value, std::string_view wanted) {
  if (value == wanted) return true;
  return (value == "input" && wanted == "in") || (value == "output" && wanted == "out");
}

/// Keeps the objects the filter accepts; false (result set) on a property
/// an object does not have.
bool applyFilter(Session& session, std::string_view command, Tcl_Obj* filter,
                 std::vector<Object>& objects) {
  // An object is kept if all terms of at least one alternative hold. Both loops stop as soon as
  // the answer is known, so a later term is not evaluated, nor its property looked up, once the
  // result is settled.
  std::vector<std::vector<FilterTerm>> alternatives;
  if (!parseFilter(session, command, Tcl_GetString(filter), alternatives)) return false;
  std::vector<Object> kept;
  for (Object& object : objects) {
    bool accepted = false;
    for (const std::vector<FilterTerm>& terms : alternatives) {
      bool all = true;
      for (const FilterTerm& term : terms) {
        const std::optional<std::string> value = property(session, object, term.property);
        // A missing property ends the whole command rather than dropping the object. By then
        // earlier objects may have been moved into kept, so after a false return the caller must
        // not use objects.
        if (!value) {
          (void)session.fail(command, std::string("-filter: a ") + kindWord(object.kind) +
                                          " has no property '" + term.property + "'");
          return false;
        }
        bool holds = false;
        if (term.op == "==" || term.op == "!=") {
          holds = term.property == "direction" ? directionsEqual(*value, term.value)
                                               : *value == term.value;
        } else {
          // Here `*` may cross a `/`, unlike in a query's pattern: `full_name =~ top*` accepts
          // `top/u1/u2`.
          holds = globMatch(term.value, *value, false, true);
        }
        // `!=` and `!~` are evaluated as their positive forms above and turned round here.
        if (term.op[0] == '!') holds = !holds;
        if (!holds) {
          all = false;
          break;
        }
      }
      if (all) {
        accepted = true;
        break;
      }
    }
    if (accepted) kept.push_back(std::move(object));
  }
  // The list is replaced only after every object has been judged; accepted objects keep their
  // order.
  objects = std::move(kept);
  return true;
}

/// The patterns of a query's positional words, each a list of patterns.
std::vector<std::string> patterns(const Arguments& arguments) {
  std::vector<std::string> out;
  for (Tcl_Obj* word : arguments.positional) {
    int count = 0;
    Tcl_Obj** items = nullptr;
    // The null interpreter keeps Tcl from recording an error. A word that is no well-formed list
    // is used whole as one pattern; otherwise each element is one, so `{a b} c` gives a, b and c.
    if (Tcl_ListObjGetElements(nullptr, word, &count, &items) != TCL_OK) {
      out.emplace_back(Tcl_GetString(word));
      continue;
    }
    for (int i = 0; i < count; ++i) out.emplace_back(Tcl_GetString(items[i]));
  }
  return out;
}

void dropDuplicates(std::vector<Object>& objects) {
  std::vector<Object> kept;
  std::unordered_map<std::string, bool> taken;
  for (Object& object : objects) {
    // The handle is unique to an object within a design and so serves as the key. It is built
    // before the object is moved, and the first occurrence wins, which keeps the order of the
    // patterns.
    if (taken.emplace(handle(object), true).second) kept.push_back(std::move(object));
  }
  objects = std::move(kept);
}

// The values index kWhat in getObjects(), so a new query must be added at the same place in both.
enum class Query : std::uint8_t { Ports, Pins, Cells, Nets, Clocks };

/// get_ports, get_pins, get_cells, get_nets and get_clocks: one shape.
int getObjects(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[],
               Query query) {
  Arguments arguments;
  // Ports and clocks have no levels to descend, so the two options about levels are refused for
  // them below.
  const bool levels = query == Query::Pins || query == Query::Cells || query == Query::Nets;
  // The array behind this list lives as long as the variable itself because it is initialised
  // directly from the braces.
  std::initializer_list<OptionSpec> common = {
      {"-quiet"},        {"-regexp"}, {"-nocase"}, {"-filter", true}, {"-of_objects", true},
      {"-hierarchical"}, {"-leaf"}};
  if (!session.parse(command, objc, objv, common, arguments)) return TCL_ERROR;
  const bool hierarchical = arguments.has("-hierarchical");
  if (!levels && (hierarchical || arguments.has("-leaf"))) {
    return session.fail(command, hierarchical ? "-hierarchical belongs to cells, pins and nets"
                                              : "-leaf belongs to pins");
  }
  const bool regexp = arguments.has("-regexp");
  const bool nocase = arguments.has("-nocase");
  const bool quiet = arguments.has("-quiet");
  std::vector<Object> found;
  if (Tcl_Obj* of = arguments.value("-of_objects")) {
    if (!arguments.positional.empty()) {
      return session.fail(command, "takes patterns or -of_objects, not both");
    }
    // objects() warns about and drops whatever lies outside this mask. Some kinds are let through
    // although they cannot be answered, so that the loop below can give them the more precise
    // warning about connectivity.
    const Kinds from = query == Query::Pins    ? kCellKind | kNetKind
                       : query == Query::Cells ? kPinKind | kNetKind
                                               : kNetKind | kPinKind | kCellKind | kPortKind;
    for (const Object& object : session.objects(command, of, from)) {
      if (query == Query::Pins && object.kind == Object::Kind::Cell) {
        for (std::size_t p = 0; p < session.design.pinCount(object.index); ++p) {
          found.push_back({Object::Kind::Pin, object.index, p});
        }
      } else if (query == Query::Cells && object.kind == Object::Kind::Pin) {
        // The index of a pin object is its instance, so its cell is found without a search.
        found.push_back({Object::Kind::Cell, object.index});
      } else {
        session.warn(command, std::string(command) + " -of_objects " + kindWord(object.kind) +
                                  " '" + session.objectName(object) +
                                  "' is not supported: the design has no connectivity here");
      }
    }
  } else {
    std::vector<std::string> wanted = patterns(arguments);
    if (wanted.empty()) wanted.emplace_back(query == Query::Pins ? "*/*" : "*");
    for (const std::string& pattern : wanted) {
      std::vector<Object> matched;
      Matcher matcher(session, pattern, regexp, nocase, hierarchical);
      switch (query) {
        case Query::Ports:
          matched = matchPorts(session, matcher);
          break;
        case Query::Pins:
          // Takes the raw pattern rather than matcher, because the pattern has to be split before
          // it can be matched.
          matched = matchPins(session, pattern, regexp, nocase, hierarchical);
          break;
        case Query::Cells:
          matched = matchCells(session, matcher);
          break;
        case Query::Nets:
          matched = matchNets(session, matcher);
          break;
        case Query::Clocks:
          matched = matchClocks(session, matcher);
          break;
      }
      // -quiet silences just this warning. It is judged per pattern and before -filter, so a
      // filter that rejects everything leaves an empty result without a warning.
      if (matched.empty() && !quiet) {
        static const char* kWhat[] = {"port", "pin", "cell", "net", "clock"};
        session.warn(command, std::string(command) + ": no " + kWhat[static_cast<int>(query)] +
                                  " matches '" + pattern + "'");
      }
      found.insert(found.end(), matched.begin(), matched.end());
    }
    // Different patterns may find the same object, as `u1` and `u*` do. A single pattern skips the
    // work of building a handle for every object.
    if (wanted.size() > 1) dropDuplicates(found);
  }
  if (Tcl_Obj* filter = arguments.value("-filter")) {
    if (!applyFilter(session, command, filter, found)) return TCL_ERROR;
  }
  setResult(session.interp, found);
  return TCL_OK;
}

// These wrappers fix the Query value so that each command has the common signature that the table
// in queryCommands() holds.
int getPorts(Session& s, std::string_view c, int n, Tcl_Obj* const v[]) {
  return getObjects(s, c, n, v, Query::Ports);
}
int getPins(Session& s, std::string_view c, int n, Tcl_Obj* const v[]) {
  return getObjects(s, c, n, v, Query::Pins);
}
int getCells(Session& s, std::string_view c, int n, Tcl_Obj* const v[]) {
  return getObjects(s, c, n, v, Query::Cells);
}
int getNets(Session& s, std::string_view c, int n, Tcl_Obj* const v[]) {
  return getObjects(s, c, n, v, Query::Nets);
}
int getClocks(Session& s, std::string_view c, int n, Tcl_Obj* const v[]) {
  return getObjects(s, c, n, v, Query::Clocks);
}

// Looks only at sources that are ports; a clock whose source is a pin excludes nothing.
bool isClockSource(const Session& session, std::size_t port) {
  for (const Clock& clock : session.out.clocks) {
    for (const Terminal& source : clock.sources) {
      if (source.isPort() && source.index == port) return true;
    }
  }
  return false;
}

/// all_inputs and all_outputs; an inout port is both.
int allPorts(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[],
             bool inputs) {
  Arguments arguments;
  // -no_clocks is offered to all_inputs alone. all_outputs fails to declare it, so has() below
  // finds it unset there.
  if (inputs) {
    if (!session.parse(command, objc, objv, {{"-no_clocks"}}, arguments)) return TCL_ERROR;
  } else if (!session.parse(command, objc, objv, {}, arguments)) {
    return TCL_ERROR;
  }
  if (!arguments.positional.empty()) return session.fail(command, "takes no patterns");
  const bool noClocks = arguments.has("-no_clocks");
  std::vector<Object> found;
  for (std::size_t p = 0; p < session.design.portCount(); ++p) {
    const Direction direction = session.design.port(p).direction;
    // A port whose direction is neither the wanted one nor inout is in neither list.
    const bool wanted = direction == Direction::Inout ||
                        direction == (inputs ? Direction::Input : Direction::Output);
    if (!wanted || (noClocks && isClockSource(session, p))) continue;
    found.push_back({Object::Kind::Port, p});
  }
  setResult(session.interp, found);
  return TCL_OK;
}

int allInputs(Session& s, std::string_view c, int n, Tcl_Obj* const v[]) {
  return allPorts(s, c, n, v, true);
}
int allOutputs(Session& s, std::string_view c, int n, Tcl_Obj* const v[]) {
  return allPorts(s, c, n, v, false);
}

int allClocks(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv, {}, arguments)) return TCL_ERROR;
  if (!arguments.positional.empty()) return session.fail(command, "takes no patterns");
  std::vector<Object> found;
  for (const Clock& clock : session.out.clocks) {
    found.push_back({Object::Kind::Clock, 0, 0, clock.name});
  }
  setResult(session.interp, found);
  return TCL_OK;
}

int allRegisters(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv,
                     {{"-clock", true},
                      {"-rise_clock", true},
                      {"-fall_clock", true},
                      {"-cells"},
                      {"-data_pins"},
                      {"-clock_pins"},
                      {"-async_pins"},
                      {"-output_pins"},
                      {"-level_sensitive"},
                      {"-edge_triggered"}},
                     arguments)) {
    return TCL_ERROR;
  }
  if (!arguments.positional.empty()) return session.fail(command, "takes no patterns");
  // The clock options are accepted with a warning instead of an error, so the script goes on with
  // a result that may be larger than it asked for.
  for (const char* option : {"-clock", "-rise_clock", "-fall_clock"}) {
    if (arguments.has(option)) {
      session.warn(command, std::string(command) + " " + option +
                                " is not supported: every register is taken, whatever clocks it");
    }
  }
  // With neither option, or with both, latches and flip-flops are both taken; one alone restricts
  // the result to its kind.
  const bool latches = arguments.has("-level_sensitive");
  const bool flops = arguments.has("-edge_triggered");
  std::vector<PinRole> roles;
  if (arguments.has("-data_pins")) roles.push_back(PinRole::Data);
  if (arguments.has("-clock_pins")) roles.push_back(PinRole::Clock);
  if (arguments.has("-async_pins")) roles.push_back(PinRole::Async);
  if (arguments.has("-output_pins")) roles.push_back(PinRole::Output);
  const Design& design = session.design;
  std::vector<Object> found;
  for (std::size_t i = 0; i < design.instanceCount(); ++i) {
    const RegisterKind kind = design.registerKind(i);
    if (kind == RegisterKind::None) continue;
    if ((latches || flops) &&
        !((latches && kind == RegisterKind::Latch) || (flops && kind == RegisterKind::FlipFlop))) {
      continue;
    }
    // Without a pin option the result is cells. With one it is pins only, unless -cells is given
    // too: `-cells -clock_pins` lists each register followed by its clock pins.
    if (roles.empty() || arguments.has("-cells")) found.push_back({Object::Kind::Cell, i});
    for (std::size_t p = 0; p < design.pinCount(i) && !roles.empty(); ++p) {
      if (std::find(roles.begin(), roles.end(), design.pin(i, p).role) != roles.end()) {
        found.push_back({Object::Kind::Pin, i, p});
      }
    }
  }
  setResult(session.interp, found);
  return TCL_OK;
}

/// get_lib_cells and get_libs: the reader knows no libraries, so the
/// patterns come back as they are, for set_driving_cell and its kind.
int libraryNames(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  // The options are parsed so that their values are not mistaken for patterns; only the positional
  // words reach the result.
  Arguments arguments;
  if (!session.parse(
          command, objc, objv,
          {{"-quiet"}, {"-regexp"}, {"-nocase"}, {"-filter", true}, {"-of_objects", true}},
          arguments)) {
    return TCL_ERROR;
  }
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  for (const std::string& pattern : patterns(arguments)) {
    Tcl_ListObjAppendElement(nullptr, list, newString(pattern));
  }
  Tcl_SetObjResult(session.interp, list);
  return TCL_OK;
}

/// get_name, get_full_name and get_object_name: names of objects, a list
/// for a list.
int objectNames(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  // There is no option parsing here: objc counts the command word itself, so 2 means exactly one
  // argument.
  if (objc != 2) return session.fail(command, "takes one object list");
  const std::vector<Object> objects =
      session.objects(command, objv[1], kPortKind | kPinKind | kCellKind | kNetKind | kClockKind);
  // Three commands share this function and are told apart by the command string, so renaming
  // get_name in the table would change its result to full names.
  const bool full = command != "get_name";
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  for (const Object& object : objects) {
    const std::string name = full ? session.objectName(object) : *property(session, object, "name");
    Tcl_ListObjAppendElement(nullptr, list, newString(name));
  }
  // A single name is returned as plain text. As a one-element list, `data[3]` would come back with
  // list quoting around it. No objects at all give an empty list.
  if (objects.size() == 1) {
    Tcl_Obj* only = nullptr;
    Tcl_ListObjIndex(nullptr, list, 0, &only);
    // The result must take its reference before the list is released, because until then the list
    // alone keeps the name alive.
    Tcl_SetObjResult(session.interp, only);
    Tcl_DecrRefCount(list);
  } else {
    Tcl_SetObjResult(session.interp, list);
  }
  return TCL_OK;
}

int getProperty(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv, {{"-object_type", true}}, arguments)) return TCL_ERROR;
  if (arguments.positional.size() != 2)
    return session.fail(command, "takes an object and a property");
  const std::vector<Object> objects = session.objects(
      command, arguments.positional[0], kPortKind | kPinKind | kCellKind | kNetKind | kClockKind);
  // An empty match fails here as well as several objects, after any warning that objects() gave.
  if (objects.size() != 1) return session.fail(command, "takes one object");
  const std::string name = Tcl_GetString(arguments.positional[1]);
  const std::optional<std::string> value = property(session, objects[0], name);
  if (!value) {
    return session.fail(
        command, std::string("a ") + kindWord(objects[0].kind) + " has no property '" + name + "'");
  }
  Tcl_SetObjResult(session.interp, newString(*value));
  return TCL_OK;
}

}  // namespace

bool globMatch(std::string_view pattern, std::string_view text, bool nocase, bool crossLevels) {
  // Iterative, backing up only to the last `*`: no recursion on long names.
  // Since no `*` crosses a `/` (unless crossLevels), an earlier one could
  // not take what the last one cannot.
  std::size_t p = 0;
  std::size_t t = 0;
  // starP is the pattern position just after the last `*`, and starT the first character of text
  // that this `*` has not taken yet. Backing up means letting it take one more.
  std::size_t starP = std::string_view::npos;
  std::size_t starT = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        // The star first takes nothing. With `*b` on `aab` it is made to take one `a`, then
        // another, and then `b` matches at the end.
        starP = ++p;
        starT = t;
        continue;
      }
      if (c == '?') {
        if (crossLevels || text[t] != '/') {
          ++p;
          ++t;
          continue;
        }
      } else {
        // A quoted character must match itself, so `\*` stands for a real star. A `\` at the very
        // end of the pattern stands for itself.
        const bool quoted = c == '\\' && p + 1 < pattern.size();
        if (sameChar(quoted ? pattern[p + 1] : c, text[t], nocase)) {
          p += quoted ? 2 : 1;
          ++t;
          continue;
        }
      }
    }
    // Reached on a mismatch or when the pattern is used up before the text. If the character the
    // star would have to take is a `/`, the match fails: `u*` takes the `1` of `u1/a` and then
    // stops.
    if (starP != std::string_view::npos && (crossLevels || text[starT] != '/')) {
      p = starP;
      t = ++starT;
      continue;
    }
    return false;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up here. Stars left over in the pattern match nothing and were skipped;
  // anything else left means the text was too short.
  return p == pattern.size();
}

// The text form in which objects travel through Tcl scripts: `port@3`, `pin@12/0` for pin 0 of
// instance 12, `clock@clk`. The indexes are positions in the design, so a handle means something
// only for the design it came from. parseHandle() is the inverse and must change with it.
std::string handle(const Object& object) {
  std::string text = kindWord(object.kind);
  text += '@';
  switch (object.kind) {
    case Object::Kind::Pin:
      text += std::to_string(object.index) + "/" + std::to_string(object.pin);
      break;
    case Object::Kind::Clock:
    case Object::Kind::Design:
      text += object.name;
      break;
    default:
      text += std::to_string(object.index);
  }
  return text;
}

// Checks the form only; whether the index exists is for valid() to say. Text that does not parse
// gives nullopt, which objects() takes as a bare name.
std::optional<Object> parseHandle(std::string_view text) {
  // Splits at the first `@`, so a clock name may contain one itself: `clock@clk@2` gives the clock
  // `clk@2`.
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view kind = text.substr(0, at);
  const std::string_view rest = text.substr(at + 1);
  for (int k = 0; k <= static_cast<int>(Object::Kind::Design); ++k) {
    if (kind != kindWord(static_cast<Object::Kind>(k))) continue;
    Object object;
    object.kind = static_cast<Object::Kind>(k);
    if (object.kind == Object::Kind::Clock || object.kind == Object::Kind::Design) {
      object.name = std::string(rest);
      return object;
    }
    if (object.kind == Object::Kind::Pin) {
      const std::size_t slash = rest.find('/');
      if (slash == std::string_view::npos) return std::nullopt;
      auto instance = parseIndex(rest.substr(0, slash));
      auto pin = parseIndex(rest.substr(slash + 1));
      if (!instance || !pin) return std::nullopt;
      object.index = *instance;
      object.pin = *pin;
      return object;
    }
    auto index = parseIndex(rest);
    if (!index) return std::nullopt;
    object.index = *index;
    return object;
  }
  return std::nullopt;
}

// An empty vector sets an empty list, which objects() later reads as no objects.
void setResult(Tcl_Interp* interp, const std::vector<Object>& objects) {
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  for (const Object& object : objects)
    Tcl_ListObjAppendElement(nullptr, list, newString(handle(object)));
  Tcl_SetObjResult(interp, list);
}

// Uses the indexes without checking them, so an object read from a handle must pass valid() first,
// as it does in Session::objects().
std::string Session::objectName(const Object& object) const {
  switch (object.kind) {
    case Object::Kind::Port:
      return std::string(design.port(object.index).name);
    case Object::Kind::Pin:
      return terminalName(design, {object.index, object.pin});
    case Object::Kind::Cell:
      return std::string(design.instanceName(object.index));
    case Object::Kind::Net:
      return std::string(design.netName(object.index));
    case Object::Kind::Clock:
    case Object::Kind::Design:
      return object.name;
  }
  return {};
}

bool Session::isGenerated(std::string_view clock) const {
  return std::find(generatedClocks.begin(), generatedClocks.end(), clock) != generatedClocks.end();
}

// Meant for ports and pins. A port is marked by kPort in the first field with its index in the
// second; a pin puts its instance first and its pin number second.
Terminal Session::terminal(const Object& object) const {
  if (object.kind == Object::Kind::Port) return {Terminal::kPort, object.index};
  return {object.index, object.pin};
}

namespace {

// Finds a name through an index that is filled on first use, so a run that looks nothing up never
// pays for it. The keys are views: the design's names must stay in place, and names added after
// the index is filled are not found. If two entries share a name, emplace keeps the first.
template <typename Name>
std::optional<std::size_t> lookUp(std::unordered_map<std::string_view, std::size_t>& index,
                                  std::size_t count, Name name, std::string_view wanted) {
  if (index.empty() && count != 0) {
    index.reserve(count);
    for (std::size_t i = 0; i < count; ++i) index.emplace(name(i), i);
  }
  auto it = index.find(wanted);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

// Guards against text that looks like a handle but points outside the design: with four ports,
// `port@9` is refused and objects() then tries it as a name. Clocks and designs carry a name and
// no index, so nothing can be checked here.
bool valid(const Design& design, const Object& object) {
  switch (object.kind) {
    case Object::Kind::Port:
      return object.index < design.portCount();
    case Object::Kind::Pin:
      // The instance must be checked first, since pinCount() is asked about that very index.
      return object.index < design.instanceCount() && object.pin < design.pinCount(object.index);
    case Object::Kind::Cell:
      return object.index < design.instanceCount();
    case Object::Kind::Net:
      return object.index < design.netCount();
    default:
      return true;
  }
}

// Collects the plain words of a list nested to any shape, so that results of several queries can
// be passed together. The leaves are borrowed pointers without references of their own and live
// only as long as word does.
void flatten(Tcl_Obj* word, std::vector<Tcl_Obj*>& leaves, int depth) {
  int count = 0;
  Tcl_Obj** items = nullptr;
  if (depth > 64 || Tcl_ListObjGetElements(nullptr, word, &count, &items) != TCL_OK) {
    leaves.push_back(word);
    return;
  }
  // Every plain word is also a list of one element, itself: `clk` would otherwise be split into
  // `clk` again until the depth limit. For `{a b}` inside braces the element differs from the
  // word, and the walk goes on.
  if (count == 1 && std::string_view(Tcl_GetString(items[0])) == Tcl_GetString(word)) {
    leaves.push_back(items[0]);
    return;
  }
  for (int i = 0; i < count; ++i) flatten(items[i], leaves, depth + 1);
}

}  // namespace

// The three finders differ only in the index and the names they use. Each matches a full name
// exactly, without wildcards or quotes.
std::optional<std::size_t> Session::findPort(std::string_view name) {
  return lookUp(
      portByName, design.portCount(), [&](std::size_t i) { return design.port(i).name; }, name);
}

std::optional<std::size_t> Session::findInstance(std::string_view name) {
  return lookUp(
      instanceByName, design.instanceCount(), [&](std::size_t i) { return design.instanceName(i); },
      name);
}

std::optional<std::size_t> Session::findNet(std::string_view name) {
  return lookUp(
      netByName, design.netCount(), [&](std::size_t i) { return design.netName(i); }, name);
}

// Turns a command's argument into objects. Each leaf is tried as a handle first and as a name
// second; a leaf that yields nothing causes a warning and is left out, so the caller may get fewer
// objects than were named, or none.
std::vector<Object> Session::objects(std::string_view command, Tcl_Obj* word, Kinds kinds) {
  std::vector<Tcl_Obj*> leaves;
  flatten(word, leaves, 0);
  std::vector<Object> found;
  for (Tcl_Obj* leaf : leaves) {
    const std::string_view text = Tcl_GetString(leaf);
    if (text.empty()) continue;
    if (std::optional<Object> object = parseHandle(text); object && valid(design, *object)) {
      if ((kinds & kindBit(object->kind)) == 0) {
        warn(command, std::string(command) + ": " + kindWord(object->kind) + " '" +
                          objectName(*object) + "' is not a " + kindsWords(kinds) + "; ignored");
      } else if (object->kind == Object::Kind::Clock && out.findClock(object->name) == nullptr &&
                 !isGenerated(object->name)) {
        // A clock handle holds only a name, so it can outlive its clock; that is why it is checked
        // against both clock lists here.
        warn(command,
             std::string(command) + ": clock '" + object->name + "' no longer exists; ignored");
      } else {
        found.push_back(std::move(*object));
      }
      // A valid handle is settled at this point even if it was ignored, and is not tried as a
      // pattern.
      continue;
    }
    // A bare name: the first kind that has it, as a pattern; clocks first,
    // since a clock is often named after its port.
    std::vector<Object> matched;
    for (Object::Kind kind : {Object::Kind::Clock, Object::Kind::Port, Object::Kind::Pin,
                              Object::Kind::Cell, Object::Kind::Net, Object::Kind::Design}) {
      // The first kind with a match wins. If both a clock and a port are allowed and both are
      // called `clk`, the clock is taken and the port is not looked at.
      if (!matched.empty()) break;
      if ((kinds & kindBit(kind)) == 0) continue;
      // Bare names are matched case-sensitively and level by level, with `*` and `?` still
      // working, just as in a query without options.
      Matcher matcher(*this, text, false, false, false);
      switch (kind) {
        case Object::Kind::Port:
          matched = matchPorts(*this, matcher);
          break;
        case Object::Kind::Pin:
          matched = matchPins(*this, text, false, false, false);
          break;
        case Object::Kind::Cell:
          matched = matchCells(*this, matcher);
          break;
        case Object::Kind::Net:
          matched = matchNets(*this, matcher);
          break;
        case Object::Kind::Clock:
          matched = matchClocks(*this, matcher);
          break;
        case Object::Kind::Design:
          // A design is compared as plain text, so wildcards do not apply to it.
          if (text == design.name()) matched.push_back({kind, 0, 0, std::string(text)});
          break;
      }
    }
    if (matched.empty()) {
      warn(command, std::string(command) + ": no " + kindsWords(kinds) + " matches '" +
                        std::string(text) + "'");
    }
    found.insert(found.end(), matched.begin(), matched.end());
  }
  return found;
}

// Connects each command name to its function. Several names may share one function, which can then
// tell them apart only by the command string it is passed.
std::vector<CommandTable> queryCommands() {
  return {{"get_ports", getPorts},          {"get_pins", getPins},
          {"get_cells", getCells},          {"get_nets", getNets},
          {"get_clocks", getClocks},        {"all_inputs", allInputs},
          {"all_outputs", allOutputs},      {"all_clocks", allClocks},
          {"all_registers", allRegisters},  {"get_lib_cells", libraryNames},
          {"get_libs", libraryNames},       {"get_lib_pins", libraryNames},
          {"get_name", objectNames},        {"get_full_name", objectNames},
          {"get_object_name", objectNames}, {"get_property", getProperty}};
}

}  // namespace sdc::detail
