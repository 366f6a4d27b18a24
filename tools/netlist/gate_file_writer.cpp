// Whole-netlist checks, numbering, dependency order and the gate file text.
#include "tools/netlist/gate_file_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "circuit/gate.h"
#include "tools/common/files.h"
#include "tools/common/text.h"
#include "tools/netlist/topological_order.h"

namespace netlist {

namespace {

// Every written line, its line feed included, stays under 200 characters.
constexpr std::size_t kMaxLineText = 198;
constexpr std::int64_t kMaxNumber = INT32_MAX;

std::string shownName(const Netlist& netlist, SignalId id) {
  const std::string_view name = signalName(netlist, id);
  return name.empty() ? "(unnamed " + std::to_string(id) + ")" : std::string(name);
}

bool checkDefined(const Netlist& netlist, Diagnostics& diagnostics) {
  const Signal* first = nullptr;
  SignalId firstId = 0;
  for (SignalId id = 0; id < netlist.signals.size(); ++id) {
    const Signal& signal = netlist.signals[id];
    if (signal.definedOn != 0) continue;
    if (first == nullptr || signal.firstUsedOn < first->firstUsedOn) {
      first = &signal;
      firstId = id;
    }
  }
  if (first == nullptr) return true;
  diagnostics.error(first->firstUsedOn, "undefined signal " + quoted(shownName(netlist, firstId)));
  return false;
}

// Logic gates in dependency order: each gate after the gates that feed it,
// otherwise in the order of their definitions (by position, or as defined
// when the netlist says so), so a file already in order keeps it.
// Iterative depth-first search; a gate met again while still on the stack
// closes a loop.
bool orderGates(const Netlist& netlist, std::vector<SignalId>& order, Diagnostics& diagnostics) {
  std::vector<SignalId> byDefinition;
  for (SignalId id = 0; id < netlist.signals.size(); ++id) {
    if (netlist.signals[id].kind == SignalKind::Logic) byDefinition.push_back(id);
  }
  const auto earlier = [&](SignalId a, SignalId b) {
    return netlist.signals[a].definedOn < netlist.signals[b].definedOn;
  };
  if (!netlist.definedInOrder &&
      !std::is_sorted(byDefinition.begin(), byDefinition.end(), earlier)) {
    std::stable_sort(byDefinition.begin(), byDefinition.end(), earlier);
  }
  std::vector<std::uint32_t> loop;
  const auto degree = [&](SignalId id) { return netlist.signals[id].faninCount; };
  const auto source = [&](SignalId id, std::uint32_t k) {
    const SignalId input = netlist.fanin[netlist.signals[id].faninBegin + k];
    return netlist.signals[input].kind == SignalKind::Logic ? input : kNoNode;
  };
  if (topologicalOrder(netlist.signals.size(), byDefinition, degree, source, order, loop)) {
    return true;
  }
  diagnostics.error(
      netlist.signals[loop.front()].definedOn,
      "combinational loop: " + loopText(loop, [&](SignalId id) { return shownName(netlist, id); }));
  return false;
}

// A name that is a positive gate number written the way the gate file writes
// it: decimal digits without a leading zero, at most 2^31 - 1.
bool numericValue(std::string_view name, std::int64_t& value) {
  if (name.empty() || name.size() > 10 || name[0] == '0') return false;
  value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= kMaxNumber;
}

// Numbers kept by numeric names are taken; fresh numbers come after every
// number handed out before, skipping taken ones.
struct Numbering {
  std::unordered_set<std::int64_t> taken;
  std::int64_t nextFresh = 1;

  std::int64_t fresh() {
    while (taken.count(nextFresh) != 0) ++nextFresh;
    return nextFresh++;
  }
};

std::size_t digits(std::int64_t number) {
  std::size_t count = 1;
  while (number >= 10) {
    number /= 10;
    ++count;
  }
  return count;
}

void appendNumber(std::string& out, std::int64_t number) {
  char text[24];
  char* end = text + sizeof text;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  out.append(at, static_cast<std::size_t>(end - at));
}

// Appends `items` after `head` on as many lines as it takes; false when an
// item does not fit on a line of its own.
// The lines of one list block, `head` opening each, filled item by item so
// that a long block need not be held whole (the `! names:` and `! cells:`
// of 10^6 cells were 150 MB as a vector of items).
class ListLines {
 public:
  ListLines(std::string& out, const char* head) : out_(out), head_(head) {}

