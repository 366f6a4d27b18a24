// The exit statuses every companion program uses, named in one place.
#pragma once

namespace tools {

/// 0 and 1 mean what they mean to any program. A run that went through and
/// found what its check forbids has a status of its own above 1: gatecheck
/// and gatepaths had theirs before they were named together, and scripts
/// test them, so each keeps its own (a script may test "2 or more").
enum ExitStatus : int {
  kSuccess = 0,
  kError = 1,           ///< nothing, or not all, was done: a message says why
  kWarningsFailed = 2,  ///< gatecheck --strict: every file read, with warnings
  kSlackViolated = 3,   ///< gatepaths: the report was written, and a slack is negative
};

}  // namespace tools
