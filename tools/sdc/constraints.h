// The timing constraints an SDC file sets on a design: its clocks, the
// delays, transitions and loads at its ports, the units the file says its
// values are in, and a warning for every command read past. Values are as
// the file wrote them (in the library's units unless `units` says
// otherwise); objects are indices into the `Design` the file was read for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sdc/design.h"

namespace sdc {

enum class MinMax : std::uint8_t { Min, Max };
enum class Transition : std::uint8_t { Rise, Fall };

/// One value for each of rise/fall and min/max, each set or not.
struct RiseFallMinMax {
  std::array<double, 4> values{};
  std::array<bool, 4> present{};

  [[nodiscard]] static constexpr std::size_t slot(Transition t, MinMax m) {
    return static_cast<std::size_t>(t) * 2 + static_cast<std::size_t>(m);
  }
  [[nodiscard]] std::optional<double> get(Transition t, MinMax m) const {
    const std::size_t s = slot(t, m);
    return present[s] ? std::optional<double>(values[s]) : std::nullopt;
  }
  void set(Transition t, MinMax m, double value) {
    values[slot(t, m)] = value;
    present[slot(t, m)] = true;
  }
  [[nodiscard]] bool empty() const { return present == std::array<bool, 4>{}; }
  friend bool operator==(const RiseFallMinMax&, const RiseFallMinMax&) = default;
};

/// A place a constraint names: a port of the top module, or a pin of an
/// instance.
struct Terminal {
  static constexpr std::size_t kPort = static_cast<std::size_t>(-1);
  std::size_t instance = kPort;  ///< kPort for a port
  std::size_t index = 0;         ///< the port, or the pin within the instance

  [[nodiscard]] bool isPort() const { return instance == kPort; }
  friend bool operator==(const Terminal&, const Terminal&) = default;
};

/// The port's name, or INSTANCE/PIN.
[[nodiscard]] std::string terminalName(const Design& design, Terminal terminal);

struct Clock {
  std::string name;
  double period = 0;
  /// Edge times within a period, a rising edge first: {0, period/2} unless
  /// `-waveform` said otherwise.
  std::vector<double> waveform;
  std::vector<Terminal> sources;  ///< empty for a virtual clock
  bool propagated = false;        ///< set_propagated_clock
  std::optional<double> setupUncertainty;
  std::optional<double> holdUncertainty;
  RiseFallMinMax sourceLatency;   ///< set_clock_latency -source
  RiseFallMinMax networkLatency;  ///< set_clock_latency: the ideal network's delay
  RiseFallMinMax transition;      ///< set_clock_transition: the ideal clock's slew
  int line = 0;                   ///< its create_clock

  [[nodiscard]] bool isVirtual() const { return sources.empty(); }
};

/// set_input_delay or set_output_delay at one port, for one clock edge. A
/// command without -add_delay drops the port's delays for other clocks and
/// edges, then sets the values it names; with -add_delay it keeps them, and
/// a value named again keeps the larger max and the smaller min.
struct PortDelay {
  std::size_t port = 0;
  std::string clock;                        ///< "" when no -clock was given
  Transition clockEdge = Transition::Rise;  ///< Fall under -clock_fall
  RiseFallMinMax delay;                     ///< the data's rise and fall, min and max
  int line = 0;                             ///< the last command that set it
};

/// set_input_transition at one port.
struct PortTransition {
  std::size_t port = 0;
  RiseFallMinMax transition;
  int line = 0;
};

/// set_load at one port: -pin_load (the default) and -wire_load apart.
struct PortLoad {
  std::size_t port = 0;
  RiseFallMinMax pinLoad;
  RiseFallMinMax wireLoad;
  int line = 0;
};

/// set_driving_cell at one port, for the transitions and bounds it names.
struct DrivingCell {
  std::size_t port = 0;
  std::string libCell;
  std::string pin;         ///< "" when not given
  std::string fromPin;     ///< "" when not given
  RiseFallMinMax applies;  ///< which slots it drives (values unused)
  std::optional<double> inputTransitionRise;
  std::optional<double> inputTransitionFall;
  int line = 0;
};

/// set_units: each unit as written and its size in SI units (seconds,
/// farads, ohms, volts, amperes, watts); scale 0 where not given.
struct Units {
  struct Unit {
    std::string text;
    double scale = 0;
  };
  Unit time, capacitance, resistance, voltage, current, power;
  int line = 0;
};

/// A command read past (not supported, or part of it not supported), or a
/// query that found nothing: "FILE:LINE: warning: message".
struct Warning {
  int line = 0;
  std::string command;
  std::string message;
};

struct Constraints {
  std::string file;    ///< the name messages give the SDC file
  std::string design;  ///< what current_design named; "" when not named
  Units units;
  std::vector<Clock> clocks;  ///< in order of creation
  std::vector<PortDelay> inputDelays;
  std::vector<PortDelay> outputDelays;
  std::vector<PortTransition> inputTransitions;  ///< one per port
  std::vector<PortLoad> loads;                   ///< one per port
  std::vector<DrivingCell> drivingCells;
  std::vector<Warning> warnings;

  [[nodiscard]] const Clock* findClock(std::string_view name) const;
};

/// "FILE:LINE: warning: message".
[[nodiscard]] std::string formatWarning(std::string_view file, const Warning& warning);

}  // namespace sdc