  /// False when the item does not fit on a line of its own.
  [[nodiscard]] bool add(std::string_view item) {
    if (std::strlen(head_) + 1 + item.size() > kMaxLineText) return false;
    if (!line_.empty() && line_.size() + 1 + item.size() > kMaxLineText) finishLine();
    if (line_.empty()) line_ = head_;
    line_ += ' ';
    line_ += item;
    return true;
  }
  void finish() {
    if (!line_.empty()) finishLine();
  }

 private:
  void finishLine() {
    out_ += line_;
    out_ += '\n';
    line_.clear();
  }

  std::string& out_;
  const char* head_;
  std::string line_;
};

[[nodiscard]] bool writeList(std::string& out, const char* head,
                             const std::vector<std::string>& items) {
  ListLines lines(out, head);
  for (const std::string& item : items) {
    if (!lines.add(item)) return false;
  }
  lines.finish();
  return true;
}

// The same for numbers, without building their text first.
void writeNumberList(std::string& out, const char* head, const std::vector<std::int64_t>& items) {
  std::size_t length = 0;
  const std::size_t headLength = std::strlen(head);
  for (std::int64_t item : items) {
    if (length != 0 && length + 1 + digits(item) > kMaxLineText) {
      out += '\n';
      length = 0;
    }
    if (length == 0) {
      out += head;
      length = headLength;
    }
    out += ' ';
    appendNumber(out, item);
    length += 1 + digits(item);
  }
  if (length != 0) out += '\n';
}

std::size_t gateLineLength(std::int64_t number, const char* type,
                           const std::vector<std::int64_t>& fanin) {
  std::size_t length = digits(number) + 1 + std::strlen(type);
  for (std::int64_t source : fanin) length += 1 + digits(source);
  return length;
}

void writeGateLine(std::string& out, std::int64_t number, const char* type,
                   const std::vector<std::int64_t>& fanin) {
  appendNumber(out, number);
  out += ' ';
  out += type;
  for (std::int64_t source : fanin) {
    out += ' ';
    appendNumber(out, source);
  }
  out += '\n';
}

// The type of the parts a wide gate is split into: the same function
// without the final inversion.
std::int32_t partType(std::int32_t type) {
  if (type == typeCode(GateType::Nand)) return typeCode(GateType::And);
  if (type == typeCode(GateType::Nor)) return typeCode(GateType::Or);
  if (type == typeCode(GateType::Xnor)) return typeCode(GateType::Xor);
  return type;
}

// Writes through `sink` in blocks of about a megabyte, so that the text of
// a large circuit is never held whole.
class Writer {
 public:
  Writer(const Netlist& netlist, const GateFileSink& sink)
      : netlist_(netlist), sink_(sink), hasFunction_(netlist.signals.size(), false) {
    for (const NodeNote& note : netlist.functions) hasFunction_[note.signal] = true;
  }

  [[nodiscard]] bool write(const WriteOptions& options, const std::vector<SignalId>& gates);
  [[nodiscard]] const std::string& failure() const { return failure_; }
  [[nodiscard]] bool sinkFailed() const { return sinkFailed_; }

 private:
  [[nodiscard]] bool assignNumbers(const std::vector<SignalId>& gates);
  [[nodiscard]] bool countParts(const std::vector<SignalId>& gates, std::size_t& parts);
  [[nodiscard]] std::string summary(const WriteOptions& options, std::size_t gates,
                                    std::size_t parts) const;
  [[nodiscard]] bool writeNames(const std::vector<SignalId>& gates);
  [[nodiscard]] bool writeNoteList(const std::vector<NodeNote>& notes,
                                   const std::vector<SignalId>& gates, const char* head,
                                   const char* tooLong);
  [[nodiscard]] bool writeNotes(const std::vector<SignalId>& gates);
  [[nodiscard]] bool writeOutputPorts();
  [[nodiscard]] bool writeCutPins();
  [[nodiscard]] bool writeGate(std::string& body, SignalId id);
  [[nodiscard]] bool flush(bool always);

  const Netlist& netlist_;
  const GateFileSink& sink_;
  std::string block_;
  std::vector<std::uint32_t> number_;
  Numbering numbering_;
  std::size_t parts_ = 0;
  std::vector<std::int64_t> fanin_;
  std::vector<std::int64_t> next_;
  std::vector<bool> hasFunction_;
  std::string failure_;
  bool sinkFailed_ = false;

