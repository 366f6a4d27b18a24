// The reports of a timed cell netlist: paths in OpenSTA's report_checks
// layout, one row per endpoint (as its `-format end`), and JSON in the
// layout of gatepaths' version 2 with times as numbers in the library's time
// unit. Text is appended to a string the caller writes.
#pragma once

#include <cstddef>
#include <string>

#include "tools/timing/timing_engine.h"

namespace timing {

struct ReportOptions {
  std::size_t top = 1;  ///< paths per kind (setup, hold)
  bool endpoints = false;
  bool violators = false;  ///< only negative slack
  int digits = 3;
  std::string file;  ///< the netlist's name for the JSON
  std::string timeUnit;
  std::string header;  ///< notes printed before the text report
};

/// The endpoints worst first by setup (`late`) or hold slack, the violators only if asked.
[[nodiscard]] std::vector<const Endpoint*> rankedEndpoints(const TimingEngine& engine, bool late,
                                                           bool violators);

void writeTextReport(const TimingEngine& engine, const ReportOptions& options, std::string& out);
void writeJsonReport(const TimingEngine& engine, const ReportOptions& options, std::string& out);

/// Whether any endpoint has a negative setup or hold slack.
[[nodiscard]] bool anyViolation(const TimingEngine& engine);

}  // namespace timing
