// The histogram of the endpoints' longest delays: bins of equal width from
// the smallest delay to the largest.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/gatepaths/report.h"

namespace gatepaths {

/// At most `bins` bins over the timed endpoints' longest delays; none when
/// no endpoint was timed.
[[nodiscard]] std::vector<Bin> histogramOf(const std::vector<Endpoint>& endpoints, int bins);

/// The length of a bin's bar when the fullest bin's bar is 40 long.
[[nodiscard]] std::uint64_t barLength(std::uint64_t count, std::uint64_t most);

}  // namespace gatepaths
