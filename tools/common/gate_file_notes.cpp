// Parsing the comment blocks at the top of a gate file.
#include "tools/common/gate_file_notes.h"

#include <cerrno>
#include <cstring>

#include "tools/common/files.h"

namespace tools {

namespace {

// The heads that parseLine() looks for at the very start of a line. None is a prefix of another,
// so a line matches at most one and the order of the tests does not matter.
constexpr std::string_view kNames = "! names:";
constexpr std::string_view kCutInputs = "! cut inputs:";
constexpr std::string_view kCutOutputs = "! cut outputs:";
constexpr std::string_view kUndrivenInputs = "! undriven inputs:";
constexpr std::string_view kCells = "! cells:";
constexpr std::string_view kFunctions = "! functions:";
constexpr std::string_view kCutPins = "! cut pins:";
constexpr std::string_view kInvertingCuts = "! inverting cuts:";
constexpr std::string_view kOutputPorts = "! output ports:";

bool isComment(std::string_view line) {
  return !line.empty() && line.front() == '!';
}

// A node number as the writers print it: decimal, read with 32-bit wrap-around.
bool parseNumber(std::string_view text, std::int32_t& number) {
  // `number` is set only on success. An empty text or a sign alone is refused.
  if (text.empty()) return false;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty()) return false;
  }
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // Unsigned arithmetic makes the wrap-around well defined: "4294967295" and "-1" both end as
    // -1.
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
  }
  number = static_cast<std::int32_t>(negative ? 0u - value : value);
  return true;
}

// Calls `visit` for each item between blanks or tabs. Runs of blanks give empty pieces, which are
// skipped. The items are views into the line, so a visitor must copy what it keeps.
template <typename Visit>
void forEachItem(std::string_view items, Visit visit) {
  while (!items.empty()) {
    const std::size_t blank = items.find_first_of(" \t");
    const std::string_view item = items.substr(0, blank);
    if (!item.empty()) visit(item);
    if (blank == std::string_view::npos) break;
    items.remove_prefix(blank + 1);
  }
}

// Splits `TEXT=N` at its last `=`; false when either side is missing.
bool splitNumbered(std::string_view item, std::string_view& text, std::int32_t& id) {
  // The last '=' is taken because a name may hold one itself: "a=b=7" gives "a=b" and 7. "=7" and
  // "a=" are refused.
  const std::size_t equals = item.rfind('=');
  if (equals == std::string_view::npos || equals == 0 ||
      !parseNumber(item.substr(equals + 1), id)) {
    return false;
  }
  text = item.substr(0, equals);
  return true;
}

// Splits `LEFT:RIGHT` at its last `:`; false when either side is missing.
bool splitColon(std::string_view text, std::string_view& left, std::string_view& right) {
  // The last colon splits, so the left side may hold colons but the right side cannot:
  // "top:u1:NAND2" gives "top:u1" and "NAND2".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
  left = text.substr(0, colon);
  right = text.substr(colon + 1);
  return true;
}

// "u1:NAND2=5" records instance u1 of cell NAND2 for node 5. An item of another shape is dropped
// without a message.
void addCell(std::string_view item, GateFileNotes& notes) {
  std::string_view text, instance, cell;
  std::int32_t id = 0;
  if (!splitNumbered(item, text, id) || !splitColon(text, instance, cell)) return;
  notes.cells.emplace(id, NodeInstance{std::string(instance), std::string(cell)});
}

// "A,B:A*B=7" is cut from the right: first the node 7, then the expression "A*B", then the pins A
// and B.
void addFunction(std::string_view item, GateFileNotes& notes) {
  std::string_view text, pins, expression;
  std::int32_t id = 0;
  if (!splitNumbered(item, text, id) || !splitColon(text, pins, expression)) return;
  NodeFunction function;
  function.expression = std::string(expression);
  for (;;) {
    // Pins keep their order, and an empty place between commas stays as an empty name, so later
    // pins do not shift.
    const std::size_t comma = pins.find(',');
    function.pins.emplace_back(pins.substr(0, comma));
    if (comma == std::string_view::npos) break;
    pins.remove_prefix(comma + 1);
  }
  notes.functions.emplace(id, std::move(function));
}

