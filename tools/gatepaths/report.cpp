// Gathering the gatepaths report, and handing it to a writer path by path.
#include "tools/gatepaths/report.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "analysis/delay_analysis.h"
#include "tools/gatepaths/report_histogram.h"
#include "tools/gatepaths/report_writer.h"

namespace gatepaths {

const char* typeName(const Gate& gate) {
  if (isInputNode(gate)) return "Input";
  if (gate.type == typeCode(GateType::Output)) return "Output";
  const char* word = gateTypeWord(gate.type);
  return word != nullptr ? word : "?";
}

std::int32_t nodeDelay(const Gate& gate) {
  return passedArrival(gate, 0);
}

const std::string* cellName(const tools::GateFileNotes& notes, std::int32_t id) {
  const tools::NodeCell* cell = notes.cellOf(id);
  return cell == nullptr ? nullptr : &cell->cell;
}

std::string nameOrNumber(const Gate& gate, const tools::GateFileNotes& notes) {
  const std::string* name = notes.nameOf(gate.id);
  return name != nullptr ? *name : std::to_string(gate.id);
}

std::size_t Side::shown(bool violators) const {
  if (!violators) return found.size();
  std::size_t count = 0;
  while (count < found.size() && slackOf(found[count].delay).value_or(0) < 0) ++count;
  return count;
}

bool Report::violated() const {
  return longest.slackOf(longest.delay).value_or(0) < 0 ||
         shortest.slackOf(shortest.delay).value_or(0) < 0;
}

bool Output::flush() {
  if (!buffer_.empty()) {
    if (ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      ok_ = false;
      error_ = errno;
    }
    buffer_.clear();
  }
  if (ok_ && std::fflush(file_) != 0) {
    ok_ = false;
    error_ = errno;
  }
  return ok_;
}

namespace {

NodeRef refOf(const Gate& gate, const Report& report) {
  return {gate.id, report.notes->nameOf(gate.id),
          isInputNode(gate) && report.cutInputs.count(gate.id) != 0};
}

// The worse of an endpoint's slacks, for ordering by slack.
std::int64_t worstSlack(const Endpoint& row) {
  return std::min(row.longestSlack.value_or(INT64_MAX), row.shortestSlack.value_or(INT64_MAX));
}

// One row per OUT entry, worst first: by slack where a required time is
// given, else by longest delay.
void addEndpoints(Report& report, ArrivalGraph& graph) {
  const tools::GateFileNotes& notes = *report.notes;
  const std::uint32_t output = graph.outputNode();
  std::unordered_map<std::int32_t, std::size_t> cutLeft;  // the file's last OUT entries
  for (std::int32_t id : notes.cutOutputs) cutLeft[id]++;
  for (const std::uint32_t* at = graph.inBegin(output); at != graph.inEnd(output); ++at) {
    const Gate& gate = graph.gate(*at);
    Endpoint row;
    row.node = refOf(gate, report);
    auto left = cutLeft.find(gate.id);
    if (left != cutLeft.end() && left->second > 0) {
      row.cut = true;
      left->second--;
    }
    row.timed = graph.timed(*at);
    if (row.timed) {
      row.longest = passedArrival(gate, gate.maxArrival);
      row.shortest = passedArrival(gate, gate.minArrival);
      row.longestSlack = report.longest.slackOf(row.longest);
      row.shortestSlack = report.shortest.slackOf(row.shortest);
      for (auto [measure, from] : {std::pair{Measure::Longest, &row.longestFrom},
                                   std::pair{Measure::Shortest, &row.shortestFrom}}) {
        const std::uint32_t start = graph.pathStart(*at, measure);
        if (start != ArrivalGraph::kNone) *from = refOf(graph.gate(start), report);
      }
    }
    report.endpoints.push_back(row);
  }
  const bool bySlack = report.options.required || report.options.minRequired;
  std::stable_sort(report.endpoints.begin(), report.endpoints.end(),
                   [bySlack](const Endpoint& a, const Endpoint& b) {
                     if (a.timed != b.timed) return a.timed;
                     if (bySlack && worstSlack(a) != worstSlack(b))
                       return worstSlack(a) < worstSlack(b);
                     if (a.longest != b.longest) return a.longest > b.longest;
                     if (a.node.id != b.node.id) return a.node.id < b.node.id;
                     return !a.cut && b.cut;
                   });
  if (report.options.histogram)
    report.histogram = histogramOf(report.endpoints, *report.options.histogram);
  if (!report.options.endpoints) {
    report.endpoints.clear();
  } else if (report.options.violators) {
    std::erase_if(report.endpoints, [](const Endpoint& row) { return worstSlack(row) >= 0; });
  }
}

void writeSide(const Report& report, const Side& side, ReportWriter& writer) {
  const std::size_t shown = side.shown(report.options.violators);
  writer.beginPaths(report, side, shown);
  for (std::size_t i = 0; i < shown && !writer.stopped(); ++i) {
    const FoundPath& found = side.found[i];
    const std::vector<Piece> pieces = side.search->pieces(found);
    writer.path(report, PathView{side, i, found, side.slackOf(found.delay), pieces});
  }
  writer.endPaths(report, side);
}

}  // namespace

Report buildReport(ArrivalGraph& graph, const tools::GateFileNotes& notes, const Options& options,
                   std::string file) {
  Report report;
  report.file = std::move(file);
  report.notes = &notes;
  report.cutInputs.insert(notes.cutInputs.begin(), notes.cutInputs.end());
  report.options = options;
  Counts& counts = report.counts;
  counts.nodes = graph.size();
  counts.inputs = graph.inputCount();
  counts.gates = graph.gateCount();
  counts.edges = graph.fanoutCount();
  counts.untimed = graph.untimedCount();
  const std::uint32_t output = graph.outputNode();
  const Gate& outputNode = graph.gate(output);
  counts.outputs = static_cast<std::uint64_t>(graph.inEnd(output) - graph.inBegin(output));
  for (auto [side, measure, delay, required] :
       {std::tuple{&report.longest, Measure::Longest, outputNode.maxArrival, options.required},
        std::tuple{&report.shortest, Measure::Shortest, outputNode.minArrival,
                   options.minRequired}}) {
    side->measure = measure;
    side->delay = delay;
    side->required = required;
    side->search = std::make_unique<PathSearch>(graph, measure);
  }
  // The longest paths, the larger part of the work on deep circuits, are
  // found on a thread of their own while this one finds the shortest and
  // the endpoint rows. They share the graph, which the search only reads
  // (pathStart's memo is this thread's).
  std::exception_ptr failed;
  std::thread longest([&] {
    try {
      report.longest.found = report.longest.search->find(options.top);
    } catch (...) {
      failed = std::current_exception();
    }
  });
  try {
    report.shortest.found = report.shortest.search->find(options.top);
    if (options.endpoints || options.histogram) addEndpoints(report, graph);
  } catch (...) {
    longest.join();
    throw;
  }
  longest.join();
  if (failed) std::rethrow_exception(failed);
  return report;
}

void writeReport(const Report& report, ReportWriter& writer) {
  writer.begin(report);
  writeSide(report, report.longest, writer);
  writeSide(report, report.shortest, writer);
  if (report.options.endpoints) writer.endpoints(report);
  if (report.options.histogram) writer.histogram(report);
  writer.end(report);
}

}  // namespace gatepaths
