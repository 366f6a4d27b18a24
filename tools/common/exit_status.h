// The exit statuses every companion program uses, named in one place.
#pragma once

namespace tools {

/// 0 and 1 mean what they mean to any program. A run that went through and
/// whose check failed exits above 1: with 2, except gatepaths, whose 3 for a
/// negative slack came before the statuses were named together and stays
/// for the scripts that test it (a script may test "2 or more").
enum ExitStatus : int {
  kSuccess = 0,
  kError = 1,  ///< nothing, or not all, was done: a message says why
  /// The run went through and its check failed: gatecheck --strict found
  /// warnings, netlist2gate --prove found the gate file apart from its source.
  kCheckFailed = 2,
  kSlackViolated = 3,  ///< gatepaths: the report was written, and a slack is negative
};

}  // namespace tools
