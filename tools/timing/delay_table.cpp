// Table lookup. The segment search and the blend follow OpenSTA's table
// model, so that values outside a table's axes extrapolate to its numbers.
#include "tools/timing/delay_table.h"

namespace timing {

std::size_t axisSegment(const std::vector<float>& axis, double value) {
  const std::size_t last = axis.size() - 1;
  if (last == 0 || value <= axis[0]) return 0;
  if (value >= axis[last]) return last - 1;
  std::size_t lower = 0;
  std::size_t upper = last;
  while (upper - lower > 1) {
    const std::size_t middle = (lower + upper) / 2;
    if (value >= axis[middle]) {
      lower = middle;
    } else {
      upper = middle;
    }
  }
  return lower;
}

namespace {

double axisValue(TableVariable variable, double slew, double load, double constrained) {
  switch (variable) {
    case TableVariable::InputSlew:
    case TableVariable::RelatedSlew:
      return slew;
    case TableVariable::Load:
      return load;
    case TableVariable::ConstrainedSlew:
      return constrained;
    case TableVariable::None:
    case TableVariable::Other:
      break;
  }
  return 0;
}

// Where `value` lies on the segment from axis[at] to axis[at + 1], as a
// fraction. The blend is in float, as OpenSTA's is, so that long paths sum
// the same roundings.
float fraction(const std::vector<float>& axis, std::size_t at, float value) {
  const float low = axis[at];
  const float high = axis[at + 1];
  return high == low ? 0 : (value - low) / (high - low);
}

}  // namespace

double DelayTable::lookup(double slew, double load, double constrained) const {
  if (dimensions == 0 || values.empty()) return values.empty() ? 0 : values[0];
  const auto x = static_cast<float>(axisValue(variables[0], slew, load, constrained));
  if (dimensions == 1 || axes[1].size() <= 1) {
    const std::vector<float>& axis = axes[0];
    if (axis.size() <= 1) return values[0];
    const std::size_t stride = dimensions == 1 ? 1 : axes[1].size();
    const std::size_t i = axisSegment(axis, x);
    const float d = fraction(axis, i, x);
    return (1 - d) * values[i * stride] + d * values[(i + 1) * stride];
  }
  const auto y = static_cast<float>(axisValue(variables[1], slew, load, constrained));
  const std::size_t columns = axes[1].size();
  if (axes[0].size() <= 1) {
    const std::size_t j = axisSegment(axes[1], y);
    const float d = fraction(axes[1], j, y);
    return (1 - d) * values[j] + d * values[j + 1];
  }
  const std::size_t i = axisSegment(axes[0], x);
  const std::size_t j = axisSegment(axes[1], y);
  const float dx = fraction(axes[0], i, x);
  const float dy = fraction(axes[1], j, y);
  const float y00 = values[i * columns + j];
  const float y01 = values[i * columns + j + 1];
  const float y10 = values[(i + 1) * columns + j];
  const float y11 = values[(i + 1) * columns + j + 1];
  return (1 - dx) * (1 - dy) * y00 + dx * (1 - dy) * y10 + dx * dy * y11 + (1 - dx) * dy * y01;
}

}  // namespace timing