// Files one comment line under its head. A line with no known head changes nothing, and a second
// line with the same head adds to the lists of the first.
void parseLine(std::string_view line, GateFileNotes& notes) {
  const auto after = [&](std::string_view head) {
    return line.rfind(head, 0) == 0 ? line.substr(head.size()) : std::string_view();
  };
  if (line.rfind(kNames, 0) == 0) {
    forEachItem(after(kNames), [&](std::string_view item) {
      std::string_view name;
      std::int32_t id = 0;
      if (splitNumbered(item, name, id)) notes.names.emplace(id, std::string(name));
    });
    return;
  }
  if (line.rfind(kCells, 0) == 0) {
    forEachItem(after(kCells), [&](std::string_view item) { addCell(item, notes); });
    return;
  }
  // These two blocks share the form NAME=N and go to lists, which keep the file's order and any
  // repeated entry.
  for (const auto& block :
       {std::pair{kCutPins, &notes.cutPins}, std::pair{kOutputPorts, &notes.outputPorts}}) {
    if (line.rfind(block.first, 0) != 0) continue;
    forEachItem(line.substr(block.first.size()), [&](std::string_view item) {
      std::string_view name;
      std::int32_t id = 0;
      if (splitNumbered(item, name, id)) block.second->push_back({std::string(name), id});
    });
    return;
  }
  if (line.rfind(kFunctions, 0) == 0) {
    forEachItem(after(kFunctions), [&](std::string_view item) { addFunction(item, notes); });
    return;
  }
  // These blocks hold bare node numbers. An item that is not a number is skipped, and the rest of
  // the line still counts.
  for (const auto& block :
       {std::pair{kCutInputs, &notes.cutInputs}, std::pair{kCutOutputs, &notes.cutOutputs},
        std::pair{kUndrivenInputs, &notes.undrivenInputs},
        std::pair{kInvertingCuts, &notes.invertingCuts}}) {
    if (line.rfind(block.first, 0) != 0) continue;
    std::vector<std::int32_t>* list = block.second;
    forEachItem(line.substr(block.first.size()), [&](std::string_view item) {
      std::int32_t id = 0;
      if (parseNumber(item, id)) list->push_back(id);
    });
  }
}

// Reads the opening comment lines of `file` into `head`.
void readHead(std::FILE* file, std::string& head) {
  // The line that ends the head has been consumed by the time this returns, so the caller must
  // seek back before anyone else reads the file.
  for (;;) {
    std::string line;
    // An int, so that EOF stays distinct from a byte of value 255.
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') line += static_cast<char>(c);
    if (!isComment(line)) return;
    head += line;
    head += '\n';
    if (c == EOF) return;
  }
}

}  // namespace

bool splitNumberedItem(std::string_view item, std::string_view& text, std::int32_t& id) {
  return splitNumbered(item, text, id);
}

// Reads up to the first line that does not start with '!'. A blank line ends the notes too.
GateFileNotes parseGateFileNotes(std::string_view text) {
  GateFileNotes notes;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without this, the last item of a line ending in CR LF would keep the '\r', and parseNumber()
    // would refuse its number.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!isComment(line)) break;
    parseLine(line, notes);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // Filled after the loop, so that ports are entered before cut pins whichever block comes first
  // in the text.
  for (const std::vector<NamedEntry>* entries : {&notes.outputPorts, &notes.cutPins}) {
    for (const NamedEntry& entry : *entries) notes.endpointNames.emplace(entry.id, entry.name);
  }
  return notes;
}

NotedGateFile::~NotedGateFile() {
  // For a seekable input stream_ is source_ itself and must not be closed twice. A memory stream
  // is closed here while bytes_, which it reads, still exists.
  if (stream_ != nullptr && stream_ != source_) std::fclose(stream_);
  if (source_ != nullptr) closeInput(source_);
}

bool NotedGateFile::open(const char* tool, const std::string& path) {
  source_ = openInput(tool, path);
  if (source_ == nullptr) return false;
  // This seek tells the two ways apart: it fails on a pipe. Where it works, only the head is read
  // here, and stream_ is the file itself, set back to its start.
  if (std::fseek(source_, 0, SEEK_SET) == 0) {
    std::string head;
    readHead(source_, head);
    if (std::ferror(source_) == 0 && std::fseek(source_, 0, SEEK_SET) == 0) {
      notes_ = parseGateFileNotes(head);
      stream_ = source_;
      return true;
    }
    // A failure on the first way is not reported yet: the error is cleared and the whole input is
    // read instead, where a lasting error gets its message.
    std::clearerr(source_);
    std::rewind(source_);
  }
  // A pipe: keep its bytes, so that the reader sees them too.
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, source_)) > 0;) {
    bytes_.append(buffer, n);
  }
  if (std::ferror(source_) != 0) {
    // Saved at once, since building the message could change errno.
    const int error = errno;
    fail(tool, (isStandardStream(path) ? std::string("cannot read standard input")
                                       : "cannot read '" + path + "'") +
                   ": " + std::strerror(error));
    return false;
  }
  // The memory stream made next reads bytes_ in place, so bytes_ must not change while stream_ is
  // open.
  notes_ = parseGateFileNotes(bytes_);
  // fmemopen may refuse a size of 0; an empty input reads as /dev/null does.
  stream_ =
      bytes_.empty() ? std::fopen("/dev/null", "rb") : fmemopen(bytes_.data(), bytes_.size(), "rb");
  if (stream_ == nullptr) {
    fail(tool, std::string("cannot read the input: ") + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace tools
