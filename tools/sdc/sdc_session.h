// Inside the SDC reader: the state one file's run shares between its
// commands, the objects its queries hand to Tcl as handles, and the parsing
// of a command's options. Not part of the library's interface.
#pragma once

#include <tcl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/sdc/constraints.h"
#include "tools/sdc/design.h"

namespace sdc::detail {

/// A design object as a query returns it. In Tcl it is a handle such as
/// `port@3`, `pin@12/1`, `cell@12`, `net@5` or `clock@NAME`, so that lists
/// of them compare and search as strings while each still says what it is.
struct Object {
  enum class Kind : std::uint8_t { Port, Pin, Cell, Net, Clock, Design };
  Object() = default;
  Object(Kind k, std::size_t i, std::size_t p = 0, std::string n = {})
      : kind(k), index(i), pin(p), name(std::move(n)) {}

  Kind kind = Kind::Port;
  std::size_t index = 0;  ///< port, instance or net
  std::size_t pin = 0;    ///< the pin within the instance
  std::string name;       ///< a clock's or the design's name
};

/// Kinds a command accepts, as bits of 1 << Kind.
using Kinds = unsigned;
[[nodiscard]] constexpr Kinds kindBit(Object::Kind kind) {
  return 1u << static_cast<unsigned>(kind);
}
constexpr Kinds kPortKind = kindBit(Object::Kind::Port);
constexpr Kinds kPinKind = kindBit(Object::Kind::Pin);
constexpr Kinds kCellKind = kindBit(Object::Kind::Cell);
constexpr Kinds kNetKind = kindBit(Object::Kind::Net);
constexpr Kinds kClockKind = kindBit(Object::Kind::Clock);
constexpr Kinds kDesignKind = kindBit(Object::Kind::Design);

/// A command's words after its name: options with their values, and the
/// other words in order.
struct Arguments {
  std::unordered_map<std::string, Tcl_Obj*> options;  ///< "-name" → value (nullptr for a flag)
  std::vector<Tcl_Obj*> positional;

  [[nodiscard]] bool has(std::string_view option) const {
    return options.count(std::string(option)) != 0;
  }
  [[nodiscard]] Tcl_Obj* value(std::string_view option) const {
    auto it = options.find(std::string(option));
    return it == options.end() ? nullptr : it->second;
  }
};

/// An option a command takes: `-name` alone, or followed by a value.
struct OptionSpec {
  const char* name;
  bool takesValue = false;
};

struct Session {
  Session(const Design& d, Constraints& c, Tcl_Interp* i) : design(d), out(c), interp(i) {}

  const Design& design;
  Constraints& out;
  Tcl_Interp* interp = nullptr;
  /// The line of a failing command, so that its message carries that
  /// rather than the line of the outermost command around it.
  int errorLine = 0;

  /// Entries kept per port while the file runs, so that a command on one
  /// port costs no walk over every other; finish() lays them out in
  /// `out`, ports in the order first set.
  template <typename Entry>
  struct PerPort {
    std::vector<std::vector<Entry>> byPort;
    std::vector<std::size_t> order;

    std::vector<Entry>& at(std::size_t port) {
      if (byPort.size() <= port) byPort.resize(std::max(port + 1, byPort.size() * 2));
      if (byPort[port].empty()) order.push_back(port);
      return byPort[port];
    }
    void moveTo(std::vector<Entry>& out) {
      for (std::size_t port : order) {
        for (Entry& entry : byPort[port]) out.push_back(std::move(entry));
      }
    }
  };
  PerPort<PortDelay> inputDelays;
  PerPort<PortDelay> outputDelays;
  PerPort<PortTransition> inputTransitions;
  PerPort<PortLoad> loads;
  PerPort<DrivingCell> drivingCells;
  /// Moves what the file set per port into `out`.
  void finish();

  /// Clocks create_generated_clock named: found by queries, applied nowhere.
  std::vector<std::string> generatedClocks;

  std::unordered_map<std::string_view, std::size_t> portByName;
  std::unordered_map<std::string_view, std::size_t> instanceByName;
  std::unordered_map<std::string_view, std::size_t> netByName;

  /// The line in the file of the command running now.
  int currentLine();
  void warn(std::string_view command, std::string message);
  /// Sets `message` as the result and returns TCL_ERROR.
  int fail(std::string_view command, std::string_view message);

  [[nodiscard]] std::optional<std::size_t> findPort(std::string_view name);
  [[nodiscard]] std::optional<std::size_t> findInstance(std::string_view name);
  [[nodiscard]] std::optional<std::size_t> findNet(std::string_view name);

  /// Splits the words; an unknown option is an error (false, result set).
  /// A word such as -0.5 is a number, not an option.
  [[nodiscard]] bool parse(std::string_view command, int objc, Tcl_Obj* const objv[],
                           std::initializer_list<OptionSpec> specs, Arguments& arguments);
  /// The number `word` holds; an error naming `what` when it holds none.
  [[nodiscard]] bool number(std::string_view command, std::string_view what, Tcl_Obj* word,
                            double& value);
  /// The objects of `word`: a list of handles and names, nested lists
  /// flattened. A name is looked up as a pattern among the `kinds` in
  /// turn (ports before pins); a handle or name of another kind, or a name
  /// that finds nothing, is a warning.
  [[nodiscard]] std::vector<Object> objects(std::string_view command, Tcl_Obj* word, Kinds kinds);

  /// What the object is called in messages and in get_name.
  [[nodiscard]] std::string objectName(const Object& object) const;
  [[nodiscard]] Terminal terminal(const Object& object) const;
  [[nodiscard]] bool isGenerated(std::string_view clock) const;
};

[[nodiscard]] std::string handle(const Object& object);
[[nodiscard]] std::optional<Object> parseHandle(std::string_view text);
/// Sets the interpreter's result to the handles of `objects`.
void setResult(Tcl_Interp* interp, const std::vector<Object>& objects);

/// A glob pattern's match as SDC queries make it: `*` and `?` (which do not
/// cross a `/` unless `crossLevels`), `\` quoting the next character.
[[nodiscard]] bool globMatch(std::string_view pattern, std::string_view text, bool nocase,
                             bool crossLevels);

/// Adds the query commands (get_ports, all_inputs, ...) to the session.
struct CommandTable {
  const char* name;
  int (*handler)(Session&, std::string_view, int, Tcl_Obj* const[]);
};
[[nodiscard]] std::vector<CommandTable> queryCommands();
[[nodiscard]] std::vector<CommandTable> constraintCommands();

/// A Tcl string object of `text`.
[[nodiscard]] inline Tcl_Obj* newString(std::string_view text) {
  return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}

}  // namespace sdc::detail
