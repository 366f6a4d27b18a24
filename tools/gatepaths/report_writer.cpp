// Handing a report to a writer path by path, and what every writer calls
// a node.
#include "tools/gatepaths/report_writer.h"

#include <cerrno>

namespace gatepaths {

// The first failure sticks: error_ keeps its errno and later calls try no more writes. A short
// fwrite counts as a failure.
bool ReportStream::flush() {
  if (!buffer_.empty()) {
    if (ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      ok_ = false;
      error_ = errno;
    }
    // Emptied after a failure as well, or a writer that goes on would grow it without bound.
    buffer_.clear();
  }
  if (ok_ && std::fflush(file_) != 0) {
    ok_ = false;
    error_ = errno;
  }
  return ok_;
}

// A type code without a word gives "?" and not null, so callers can append the result unchecked.
const char* typeName(const Gate& gate) {
  if (isInputNode(gate)) return "Input";
  if (gate.type == typeCode(GateType::Output)) return "Output";
  const char* word = gateTypeWord(gate.type);
  return word != nullptr ? word : "?";
}

const char* rowTypeName(const Report& report, const Gate& gate) {
  return report.cutInput(gate) ? "Cut input" : typeName(gate);
}

// The string is not copied: the pointer lasts no longer than `notes` does.
const std::string* cellName(const tools::GateFileNotes& notes, std::int32_t id) {
  const tools::NodeInstance* cell = notes.cellOf(id);
  return cell == nullptr ? nullptr : &cell->cell;
}

std::string nameOrNumber(const Gate& gate, const tools::GateFileNotes& notes) {
  const std::string* name = notes.nameOf(gate.id);
  return name != nullptr ? *name : std::to_string(gate.id);
}

std::string endpointNameOrNumber(const Gate& gate, const tools::GateFileNotes& notes) {
  const std::string* name = notes.endpointNameOf(gate.id);
  return name != nullptr ? *name : nameOrNumber(gate, notes);
}

namespace {

void writePaths(const Report& report, const PathSet& set, ReportWriter& writer) {
  writer.beginPaths(report, set);
  std::size_t index = 0;
  // stopped() is asked before next(), so after a failed write no further path is taken from the
  // search; endPaths() still runs.
  for (FedPath path; !writer.stopped() && set.feed->next(path); ++index) {
    const std::vector<PathPiece> pieces = path.search->pieces(path.found);
    // The view refers to `pieces` and `path`, which change with the next turn, so a writer must
    // copy what it keeps.
    writer.path(report, PathView{set, index, path.found, set.slackOf(path.found.delay), pieces,
                                 *path.search});
  }
  writer.endPaths(report, set);
}

}  // namespace

void writeReport(const Report& report, ReportWriter& writer) {
  writer.begin(report);
  if (!report.options.groups) {
    writePaths(report, report.longest, writer);
    writePaths(report, report.shortest, writer);
  }
  for (std::size_t i = 0; i < report.groups.size(); ++i) {
    const Group& group = report.groups[i];
    writer.beginGroup(report, group, i);
    writePaths(report, group.longest, writer);
    writePaths(report, group.shortest, writer);
    // With 3 groups the flag is true at i = 2; the JSON writer closes its array on it.
    writer.endGroup(report, group, i + 1 == report.groups.size());
  }
  if (report.options.endpoints) writer.endpoints(report);
  if (report.options.histogram) writer.histogram(report);
  writer.end(report);
}

}  // namespace gatepaths