  bool fail(const char* message) {
    failure_ = message;
    return false;
  }
};

bool Writer::flush(bool always) {
  if (!always && block_.size() < (std::size_t{1} << 20)) return true;
  if (!block_.empty() && !sink_(block_)) {
    sinkFailed_ = true;
    return false;
  }
  block_.clear();
  return true;
}

bool Writer::assignNumbers(const std::vector<SignalId>& gates) {
  number_.assign(netlist_.signals.size(), 0);
  // Inputs, flip-flop outputs, then gates in dependency order.
  const std::vector<SignalId>* lists[] = {&netlist_.inputs, &netlist_.flipFlops, &gates};
  for (const auto* list : lists) {
    for (SignalId id : *list) {
      std::int64_t value = 0;
      if (numericValue(signalName(netlist_, id), value) && numbering_.taken.insert(value).second) {
        number_[id] = static_cast<std::uint32_t>(value);
      }
    }
  }
  for (const auto* list : lists) {
    for (SignalId id : *list) {
      if (number_[id] != 0) continue;
      const std::int64_t value = numbering_.fresh();
      if (value > kMaxNumber) return false;
      number_[id] = static_cast<std::uint32_t>(value);
    }
  }
  return true;
}

// A gate whose line would be too long is fed by a tree of parts of the same
// function: AND/NAND through AND parts, OR/NOR through OR parts, XOR/XNOR
// through XOR parts. A node with a function entry is not split: its entry
// names the inputs of its one line.
bool Writer::writeGate(std::string& body, SignalId id) {
  const Signal& signal = netlist_.signals[id];
  fanin_.clear();
  for (SignalId source : faninOf(netlist_, id)) fanin_.push_back(number_[source]);
  const char* type = gateTypeWord(signal.gateType);
  const std::int64_t number = number_[id];
  while (gateLineLength(number, type, fanin_) > kMaxLineText) {
    if (hasFunction_[id]) return fail("a cell with too many inputs for one gate line");
    const char* part = gateTypeWord(partType(signal.gateType));
    // Room on a part's line, counting its own number at the widest.
    const std::size_t room = kMaxLineText - digits(kMaxNumber) - 1 - std::strlen(part);
    next_.clear();
    std::size_t i = 0;
    std::vector<std::int64_t> group;
    while (i < fanin_.size()) {
      group.clear();
      std::size_t used = 0;
      while (i < fanin_.size() && (group.empty() || used + 1 + digits(fanin_[i]) <= room)) {
        used += 1 + digits(fanin_[i]);
        group.push_back(fanin_[i++]);
      }
      if (group.size() == 1) {
        next_.push_back(group.front());
        continue;
      }
      const std::int64_t partNumber = numbering_.fresh();
      if (partNumber > kMaxNumber) return fail("too many signals");
      writeGateLine(body, partNumber, part, group);
      ++parts_;
      next_.push_back(partNumber);
    }
    fanin_.swap(next_);
  }
  writeGateLine(body, number, type, fanin_);
  return true;
}

bool isPrintable(std::string_view text) {
  for (char c : text) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// The summary counts the parts of wide gates: a dry run of those gates
// only, from the same numbering state, tells how many.
bool Writer::countParts(const std::vector<SignalId>& gates, std::size_t& parts) {
  const Numbering saved = numbering_;
  std::string scratch;
  for (SignalId id : gates) {
    if (netlist_.signals[id].faninCount < 16) continue;  // fits on a line
    scratch.clear();
    if (!writeGate(scratch, id)) return false;
  }
  numbering_ = saved;
  parts = parts_;
  parts_ = 0;
  return true;
}

std::string Writer::summary(const WriteOptions& options, std::size_t gates,
                            std::size_t parts) const {
  std::string line = "! " + options.tool;
  const std::string name =
      options.source == "-" ? "standard input" : tools::baseName(options.source);
  if (name.size() <= 100 && isPrintable(name)) line += " from " + name;
  line += ": " + tools::counted(netlist_.inputs.size(), "input") + ", " +
          tools::counted(gates, "gate") + ", " + tools::counted(netlist_.outputs.size(), "output");
  if (!netlist_.flipFlops.empty()) {
    line += "; " + std::to_string(netlist_.flipFlops.size()) + " " +
            (netlist_.flipFlops.size() == 1 ? options.flipFlopOne : options.flipFlopMany) + " cut";
  }
  if (parts > 0) line += "; " + tools::counted(parts, "part") + " of wide gates";
  if (netlist_.skippedCells > 0) {
    line += "; " + tools::counted(netlist_.skippedCells, "cell") + " without logic skipped";
  }
  if (netlist_.unreadCellOutputs > 0) {
    line += "; " + tools::counted(netlist_.unreadCellOutputs, "cell output") +
            (netlist_.unreadCellOutputs == 1 ? " that reaches" : " that reach") +
            " no output or flip-flop left out";
  }
  return line + "\n";
}

// `! names:`: every named node whose name is not its number, then the output
// ports named apart from the signal that drives them.
bool Writer::writeNames(const std::vector<SignalId>& gates) {
  ListLines lines(block_, "! names:");
  const auto add = [&](std::string_view name, SignalId id) {
    std::string number;
    appendNumber(number, number_[id]);
    if (name == number) return true;
    return (lines.add(std::string(name) + "=" + number) ||
            fail("a name too long for a `! names:` line")) &&
           flush(false);
  };
  const std::vector<SignalId>* lists[] = {&netlist_.inputs, &netlist_.flipFlops, &gates};
  for (const auto* list : lists) {
    for (SignalId id : *list) {
      const std::string_view signal = signalName(netlist_, id);
      if (!signal.empty() && !add(signal, id)) return false;
    }
  }
  for (const OutputPort& port : netlist_.outputs) {
    if (port.name.empty() || port.name == signalName(netlist_, port.signal)) continue;
    if (!add(port.name, port.signal)) return false;
  }
  lines.finish();
  return true;
}

// `TEXT=N` for each note whose node is written, in the order of `! names:`;
// a later note for one node wins.
bool Writer::writeNoteList(const std::vector<NodeNote>& notes, const std::vector<SignalId>& gates,
                           const char* head, const char* tooLong) {
  if (notes.empty()) return true;
  std::vector<const NodeNote*> byNode(netlist_.signals.size(), nullptr);
  for (const NodeNote& note : notes) byNode[note.signal] = &note;
  ListLines lines(block_, head);
  const std::vector<SignalId>* lists[] = {&netlist_.inputs, &netlist_.flipFlops, &gates};
  for (const auto* list : lists) {
    for (SignalId id : *list) {
      if (byNode[id] == nullptr) continue;
      std::string item(std::string_view(netlist_.noteText)
                           .substr(byNode[id]->textBegin, byNode[id]->textLength));
      item += '=';
      appendNumber(item, number_[id]);
      if (!lines.add(item)) return fail(tooLong);
      if (!flush(false)) return false;
    }
  }
  lines.finish();
  return true;
}

// `! output ports:`, when a port is named apart from its signal: every
// output port as NAME=N, in the order of the OUT entries, so that each
// entry shows the port's own name though its node has another.
bool Writer::writeOutputPorts() {
  // A node shows its signal's name, or else the first port's it drives.
  std::unordered_map<SignalId, std::string_view> shown;
  bool aliased = false;
  for (const OutputPort& port : netlist_.outputs) {
    const std::string_view name = portName(netlist_, port);
    const std::string_view own = signalName(netlist_, port.signal);
    const std::string_view node =
        own.empty() ? shown.emplace(port.signal, name).first->second : own;
    aliased = aliased || name != node;
  }
  if (!aliased) return true;
  ListLines lines(block_, "! output ports:");
  for (const OutputPort& port : netlist_.outputs) {
    std::string item(portName(netlist_, port));
    item += '=';
    appendNumber(item, number_[port.signal]);
    if (!lines.add(item)) return fail("a name too long for a `! output ports:` line");
    if (!flush(false)) return false;
  }
  lines.finish();
  return true;
}

// `! cut pins:` INSTANCE/PIN=N, in flip-flop order as `! cut outputs:`: the
// register pin that each cut endpoint N is.
bool Writer::writeCutPins() {
  if (netlist_.cutPins.empty()) return true;
  std::unordered_map<SignalId, const NodeNote*> byFlipFlop;
  for (const NodeNote& note : netlist_.cutPins) byFlipFlop[note.signal] = &note;
  ListLines lines(block_, "! cut pins:");
  for (SignalId id : netlist_.flipFlops) {
    const auto found = byFlipFlop.find(id);
    if (found == byFlipFlop.end()) continue;
    std::string item(std::string_view(netlist_.noteText)
                         .substr(found->second->textBegin, found->second->textLength));
    item += '=';
    appendNumber(item, number_[faninOf(netlist_, id)[0]]);
    if (!lines.add(item)) return fail("a register pin too long for a `! cut pins:` line");
    if (!flush(false)) return false;
  }
  lines.finish();
  return true;
}

bool Writer::writeNotes(const std::vector<SignalId>& gates) {
  std::vector<std::int64_t> numbers;
  for (SignalId id : netlist_.flipFlops) numbers.push_back(number_[id]);
  writeNumberList(block_, "! cut inputs:", numbers);
  numbers.clear();
  for (SignalId id : netlist_.flipFlops) numbers.push_back(number_[faninOf(netlist_, id)[0]]);
  writeNumberList(block_, "! cut outputs:", numbers);
  std::vector<std::string> items;
  for (const ConstantOutput& constant : netlist_.constantOutputs) {
    items.push_back(constant.name + (constant.value ? "=1" : "=0"));
  }
  if (!writeList(block_, "! constant outputs:", items)) {
    return fail("a name too long for a `! constant outputs:` line");
  }
  numbers.clear();
  for (SignalId id : netlist_.undrivenInputs) numbers.push_back(number_[id]);
  writeNumberList(block_, "! undriven inputs:", numbers);
  if (!writeCutPins()) return false;
  numbers.clear();
  for (SignalId id : netlist_.invertingCuts) numbers.push_back(number_[id]);
  writeNumberList(block_, "! inverting cuts:", numbers);
  if (!writeOutputPorts()) return false;
  return writeNoteList(netlist_.cells, gates,
                       "! cells:", "a cell instance too long for a `! cells:` line") &&
         writeNoteList(netlist_.functions, gates,
                       "! functions:", "a function too long for a `! functions:` line");
}

bool Writer::write(const WriteOptions& options, const std::vector<SignalId>& gates) {
  if (!assignNumbers(gates)) return fail("too many signals");
  std::size_t parts = 0;
  if (!countParts(gates, parts)) return false;
  block_ += summary(options, gates.size(), parts);
  if (!writeNames(gates) || !writeNotes(gates)) return false;

  std::vector<std::int64_t> numbers;
  for (SignalId id : netlist_.inputs) numbers.push_back(number_[id]);
  for (SignalId id : netlist_.flipFlops) numbers.push_back(number_[id]);
  writeNumberList(block_, "IN", numbers);
  for (SignalId id : gates) {
    if (!writeGate(block_, id)) return false;
    if (!flush(false)) return false;
  }
  numbers.clear();
  for (const OutputPort& port : netlist_.outputs) numbers.push_back(number_[port.signal]);
  for (SignalId id : netlist_.flipFlops) numbers.push_back(number_[faninOf(netlist_, id)[0]]);
  writeNumberList(block_, "OUT", numbers);
  return flush(true);
}

}  // namespace

bool writeGateFile(const Netlist& netlist, const WriteOptions& options, const GateFileSink& sink,
                   Diagnostics& diagnostics) {
  std::vector<SignalId> gates;
  if (!checkDefined(netlist, diagnostics) || !orderGates(netlist, gates, diagnostics)) {
    return false;
  }
  // A gate file without an OUT entry is one that pathspan refuses; outputs
  // folded to constants leave none.
  if (netlist.outputs.empty() && netlist.flipFlops.empty()) {
    diagnostics.fileError(netlist.constantOutputs.empty()
                              ? "the netlist has no outputs"
                              : "every output of the netlist is constant");
    return false;
  }
  Writer writer(netlist, sink);
  if (!writer.write(options, gates)) {
    if (!writer.sinkFailed()) diagnostics.error(writer.failure());
    return false;
  }
  return true;
}

bool writeGateFile(const Netlist& netlist, const WriteOptions& options, std::string& out,
                   Diagnostics& diagnostics) {
  std::string text;
  const GateFileSink append = [&text](std::string_view block) {
    text += block;
    return true;
  };
  if (!writeGateFile(netlist, options, append, diagnostics)) return false;
  out += text;
  return true;
}

}  // namespace netlist
