// The JSON form of the gatepaths report: one document for scripts, written
// path by path, its layout versioned (man/gatepaths.1 documents both).
// Version 1 lists every node of every path; version 2 adds slack, each
// node's cell, fan-out and own delay, and names a stretch of more than
// kShownStretch nodes shared with path 1 instead of listing it.
#pragma once

#include <memory>

#include "tools/common/text.h"
#include "tools/gatepaths/report_writer.h"

namespace gatepaths {

/// A writer of the JSON document of layout `version` (1 or 2) to `out`.
[[nodiscard]] std::unique_ptr<ReportWriter> jsonWriter(ReportStream& out, int version);

using tools::appendJsonString;

}  // namespace gatepaths
