// The gatepaths report: counts, the K longest and K shortest paths, the
// endpoint table and the histogram, as aligned text or as JSON.
#include "tools/gatepaths/report.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>
#ifdef __linux__
#include <sched.h>
#endif

#include "analysis/delay_analysis.h"

namespace gatepaths {

const char* typeName(const Gate& gate) {
  if (isInputNode(gate)) return "Input";
  if (gate.type == typeCode(GateType::Output)) return "Output";
  const char* word = gateTypeWord(gate.type);
  return word != nullptr ? word : "?";
}

namespace {

NodeRef refOf(const Gate& gate, const tools::GateFileNotes& notes,
              const std::unordered_set<std::int32_t>& cutInputs) {
  return {gate.id, notes.nameOf(gate.id), isInputNode(gate) && cutInputs.count(gate.id) != 0};
}

std::vector<Bin> histogramOf(const std::vector<Endpoint>& endpoints, int bins) {
  std::vector<Bin> histogram;
  std::vector<std::int64_t> values;
  for (const Endpoint& row : endpoints) {
    if (row.timed) values.push_back(row.longest);
  }
  if (values.empty() || bins <= 0) return histogram;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const std::int64_t span = *high - *low + 1;
  const std::int64_t width = (span + bins - 1) / bins;
  for (std::int64_t from = *low; from <= *high; from += width) {
    histogram.push_back({from, from + width - 1, 0});
  }
  for (std::int64_t value : values)
    histogram[static_cast<std::size_t>((value - *low) / width)].count++;
  return histogram;
}

std::string counted(std::uint64_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string nameText(const NodeRef& node) {
  return node.name != nullptr ? *node.name : std::to_string(node.id);
}

std::string fromText(const std::optional<NodeRef>& node) {
  if (!node) return "-";
  return nameText(*node) + (node->cut ? " (cut)" : "");
}

// Columns separated by two blanks; `right` marks the right-aligned ones.
std::string table(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right,
                  const std::string& indent) {
  std::vector<std::size_t> widths(right.size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line = indent;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string pad(widths[c] - row[c].size(), ' ');
      line += right[c] ? pad + row[c] : row[c] + pad;
      if (c + 1 < row.size()) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string nodeName(const Gate& gate, const tools::GateFileNotes& notes) {
  const std::string* name = notes.nameOf(gate.id);
  return name != nullptr ? *name : std::to_string(gate.id);
}

bool isCutInput(const Gate& gate, const std::unordered_set<std::int32_t>& cutInputs) {
  return isInputNode(gate) && cutInputs.count(gate.id) != 0;
}

std::string pathsText(const char* measure, std::int32_t delay, Report::Paths& paths,
                      const Report& report) {
  const tools::GateFileNotes& notes = *report.notes;
  const std::unordered_set<std::int32_t> cutInputs(notes.cutInputs.begin(), notes.cutInputs.end());
  std::string out = std::string("\n") + measure + " delay = " + std::to_string(delay);
  const std::size_t count = paths.found.size();
  if (report.options.top > 1)
    out += "; " + std::to_string(count) + " path" + (count == 1 ? "" : "s");
  out += "\n";
  const std::vector<std::uint32_t>& first = paths.search->firstPath();
  const std::vector<std::int32_t>& firstArrivals = paths.search->firstArrivals();
  for (std::size_t i = 0; i < count; ++i) {
    const FoundPath& path = paths.found[i];
    if (report.options.top > 1) {
      out += "\n  #" + std::to_string(i + 1) + "  delay " + std::to_string(path.delay) + "\n";
    }
    std::vector<std::vector<std::string>> rows = {{"node", "name", "type", "arrival"}};
    auto addNode = [&](const Gate& gate, std::int32_t arrival) {
      rows.push_back({std::to_string(gate.id), nodeName(gate, notes),
                      isCutInput(gate, cutInputs) ? "Cut input" : typeName(gate),
                      std::to_string(arrival)});
    };
    std::int32_t arrival = 0;
    for (const Piece& piece : paths.search->pieces(path)) {
      if (!piece.stretch) {
        addNode(paths.search->graph().gate(piece.node), piece.arrival);
      } else if (i == 0 || piece.last - piece.first + 1 <= kShownStretch) {
        const auto before =
            piece.first == 0 ? 0u : static_cast<std::uint32_t>(firstArrivals[piece.first - 1]);
        for (std::uint32_t n = piece.first; n <= piece.last; ++n) {
          const std::uint32_t gained = static_cast<std::uint32_t>(firstArrivals[n]) - before;
          addNode(paths.search->graph().gate(first[n]),
                  piece.first == 0
                      ? firstArrivals[n]
                      : static_cast<std::int32_t>(static_cast<std::uint32_t>(arrival) + gained));
        }
      } else {
        const Gate& from = paths.search->graph().gate(first[piece.first]);
        const Gate& to = paths.search->graph().gate(first[piece.last]);
        rows.push_back({"...", "path 1: " + nodeName(from, notes) + " .. " + nodeName(to, notes),
                        std::to_string(piece.last - piece.first + 1) + " nodes",
                        std::to_string(piece.arrival)});
      }
      arrival = piece.arrival;
    }
    out += table(rows, {true, false, false, true}, "    ");
  }
  return out;
}

}  // namespace

// Path 1's node objects, made once: the other paths run along stretches of
// it, copied whole where their arrivals agree with path 1's and head by head
// where they are shifted.
struct FirstPathJson {
  static constexpr std::size_t kHead = 64;  // heads up to this long are copied as one block
  std::string text;                 // the objects, comma separated, then kHead bytes of padding
  std::vector<std::size_t> heads;   // per node: where its object starts
  std::vector<std::size_t> digits;  // per node: where its arrival's digits start
  std::vector<std::size_t> ends;    // per node: one past its object
  /// An arrival's digits and the closing brace; the last byte is their length.
  using Arrival = std::array<char, 8>;
  std::vector<Arrival> arrivalText;  // for arrivals from 0 up
  /// Set when a name could not be written: `text` then ends where it starts.
  std::exception_ptr failed;
};

namespace {

// Bulk JSON into one buffer: numbers and fixed words written directly, names
// escaped by nlohmann. Given a file, the buffer goes out in large blocks;
// without one it grows and keeps the whole text, for a thread that renders a
// part of the document which another writes out.
class JsonWriter {
 public:
  explicit JsonWriter(std::FILE* file) : file_(file), buffer_(new char[kCapacity]) {}
  JsonWriter() : JsonWriter(nullptr) {}
  ~JsonWriter() {
    if (file_ != nullptr) flush();
  }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  [[nodiscard]] std::string_view text() const { return {buffer_.get(), used_}; }
  void clear() { used_ = 0; }

  void raw(std::string_view text) {
    if (text.size() > capacity_ - used_) {
      if (file_ == nullptr) {
        grow(text.size());
      } else {
        flush();
        if (text.size() >= capacity_) {
          // A long stretch of a path goes out from where it is kept.
          ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), file_) == text.size();
          return;
        }
      }
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  /// Text kept elsewhere: a long one goes out from there, after the buffer.
  void passOn(std::string_view text) {
    if (file_ == nullptr || text.size() < kCapacity / 16) {
      raw(text);
      return;
    }
    flush();
    ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), file_) == text.size();
  }
  bool flush() {
    if (file_ == nullptr) return true;
    ok_ = ok_ && std::fwrite(buffer_.get(), 1, used_, file_) == used_;
    used_ = 0;
    return ok_;
  }
  void number(std::int64_t value) {
    char* at = room(kDigits);
    used_ += static_cast<std::size_t>(std::to_chars(at, at + kDigits, value).ptr - at);
  }
  void string(const std::string* text) {
    if (text == nullptr) {
      raw("null");
    } else {
      raw(nlohmann::json(*text).dump());
    }
  }
  void node(const NodeRef& node) {
    raw("{\"id\":");
    number(node.id);
    raw(",\"name\":");
    string(node.name);
  }
  /// Nodes `first` to `last` of path 1, each with its arrival plus `shift`
  /// (modulo 2^32, as the arrivals add up), after a comma if `comma`.
  void shiftedStretch(const FirstPathJson& path, const std::int32_t* arrivals, std::uint32_t first,
                      std::uint32_t last, std::uint32_t shift, bool comma) {
    const char* text = path.text.data();
    for (std::uint32_t i = first; i <= last; ++i) {
      const std::size_t length = path.digits[i] - path.heads[i];
      const auto arrival = static_cast<std::uint32_t>(arrivals[i]) + shift;
      if (length > FirstPathJson::kHead || arrival >= path.arrivalText.size()) {
        if (comma) raw(",");
        raw(std::string_view(text + path.heads[i], length));
        number(static_cast<std::int32_t>(arrival));
        raw("}");
        comma = true;
        continue;
      }
      // Whole blocks of fixed size: the bytes past the object are overwritten.
      char* at = room(kBlock);
      char* const start = at;
      *at = ',';
      at += comma ? 1 : 0;
      comma = true;
      std::memcpy(at, text + path.heads[i], FirstPathJson::kHead);
      at += length;
      const FirstPathJson::Arrival& digits = path.arrivalText[arrival];
      std::memcpy(at, digits.data(), digits.size());
      at += static_cast<unsigned char>(digits.back());
      used_ += static_cast<std::size_t>(at - start);
    }
  }

 private:
  // Where `bytes` more may be written.
  char* room(std::size_t bytes) {
    if (bytes > capacity_ - used_) {
      if (file_ == nullptr) {
        grow(bytes);
      } else {
        flush();
      }
    }
    return buffer_.get() + used_;
  }
  void grow(std::size_t bytes) {
    const std::size_t capacity = std::max(2 * capacity_, used_ + bytes);
    std::unique_ptr<char[]> grown(new char[capacity]);
    std::memcpy(grown.get(), buffer_.get(), used_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  }

  // Small enough to stay in the cache; a whole document may be gigabytes.
  static constexpr std::size_t kCapacity = 1 << 18;
  static constexpr std::size_t kDigits = 24;
  static constexpr std::size_t kBlock = 1 + FirstPathJson::kHead + sizeof(FirstPathJson::Arrival);
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;  // capacity_ bytes, released with the writer
  std::size_t capacity_ = kCapacity;
  std::size_t used_ = 0;
  bool ok_ = true;
};

// A node object up to its arrival's digits, appended to `out`. Should its
// name not be valid UTF-8, nlohmann throws and `out` ends after "name":.
void appendHead(std::string& out, const Gate& gate, const std::string* name,
                const std::unordered_set<std::int32_t>& cutInputs) {
  char digits[16];
  out += "{\"id\":";
  out.append(digits, std::to_chars(digits, digits + sizeof digits, gate.id).ptr);
  out += ",\"name\":";
  if (name == nullptr) {
    out += "null";
  } else {
    out += nlohmann::json(*name).dump();
  }
  out += ",\"type\":\"";
  out += typeName(gate);
  // Only an input node can be a cut flip-flop output: others leave "cut" out.
  out += !isInputNode(gate)            ? "\""
         : isCutInput(gate, cutInputs) ? "\",\"cut\":true"
                                       : "\",\"cut\":false";
  out += ",\"arrival\":";
}

// Made before the document is written, so a failure is kept for the moment
// the document reaches it. `alone`: no other path will be written, so no
// arrival texts are needed.
std::shared_ptr<const FirstPathJson> firstPathJson(const PathSearch& search,
                                                   const tools::GateFileNotes& notes, bool alone) {
  const std::unordered_set<std::int32_t> cutInputs(notes.cutInputs.begin(), notes.cutInputs.end());
  auto first = std::make_shared<FirstPathJson>();
  const std::vector<std::uint32_t>& nodes = search.firstPath();
  const std::vector<std::int32_t>& arrivals = search.firstArrivals();
  first->heads.reserve(nodes.size());
  first->digits.reserve(nodes.size());
  first->ends.reserve(nodes.size());
  first->text.reserve(nodes.size() * 48 + FirstPathJson::kHead);
  try {
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      if (n > 0) first->text += ',';
      const Gate& gate = search.graph().gate(nodes[n]);
      first->heads.push_back(first->text.size());
      appendHead(first->text, gate, notes.nameOf(gate.id), cutInputs);
      first->digits.push_back(first->text.size());
      char digits[16];
      first->text.append(digits, std::to_chars(digits, digits + sizeof digits, arrivals[n]).ptr);
      first->text += '}';
      first->ends.push_back(first->text.size());
    }
  } catch (...) {
    first->failed = std::current_exception();
    return first;
  }
  first->text.append(FirstPathJson::kHead, ' ');
  if (alone) return first;
  // The arrivals of the paths that run along path 1 are mostly below its delay.
  const std::int32_t most =
      arrivals.empty() ? 0 : *std::max_element(arrivals.begin(), arrivals.end());
  const auto count =
      static_cast<std::size_t>(std::min<std::int64_t>(std::max(most, 0) + 1, 999999));
  first->arrivalText.resize(count);
  for (std::size_t value = 0; value < count; ++value) {
    FirstPathJson::Arrival& text = first->arrivalText[value];
    char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    *end++ = '}';
    text.back() = static_cast<char>(end - text.data());
  }
  return first;
}

// appendHead, and on its failure the document up to there still written.
void appendHead(std::string& out, JsonWriter& json, const Gate& gate, const std::string* name,
                const std::unordered_set<std::int32_t>& cutInputs) {
  try {
    appendHead(out, gate, name, cutInputs);
  } catch (...) {
    json.raw(out);
    throw;
  }
}

// One write of a paths section: a path's opening with its delay, a node off
// path 1, a stretch of path 1 (a long one in several parts) or a path's end.
struct Step {
  enum class Kind : std::uint8_t { Open, Node, Stretch, Close };
  Kind kind = Kind::Open;
  bool comma = false;
  std::uint32_t first = 0;  // Node: the node; Stretch: from this node of path 1
  std::uint32_t last = 0;   // Stretch: to this one
  std::int32_t value = 0;   // Open: the delay; Node: the arrival; Stretch: the shift
};

// What the steps read, none of which changes while they are written.
struct StepContext {
  const ArrivalGraph& graph;
  const tools::GateFileNotes& notes;
  const std::unordered_set<std::int32_t>& cutInputs;
  const FirstPathJson& first;
  const std::int32_t* arrivals;  // along path 1
};

void writeStep(JsonWriter& json, const Step& step, const StepContext& context, std::string& head) {
  switch (step.kind) {
    case Step::Kind::Open:
      json.raw(step.comma ? ",{\"delay\":" : "{\"delay\":");
      json.number(step.value);
      json.raw(",\"nodes\":[");
      return;
    case Step::Kind::Close:
      json.raw("]}");
      return;
    case Step::Kind::Node: {
      const Gate& gate = context.graph.gate(step.first);
      head.clear();
      if (step.comma) head += ',';
      appendHead(head, json, gate, context.notes.nameOf(gate.id), context.cutInputs);
      json.raw(head);
      json.number(step.value);
      json.raw("}");
      return;
    }
    case Step::Kind::Stretch: {
      const FirstPathJson& first = context.first;
      if (step.value == 0) {
        if (step.comma) json.raw(",");
        const std::size_t from = first.heads[step.first];
        json.raw(std::string_view(first.text).substr(from, first.ends[step.last] - from));
      } else {
        json.shiftedStretch(first, context.arrivals, step.first, step.last,
                            static_cast<std::uint32_t>(step.value), step.comma);
      }
      return;
    }
  }
}

// The nodes a step writes, as a measure of its work.
std::uint64_t weightOf(const Step& step) {
  return step.kind == Step::Kind::Stretch ? std::uint64_t{step.last - step.first} + 1 : 1;
}

// Parts of a stretch and tasks of the threads hold about this many nodes:
// some hundreds of kilobytes of text, so that a handful of buffers in turn
// stay in the cache's reach and the hand-over costs little per node.
constexpr std::uint32_t kTaskNodes = 8192;
// Below this many nodes a document is written by one thread.
constexpr std::uint64_t kParallelNodes = 65536;

// Every step after the opening of path 1, in document order.
std::vector<Step> pathSteps(Report::Paths& paths) {
  PathSearch& search = *paths.search;
  const std::vector<std::int32_t>& arrivals = search.firstArrivals();
  std::vector<Step> steps;
  for (std::size_t i = 0; i < paths.found.size(); ++i) {
    if (i > 0) steps.push_back({Step::Kind::Open, true, 0, 0, paths.found[i].delay});
    bool comma = false;
    std::int32_t arrival = 0;
    for (const Piece& piece : search.pieces(paths.found[i])) {
      if (!piece.stretch) {
        steps.push_back({Step::Kind::Node, comma, piece.node, 0, piece.arrival});
      } else {
        const std::uint32_t shift = piece.first == 0
                                        ? 0u
                                        : static_cast<std::uint32_t>(arrival) -
                                              static_cast<std::uint32_t>(arrivals[piece.first - 1]);
        for (std::uint32_t from = piece.first;; from += kTaskNodes) {
          const std::uint32_t to =
              piece.last - from < kTaskNodes ? piece.last : from + kTaskNodes - 1;
          steps.push_back({Step::Kind::Stretch, comma || from != piece.first, from, to,
                           static_cast<std::int32_t>(shift)});
          if (to == piece.last) break;
        }
      }
      comma = true;
      arrival = piece.arrival;
    }
    steps.push_back({Step::Kind::Close});
  }
  return steps;
}

// Processors this process may run on.
unsigned usableProcessors() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// Writes the steps in order, rendered by `workers` threads into a ring of
// buffers that this thread writes out in turn. A buffer is reused once
// written, so the memory stays a few megabytes however long the document;
// a failed step's text up to the failure is written, then its exception
// rethrown, as if the steps had been written here one by one. Each slot of
// the ring has its own signals, so that a hand-over wakes only the thread
// that waits for that slot.
void writeStepsInParallel(JsonWriter& json, const std::vector<Step>& steps,
                          const StepContext& context, unsigned workers) {
  std::vector<std::size_t> taskEnds;  // one past each task's last step
  std::uint64_t weight = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    weight += weightOf(steps[i]);
    if (weight >= kTaskNodes || i + 1 == steps.size()) {
      taskEnds.push_back(i + 1);
      weight = 0;
    }
  }
  struct Slot {
    JsonWriter text;
    std::size_t task = SIZE_MAX;  // the task whose text it holds
    std::size_t free = 0;         // the first task that may use it
    std::exception_ptr failed;
    std::condition_variable filled;
    std::condition_variable emptied;
  };
  const std::size_t tasks = taskEnds.size();
  const std::size_t ringSize = 2 * std::size_t{workers};
  const std::unique_ptr<Slot[]> ring(new Slot[ringSize]);
  std::mutex mutex;
  std::atomic<std::size_t> next = 0;  // the next task to take
  bool stop = false;
  auto work = [&] {
    std::string head;
    for (;;) {
      const std::size_t task = next++;
      if (task >= tasks) return;
      Slot& slot = ring[task % ringSize];
      {
        std::unique_lock lock(mutex);
        slot.emptied.wait(lock, [&] { return stop || slot.free == task; });
        if (stop) return;
      }
      slot.text.clear();
      std::exception_ptr failed;
      try {
        for (std::size_t i = task == 0 ? 0 : taskEnds[task - 1]; i < taskEnds[task]; ++i)
          writeStep(slot.text, steps[i], context, head);
      } catch (...) {
        failed = std::current_exception();
      }
      {
        const std::lock_guard lock(mutex);
        slot.task = task;
        slot.failed = failed;
      }
      slot.filled.notify_one();
    }
  };
  for (std::size_t i = 0; i < ringSize; ++i) ring[i].free = i;
  std::vector<std::thread> threads;
  // Stops and joins the workers however this function is left.
  struct Joiner {
    std::vector<std::thread>& threads;
    std::mutex& mutex;
    bool& stop;
    Slot* ring;
    std::size_t ringSize;
    ~Joiner() {
      {
        const std::lock_guard lock(mutex);
        stop = true;
      }
      for (std::size_t i = 0; i < ringSize; ++i) ring[i].emptied.notify_all();
      for (std::thread& thread : threads) thread.join();
    }
  } joiner{threads, mutex, stop, ring.get(), ringSize};
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back(work);
  for (std::size_t task = 0; task < tasks; ++task) {
    Slot& slot = ring[task % ringSize];
    {
      std::unique_lock lock(mutex);
      slot.filled.wait(lock, [&] { return slot.task == task; });
    }
    json.passOn(slot.text.text());
    if (slot.failed) std::rethrow_exception(slot.failed);
    {
      const std::lock_guard lock(mutex);
      slot.free = task + ringSize;
    }
    slot.emptied.notify_all();
  }
}

void pathsJson(JsonWriter& json, std::int32_t delay, Report::Paths& paths, const Report& report) {
  const std::unordered_set<std::int32_t> cutInputs(report.notes->cutInputs.begin(),
                                                   report.notes->cutInputs.end());
  PathSearch& search = *paths.search;
  json.raw("{\"delay\":");
  json.number(delay);
  json.raw(",\"paths\":[");
  if (!paths.found.empty()) {
    json.raw("{\"delay\":");
    json.number(paths.found[0].delay);
    json.raw(",\"nodes\":[");
    const std::shared_ptr<const FirstPathJson> made =
        paths.json ? paths.json : firstPathJson(search, *report.notes, paths.found.size() == 1);
    const FirstPathJson& first = *made;
    if (first.failed) {
      json.raw(first.text);
      std::rethrow_exception(first.failed);
    }
    const std::vector<Step> steps = pathSteps(paths);
    const StepContext context{search.graph(), *report.notes, cutInputs, first,
                              search.firstArrivals().data()};
    std::uint64_t weight = 0;
    for (const Step& step : steps) weight += weightOf(step);
    // Threads pay for themselves only on a large document.
    const unsigned workers = std::min(usableProcessors(), 8u);
    if (workers > 1 && weight >= kParallelNodes) {
      writeStepsInParallel(json, steps, context, workers);
    } else {
      std::string head;  // of a node off path 1
      for (const Step& step : steps) writeStep(json, step, context, head);
    }
  }
  json.raw("]}");
}

// The endpoint rows and the histogram.
void addEndpoints(Report& report, ArrivalGraph& graph) {
  const tools::GateFileNotes& notes = *report.notes;
  const Options& options = report.options;
  const std::uint32_t output = graph.outputNode();
  const std::unordered_set<std::int32_t> cutInputs(notes.cutInputs.begin(), notes.cutInputs.end());
  std::unordered_map<std::int32_t, std::size_t> cutLeft;  // the file's last OUT entries
  for (std::int32_t id : notes.cutOutputs) cutLeft[id]++;
  for (const std::uint32_t* at = graph.inBegin(output); at != graph.inEnd(output); ++at) {
    const Gate& gate = graph.gate(*at);
    Endpoint row;
    row.node = refOf(gate, notes, cutInputs);
    auto left = cutLeft.find(gate.id);
    if (left != cutLeft.end() && left->second > 0) {
      row.cut = true;
      left->second--;
    }
    row.timed = graph.timed(*at);
    if (row.timed) {
      row.longest = passedArrival(gate, gate.maxArrival);
      row.shortest = passedArrival(gate, gate.minArrival);
      for (auto [measure, from] : {std::pair{Measure::Longest, &row.longestFrom},
                                   std::pair{Measure::Shortest, &row.shortestFrom}}) {
        const std::uint32_t start = graph.pathStart(*at, measure);
        if (start != ArrivalGraph::kNone) *from = refOf(graph.gate(start), notes, cutInputs);
      }
    }
    report.endpoints.push_back(row);
  }
  std::stable_sort(report.endpoints.begin(), report.endpoints.end(),
                   [](const Endpoint& a, const Endpoint& b) {
                     if (a.timed != b.timed) return a.timed;
                     if (a.longest != b.longest) return a.longest > b.longest;
                     if (a.node.id != b.node.id) return a.node.id < b.node.id;
                     return !a.cut && b.cut;
                   });
  if (options.histogram) report.histogram = histogramOf(report.endpoints, *options.histogram);
  if (!options.endpoints) report.endpoints.clear();
}

}  // namespace

Report buildReport(ArrivalGraph& graph, const tools::GateFileNotes& notes, const Options& options,
                   std::string file) {
  Report report;
  report.file = std::move(file);
  report.notes = &notes;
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
  report.longestDelay = outputNode.maxArrival;
  report.shortestDelay = outputNode.minArrival;
  // The longest paths, the larger part of the work on deep circuits, are
  // found on a thread of their own while this one finds the shortest, makes
  // the JSON text of both paths 1 and the endpoint rows. They share the
  // graph, which the search only reads (pathStart's memo is this thread's),
  // and path 1 of the longest, marked here before the thread starts.
  report.longest.search = std::make_unique<PathSearch>(graph, Measure::Longest);
  report.shortest.search = std::make_unique<PathSearch>(graph, Measure::Shortest);
  if (options.json) (void)report.longest.search->firstPath();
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
    if (options.json) {
      report.shortest.json = firstPathJson(*report.shortest.search, notes, options.top == 1);
      report.longest.json = firstPathJson(*report.longest.search, notes, options.top == 1);
    }
    if (options.endpoints || options.histogram) addEndpoints(report, graph);
  } catch (...) {
    longest.join();
    throw;
  }
  longest.join();
  if (failed) std::rethrow_exception(failed);
  return report;
}

