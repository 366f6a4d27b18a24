// The HTML form of the gatepaths report: one page that needs nothing beside
// it. It embeds the JSON document (layout 2) as data, and the fan-ins of the
// path nodes it draws, and its own script renders the summary, the endpoint
// table, the histogram and the paths with their drawings.
#pragma once

#include <cstdint>
#include <memory>

#include "tools/gatepaths/report_writer.h"

namespace gatepaths {

/// Path nodes drawn at each end of a path: the middle of a longer path is
/// folded into one node, and only drawn nodes have their fan-ins listed.
inline constexpr std::uint32_t kDrawnReach = 12;

/// A writer of the page to `out`.
[[nodiscard]] std::unique_ptr<ReportWriter> htmlWriter(ReportStream& out);

/// Appends JSON text so that it may stand inside a <script> element: '<',
/// '>', '&', U+2028 and U+2029 become \u escapes, which JSON reads as the
/// same characters (they occur only inside strings). `pending` holds up to
/// two bytes of a split UTF-8 sequence between calls.
void appendScriptSafe(std::string& out, std::string_view json, std::string& pending);

}  // namespace gatepaths
