// The text form of the gatepaths report: aligned tables for reading, written
// path by path. Path 1 of each measure is listed whole; in the others a
// stretch of more than kShownStretch nodes shared with path 1 is one line.
#pragma once

#include <memory>

#include "tools/gatepaths/report_writer.h"

namespace gatepaths {

/// A writer of the text report to `out`.
[[nodiscard]] std::unique_ptr<ReportWriter> textWriter(ReportStream& out);

}  // namespace gatepaths
