// The constraints the timing engine applies, in the library's units and on
// the design's own vertices: ideal clocks, the delays at input and output
// ports relative to a clock edge, input transitions and port loads. An SDC
// file fills them; without one, `defaultConstraints` makes an ideal clock of
// each input that reaches a register's clock pin.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace timing {

enum class RiseFall : std::uint8_t { Rise = 0, Fall = 1 };

/// A value per transition (rise, fall) and bound (min, max): [rf][max].
struct Bounds {
  std::array<std::array<double, 2>, 2> value{};
  std::array<std::array<bool, 2>, 2> given{};
  void set(int rf, int max, double v) {
    value[rf][max] = v;
    given[rf][max] = true;
  }
  [[nodiscard]] double get(int rf, int max, double otherwise = 0) const {
    return given[rf][max] ? value[rf][max] : otherwise;
  }
};

struct ClockDefinition {
  std::string name;
  double period = 0;
  double rise = 0;  ///< edge times within the period
  double fall = 0;
  std::vector<std::uint32_t> sources;  ///< vertices (ports or pins); none: virtual
  double setupUncertainty = 0;
  double holdUncertainty = 0;
  Bounds slew;  ///< set_clock_transition
  bool propagated = false;
};

struct PortDelayDefinition {
  std::uint32_t port = 0;
  int clock = -1;  ///< index in clocks, or -1
  bool clockFall = false;
  Bounds delay;
};

struct Constraints {
  std::vector<ClockDefinition> clocks;
  std::vector<PortDelayDefinition> inputDelays;
  std::vector<PortDelayDefinition> outputDelays;
  std::vector<std::pair<std::uint32_t, Bounds>> inputTransitions;  ///< port, slews
  std::vector<std::pair<std::uint32_t, Bounds>> loads;             ///< port, capacitance
  std::vector<std::string> notes;  ///< what was read but is not applied
};

}  // namespace timing
