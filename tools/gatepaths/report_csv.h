// The CSV form of the gatepaths report (RFC 4180: CR LF line ends, fields
// quoted where they hold a comma or a quote), for spreadsheets: one table
// with a row per node of every path, then a row per endpoint and measure.
#pragma once

#include <memory>

#include "tools/gatepaths/report_writer.h"

namespace gatepaths {

/// A writer of the CSV table to `out`.
[[nodiscard]] std::unique_ptr<ReportWriter> csvWriter(ReportStream& out);

}  // namespace gatepaths
