// The timing side of Liberty libraries: units, thresholds, each cell's pins
// with their capacitances, and its timing arcs (combinational, clock to
// output, preset and clear, and the setup, hold, recovery and removal
// checks) with their NLDM tables. Several libraries read into one
// TimingLibrary share the first one's units; a cell defined twice keeps its
// first definition. Faults are FILE:LINE: message.
//
// Interface: readLibertyTiming(text, file, library, messages),
// readLibertyTimingFile(path, library, messages); TimingLibrary::find().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/timing/delay_table.h"

namespace timing {

enum class ArcKind : std::uint8_t {
  Combinational,
  CombinationalRise,  ///< only the output's rise
  CombinationalFall,
  ClockEdge,  ///< rising_edge / falling_edge: clock to output
  Preset,     ///< the output rises
  Clear,      ///< the output falls
  Setup,
  Hold,
  Recovery,
  Removal,
};

enum class Sense : std::uint8_t { Positive, Negative, NonUnate };

constexpr std::int32_t kNoTable = -1;

/// One `timing` group for one related pin.
struct TimingArc {
  std::uint16_t from = 0;  ///< related pin (the clock of a check), index in the cell's pins
  std::uint16_t to = 0;    ///< the pin whose group holds the arc
  ArcKind kind = ArcKind::Combinational;
  Sense sense = Sense::NonUnate;
  bool risingClock = true;   ///< edge arcs and checks: on the clock's rise
  bool conditional = false;  ///< has a `when`
  /// Delay arcs: cell_rise, cell_fall, rise_transition, fall_transition;
  /// checks: rise_constraint, fall_constraint (the data's rise and fall).
  std::int32_t tables[4] = {kNoTable, kNoTable, kNoTable, kNoTable};
};

struct TimingPin {
  enum class Direction : std::uint8_t { Unknown, Input, Output, Inout, Internal };
  std::string name;
  Direction direction = Direction::Unknown;
  float riseCapacitance = 0;  ///< the latest analysis's (a range's upper end)
  float fallCapacitance = 0;
  float riseCapacitanceMin = -1;  ///< a range's lower end for the earliest; <0: as above
  float fallCapacitanceMin = -1;
  [[nodiscard]] float capacitance(int rf, bool late) const {
    const float low = rf == 0 ? riseCapacitanceMin : fallCapacitanceMin;
    return late || low < 0 ? (rf == 0 ? riseCapacitance : fallCapacitance) : low;
  }
  bool clock = false;
};

struct TimingCell {
  std::string name;
  std::vector<TimingPin> pins;
  std::vector<TimingArc> arcs;
  std::vector<std::string> powerPins;
  bool latch = false;      ///< has a `latch` group (a clock gate's is not counted)
  bool clockGate = false;  ///< clock_gating_integrated_cell
  std::uint32_t library = 0;

  [[nodiscard]] int pinIndex(std::string_view name) const;
  [[nodiscard]] bool isPowerPin(std::string_view name) const;
};

struct LibraryFile {
  std::string path;
  std::string name;
  double timeUnit = 1e-9;          ///< seconds
  double capacitanceUnit = 1e-12;  ///< farads
  std::string defaultWireLoad;     ///< named but not applied
  float slewLower = 20, slewUpper = 80, inputThreshold = 50, outputThreshold = 50;
  float slewDerate = 1;
};

struct TimingLibrary {
  std::vector<LibraryFile> files;  ///< in the order read; the first sets the units
  std::vector<TimingCell> cells;
  std::unordered_map<std::string, std::uint32_t> byName;
  std::vector<DelayTable> tables;

  [[nodiscard]] const TimingCell* find(std::string_view name) const;
  /// "1ns", "1ps", "10ps": the first library's time unit as Liberty writes it.
  [[nodiscard]] std::string timeUnitName() const;
  [[nodiscard]] double timeUnit() const { return files.empty() ? 1e-9 : files[0].timeUnit; }
  [[nodiscard]] double capacitanceUnit() const {
    return files.empty() ? 1e-12 : files[0].capacitanceUnit;
  }
};

/// Adds the library in `text` (read from `file`, which messages name).
/// False after the first fault, with "FILE:LINE: message" in `messages`.
[[nodiscard]] bool readLibertyTiming(std::string_view text, const std::string& file,
                                     TimingLibrary& library, std::string& messages);

/// The same for a file, plain or gzip-compressed.
[[nodiscard]] bool readLibertyTimingFile(const std::string& path, TimingLibrary& library,
                                         std::string& messages);

/// The files in order, each loaded (and inflated) on a thread of its own.
[[nodiscard]] bool readLibertyTimingFiles(const std::vector<std::string>& paths,
                                          TimingLibrary& library, std::string& messages);

}  // namespace timing
