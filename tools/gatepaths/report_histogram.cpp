// The endpoint histogram's bins and bars.
#include "tools/gatepaths/report_histogram.h"

#include <algorithm>

namespace gatepaths {

// Spreads the longest delays of the timed endpoints over bins of one whole-number width, and
// scales a bin's count to a bar.
std::vector<Bin> histogramOf(const std::vector<Endpoint>& endpoints, int bins) {
  std::vector<Bin> histogram;
  std::vector<std::int64_t> values;
  for (const Endpoint& row : endpoints) {
    if (row.timed) values.push_back(row.longest);
  }
  if (values.empty() || bins <= 0) return histogram;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const std::int64_t span = *high - *low + 1;
  // Rounded up: delays 3 to 12 in 4 bins give span 10 and width 3, so the last bin is 12 to 14.
  const std::int64_t width = (span + bins - 1) / bins;
  for (std::int64_t from = *low; from <= *high; from += width) {
    histogram.push_back({from, from + width - 1, 0});
  }
  for (std::int64_t value : values)
    histogram[static_cast<std::size_t>((value - *low) / width)].count++;
  return histogram;
}

// Rounds up, so 1 endpoint against 1000 still gets length 1.
std::uint64_t barLength(std::uint64_t count, std::uint64_t most) {
  return most == 0 ? 0 : (count * 40 + most - 1) / most;
}

}  // namespace gatepaths
