// A Liberty lookup table (NLDM delay, transition or constraint table) and
// its lookup: linear in one axis, bilinear in two, and outside an axis
// extrapolated from its first or last two points, as OpenSTA does.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace timing {

/// What an axis of a table indexes.
enum class TableVariable : std::uint8_t {
  None,
  InputSlew,        ///< input_net_transition (and input_transition_time)
  Load,             ///< total_output_net_capacitance
  RelatedSlew,      ///< related_pin_transition: the clock's slew in a check
  ConstrainedSlew,  ///< constrained_pin_transition: the data's slew in a check
  Other,
};

struct DelayTable {
  std::uint8_t dimensions = 0;  ///< 0: one value (scalar)
  std::array<TableVariable, 2> variables{TableVariable::None, TableVariable::None};
  std::array<std::vector<float>, 2> axes;
  std::vector<float> values;  ///< axis 1 major: values[i * axes[1].size() + j]

  /// The table at the axis values its variables name: `slew` for the input
  /// or related (clock) slew, `load` for the load, `constrained` for the
  /// data slew of a check.
  [[nodiscard]] double lookup(double slew, double load, double constrained = 0) const;
};

/// The lower index of the axis segment that `value` falls in or extrapolates
/// from: 0 below the axis, size - 2 above it.
[[nodiscard]] std::size_t axisSegment(const std::vector<float>& axis, double value);

}  // namespace timing
