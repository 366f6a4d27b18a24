// The Liberty reader: a small parser of Liberty's groups and attributes that
// keeps what a netlist of cells needs — each cell's pins with their
// direction, function and clock flag, its power pins, and its `ff`, `latch`
// and `statetable` groups — and skips every other group (timing, power,
// templates, operating conditions). Faults are LINE: message through the
// diagnostics sink, whose file names the library.
//
// Interface: readLiberty(text, library, diagnostics), readLibertyFile(path,
// library, diagnostics); CellLibrary::find().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/netlist/diagnostics.h"

namespace netlist {

struct LibertyPin {
  enum class Direction : std::uint8_t { Unknown, Input, Output, Inout, Internal };
  std::string name;
  Direction direction = Direction::Unknown;
  bool clock = false;
  std::string function;         ///< `function`, or else `state_function`; "" when none
  std::int64_t functionOn = 0;  ///< its line
};

/// An `ff`, `latch` or `statetable` group.
struct LibertyState {
  enum class Kind : std::uint8_t { FlipFlop, Latch, Statetable };
  Kind kind = Kind::FlipFlop;
  std::vector<std::string> variables;    ///< ff/latch: IQ, IQN; statetable: its internal nodes
  std::vector<std::string> tableInputs;  ///< statetable: the input pins the table reads
  std::string data;                      ///< `next_state` or `data_in`
  std::string clock;                     ///< `clocked_on` or `enable`
  std::string clear;
  std::string preset;
  std::string table;  ///< statetable: `table`
  std::int64_t line = 0;
};

struct LibertyCell {
  std::string name;
  std::vector<LibertyPin> pins;        ///< signal pins, in the library's order
  std::vector<std::string> powerPins;  ///< `pg_pin` names: connections to them are ignored
  std::vector<LibertyState> states;
  std::string library;  ///< file it came from, for messages
  std::int64_t line = 0;
  /// pins by name, kept by addPin: a cell may have a million pins.
  std::unordered_map<std::string, int> pinByName;

  /// Index of the pin called `name` in pins, or -1.
  [[nodiscard]] int pinIndex(std::string_view name) const;
  /// Appends `pin` to pins; its index.
  int addPin(LibertyPin pin);
  [[nodiscard]] bool isPowerPin(std::string_view name) const;
};

struct CellLibrary {
  std::vector<LibertyCell> cells;
  std::unordered_map<std::string, std::size_t> byName;  ///< the first definition read wins

  [[nodiscard]] const LibertyCell* find(std::string_view name) const;
};

/// Adds the cells of the Liberty text to `library`; false after the first
/// error, reported as LINE: message. A cell that an earlier library (or an
/// earlier group) defines keeps that definition, as OpenSTA finds a cell in
/// the libraries in the order they were read.
[[nodiscard]] bool readLiberty(std::string_view text, CellLibrary& library,
                               Diagnostics& diagnostics);

/// The same for the file at `path`, plain or gzip-compressed (.lib.gz);
/// `diagnostics` names the file. A file that cannot be read is one error.
[[nodiscard]] bool readLibertyFile(const std::string& path, CellLibrary& library,
                                   Diagnostics& diagnostics);

}  // namespace netlist