std::string textReport(Report& report) {
  const Counts& counts = report.counts;
  std::string out = report.file + ": " + counted(counts.inputs, "input") + ", " +
                    counted(counts.gates, "gate") + ", " + counted(counts.outputs, "output") +
                    ", " + counted(counts.edges, "edge") + "\n";
  out += pathsText("Longest", report.longestDelay, report.longest, report);
  out += pathsText("Shortest", report.shortestDelay, report.shortest, report);
  if (report.options.endpoints) {
    out += "\nEndpoints, worst first:\n";
    std::vector<std::vector<std::string>> rows = {
        {"node", "name", "kind", "longest", "from", "shortest", "from"}};
    for (const Endpoint& row : report.endpoints) {
      rows.push_back({std::to_string(row.node.id), nameText(row.node), row.cut ? "cut" : "primary",
                      row.timed ? std::to_string(row.longest) : "-", fromText(row.longestFrom),
                      row.timed ? std::to_string(row.shortest) : "-", fromText(row.shortestFrom)});
    }
    out += table(rows, {true, false, false, true, false, true, false}, "  ");
  }
  if (report.options.histogram) {
    out += "\nLongest delays of the endpoints:\n";
    std::uint64_t most = 0;
    for (const Bin& bin : report.histogram) most = std::max(most, bin.count);
    std::vector<std::vector<std::string>> rows;
    for (const Bin& bin : report.histogram) {
      const std::uint64_t bar = most == 0 ? 0 : (bin.count * 40 + most - 1) / most;
      rows.push_back({std::to_string(bin.low), "-", std::to_string(bin.high),
                      std::to_string(bin.count), std::string(bar, '#')});
    }
    out += table(rows, {true, false, true, true, false}, "  ");
  }
  return out;
}

