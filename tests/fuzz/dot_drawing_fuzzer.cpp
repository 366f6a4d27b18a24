// Fuzz target: whatever the gate file and its names, the DOT drawing stays
// well formed and within its bound. The first byte chooses the paths drawn
// (--top 1 to 4) and the bound (20 to 83 nodes); the rest is the file,
// whose `! names:` and `! cells:` blocks name the nodes. Every line of the
// drawing must be one statement whose quotes pair up, with no control byte
// and only valid UTF-8, and a cut-down drawing has at most the bound's nodes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/common/gate_file_notes.h"
#include "tools/common/loaded_circuit.h"
#include "tools/common/text.h"
#include "tools/gate2dot/dot_drawing.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view line) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(line.size()), line.data());
  std::abort();
}

// Quotes that a backslash does not escape, outside and inside strings.
bool quotesPairUp(std::string_view line) {
  bool inside = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (inside && line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      inside = !inside;
    }
  }
  return !inside;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  gate2dot::DrawOptions options;
  options.top = 1 + (data[0] & 3u);
  options.maxNodes = gate2dot::kLeastMaxNodes + (data[0] >> 2);
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const tools::GateFileNotes notes = tools::parseGateFileNotes(bytes);
  options.notes = &notes;
  tools::LoadedCircuit circuit;
  std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (file == nullptr || sink == nullptr) return 0;  // fmemopen refuses 0 bytes
  const bool timed =
      circuit.read(file, sink) && circuit.outputNode() != nullptr && circuit.propagate(sink);
  std::fclose(file);
  std::fclose(sink);
  if (!timed) return 0;
  const std::string dot = gate2dot::drawCircuit(circuit, "fuzz\x01\".gate", options);
  std::size_t nodes = 0;
  bool cut = false;
  std::string_view rest = dot;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) fail("no line feed at the end", rest);
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (!tools::isPrintable(line)) fail("a byte that does not print", line);
    if (!quotesPairUp(line)) fail("quotes that do not pair up", line);
    if (line.rfind("  label=", 0) == 0 && line.find("\\nonly the paths") != std::string::npos) {
      cut = true;
    }
    if (line.rfind("  \"", 0) == 0 && line.find("\" [label=") != std::string::npos &&
        line.find(" -> ") == std::string_view::npos) {
      ++nodes;
    }
    const bool statement = line == "digraph circuit {" || line == "}" ||
                           (line.size() > 2 && line.rfind("  ", 0) == 0 && line.back() == ';');
    if (!statement) fail("not one statement", line);
  }
  if (cut && nodes > options.maxNodes) fail("more nodes than allowed", dot);
  return 0;
}
