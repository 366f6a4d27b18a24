// The SDC reader: runs an SDC file in a safe Tcl interpreter (no files,
// processes, sockets or environment) whose SDC commands fill `Constraints`
// from the objects of a `Design`. Tcl's own commands (set, expr, foreach,
// lsearch, proc ...) work as in any Tcl script. A command the reader does
// not support is a warning with its line; a Tcl error ends reading with
// one message, FILE:LINE: message. Nothing is thrown across this interface.
#pragma once

#include <string>
#include <string_view>

#include "tools/sdc/constraints.h"
#include "tools/sdc/design.h"

namespace sdc {

struct ReadResult {
  bool ok = false;
  /// What was read; on an error, what was read before it.
  Constraints constraints;
  /// On an error, "FILE:LINE: message" (or "FILE: message" for a file that
  /// cannot be read), without a line end.
  std::string error;
};

/// Reads the SDC `text`; `file` names it in messages.
[[nodiscard]] ReadResult readSdc(std::string_view text, std::string_view file,
                                 const Design& design);

/// Reads the SDC file at `path`.
[[nodiscard]] ReadResult readSdcFile(const std::string& path, const Design& design);

}  // namespace sdc
