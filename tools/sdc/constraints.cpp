// Naming the objects constraints refer to, and the wording of warnings.
#include "tools/sdc/constraints.h"

namespace sdc {

std::string terminalName(const Design& design, Terminal terminal) {
  // Tested first, because a port's `instance` holds kPort, which is no index into the design.
  if (terminal.isPort()) return std::string(design.port(terminal.index).name);
  std::string name(design.instanceName(terminal.instance));
  name += '/';
  name += design.pin(terminal.instance, terminal.index).name;
  return name;
}

// Searches in creation order and returns the first match, or null. The pointer leads into
// `clocks`, so adding a clock may invalidate it.
const Clock* Constraints::findClock(std::string_view name) const {
  for (const Clock& clock : clocks) {
    if (clock.name == name) return &clock;
  }
  return nullptr;
}

std::string formatWarning(std::string_view file, const Warning& warning) {
  std::string text(file);
  text += ':';
  text += std::to_string(warning.line);
  text += ": warning: ";
  text += warning.message;
  return text;
}

}  // namespace sdc