bool jsonReport(Report& report, std::FILE* out) {
  const Counts& counts = report.counts;
  JsonWriter json(out);
  json.raw("{\"format\":\"gatepaths\",\"version\":");
  json.number(kSchemaVersion);
  json.raw(",\"file\":");
  json.string(&report.file);
  const nlohmann::ordered_json countsJson = {{"nodes", counts.nodes}, {"inputs", counts.inputs},
                                             {"gates", counts.gates}, {"outputs", counts.outputs},
                                             {"edges", counts.edges}, {"untimed", counts.untimed}};
  json.raw(",\"counts\":" + countsJson.dump());
  json.raw(",\"longest\":");
  pathsJson(json, report.longestDelay, report.longest, report);
  json.raw(",\"shortest\":");
  pathsJson(json, report.shortestDelay, report.shortest, report);
  if (report.options.endpoints) {
    json.raw(",\"endpoints\":[");
    bool comma = false;
    for (const Endpoint& row : report.endpoints) {
      if (comma) json.raw(",");
      comma = true;
      json.node(row.node);
      json.raw(row.cut ? ",\"kind\":\"cut\"" : ",\"kind\":\"primary\"");
      json.raw(row.timed ? ",\"timed\":true,\"longest\":" : ",\"timed\":false,\"longest\":null");
      if (row.timed) json.number(row.longest);
      json.raw(",\"shortest\":");
      if (row.timed) {
        json.number(row.shortest);
      } else {
        json.raw("null");
      }
      for (auto [key, from] : {std::pair{",\"longest_from\":", &row.longestFrom},
                               std::pair{",\"shortest_from\":", &row.shortestFrom}}) {
        json.raw(key);
        if (!*from) {
          json.raw("null");
          continue;
        }
        json.node(**from);
        json.raw((*from)->cut ? ",\"kind\":\"cut\"}" : ",\"kind\":\"input\"}");
      }
      json.raw("}");
    }
    json.raw("]");
  }
  if (report.options.histogram) {
    nlohmann::ordered_json bins = nlohmann::ordered_json::array();
    for (const Bin& bin : report.histogram) {
      bins.push_back({{"low", bin.low}, {"high", bin.high}, {"count", bin.count}});
    }
    json.raw(",\"histogram\":" + bins.dump());
  }
  json.raw("}\n");
  return json.flush();
}

}  // namespace gatepaths
