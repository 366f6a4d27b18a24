// gatecheck's checks. The light pass cuts the bytes into pieces exactly as
// the reader does (CR LF reads as LF, Ctrl-Z ends the file, pieces of at most
// 255 characters whose text ends at a NUL byte) and scans every piece by the
// reader's line rules, but builds nothing: what it needs to know about nodes
// it asks the circuit the reader built.
#include "tools/gatecheck/gate_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "circuit/gate.h"
#include "reader/gate_file_syntax.h"
#include "tools/common/loaded_circuit.h"

namespace gatecheck {

namespace {

using gate_file::isBlank;
using gate_file::isDigit;
using gate_file::isWhiteSpace;
using gate_file::kCtrlZ;
using gate_file::kPieceMax;

constexpr std::array<const char*, kWarningKinds> kNames = {
    "long-line",    "wrapped-number", "repeated-input", "repeated-edge", "dead-logic",
    "input-output", "after-end",      "nul-byte",       "ctrl-z",        "cr-line-end"};

// Bytes the conversion or the cut into pieces looks at.
bool isSpecialByte(char c) {
  return c == '\n' || c == '\r' || c == kCtrlZ;
}
// Bytes that carry no text for a warning about unread text.
bool isEmptyByte(char c) {
  return isWhiteSpace(c) || c == '\0' || c == kCtrlZ;
}

// At most `limit` characters of `text`, control bytes and backquotes escaped.
std::string shown(std::string_view text, std::size_t limit = 24) {
  std::string out;
  const std::size_t count = std::min(text.size(), limit);
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127 || c == '\\') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}

// One piece as the reader sees it, with where it lies in the file's bytes.
struct Piece {
  std::string bytes;    // the converted piece, after a NUL byte included
  std::size_t textEnd;  // the text ends here: at the first NUL byte or the end
  std::int64_t line;
  std::int64_t offset;
  std::int64_t column;  // of the piece's first byte in its line, from 1
};

class PieceCutter {
 public:
  explicit PieceCutter(std::string_view bytes) : bytes_(bytes) {}

  bool next(Piece& piece) {
    piece.bytes.clear();
    piece.line = line_;
    piece.offset = static_cast<std::int64_t>(pos_);
    piece.column = static_cast<std::int64_t>(pos_ - lineStart_) + 1;
    while (!ended_ && piece.bytes.size() < kPieceMax && pos_ < bytes_.size()) {
      // Ordinary bytes are taken a run at a time.
      const std::size_t room = kPieceMax - piece.bytes.size();
      const std::size_t stop = std::min(bytes_.size(), pos_ + room);
      std::size_t run = pos_;
      while (run < stop && !isSpecialByte(bytes_[run])) ++run;
      piece.bytes.append(bytes_.data() + pos_, run - pos_);
      pos_ = run;
      if (run == stop) continue;
      const char c = bytes_[pos_];
      if (c == kCtrlZ) {
        ended_ = true;
        ctrlZ_ = true;
        break;
      }
      ++pos_;
      if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') continue;
      piece.bytes += c;
      if (c == '\n') {
        ++line_;
        lineStart_ = pos_;
        break;
      }
    }
    const std::size_t nul = piece.bytes.find('\0');
    piece.textEnd = nul == std::string::npos ? piece.bytes.size() : nul;
    return !piece.bytes.empty();
  }

  // Whether more text follows the last piece on its line.
  [[nodiscard]] bool lineGoesOn() const {
    return !ended_ && pos_ < bytes_.size() && bytes_[pos_] != kCtrlZ;
  }
  [[nodiscard]] std::size_t position() const { return pos_; }
  [[nodiscard]] std::int64_t line() const { return line_; }
  [[nodiscard]] std::int64_t column() const {
    return static_cast<std::int64_t>(pos_ - lineStart_) + 1;
  }
  [[nodiscard]] bool endedAtCtrlZ() const { return ctrlZ_; }
  [[nodiscard]] std::string_view bytes() const { return bytes_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t lineStart_ = 0;
  std::int64_t line_ = 1;
  bool ended_ = false;
  bool ctrlZ_ = false;
};

struct Number {
  std::int32_t value;
  bool wrapped;  // the digits stand for 2^31 or more
};

Number readNumber(const char* p, const char* end) {
  std::uint32_t value = 0;
  std::uint64_t exact = 0;
  for (; p != end && isDigit(*p); ++p) {
    value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    exact = std::min<std::uint64_t>(exact * 10 + static_cast<std::uint64_t>(*p - '0'),
                                    std::uint64_t{1} << 40);
  }
  return {static_cast<std::int32_t>(value), exact > 0x7FFFFFFFu};
}

const char* skipItem(const char* p, const char* end) {
  while (p != end && !isBlank(*p)) ++p;
  while (p != end && isBlank(*p)) ++p;
  return p;
}

std::string_view readWord(const char*& p, const char* end) {
  while (p != end && isWhiteSpace(*p)) ++p;
  const char* begin = p;
  while (p != end && !isWhiteSpace(*p)) ++p;
  return {begin, static_cast<std::size_t>(p - begin)};
}

// What a piece's text reads as, by its first non-blank character and word.
std::string lineKind(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i == text.size() || text[i] == '\n') return "a blank line";
  if (text[i] == '!') return "a comment";
  if (isDigit(text[i])) return "a gate line";
  const char* p = text.data() + i;
  const std::string_view word = readWord(p, text.data() + text.size());
  if (word.empty()) return "a blank line";
  if (word == "IN" || word == "OUT" || word == "END") return "an " + std::string(word) + " line";
  return "a line of an unknown keyword";
}

class LightPass {
 public:
  LightPass(std::string_view bytes, const CircuitFacts& facts, std::vector<Warning>* warnings)
      : cutter_(bytes), facts_(facts), warnings_(warnings) {}

  LightResult run(const ReadPosition* limit) {
    Piece piece;
    while (cutter_.next(piece)) {
      if (limit != nullptr && piece.offset > limit->offset) break;
      checkBytes(piece);
      const bool end = readLine(piece);
      if (end || (limit != nullptr && piece.offset == limit->offset)) {
        result_.stop = {piece.line, piece.offset};
        if (end) checkAfterEnd(piece);
        return result_;
      }
    }
    result_.stop = {cutter_.line(), static_cast<std::int64_t>(cutter_.position())};
    if (cutter_.endedAtCtrlZ()) checkAfterCtrlZ();
    return result_;
  }

 private:
  void warn(std::int64_t line, WarningKind kind, std::string hint) {
    if (warnings_ != nullptr) warnings_->push_back({line, kind, std::move(hint)});
  }

  // Once per line for the byte-level kinds.
  bool firstOnLine(WarningKind kind, std::int64_t line) {
    std::int64_t& last = lastLine_[static_cast<std::size_t>(kind)];
    if (last == line) return false;
    last = line;
    return true;
  }

  void checkBytes(const Piece& piece) {
    const std::string& b = piece.bytes;
    if (b.size() == kPieceMax && b.back() != '\n' && cutter_.lineGoesOn() &&
        firstOnLine(WarningKind::LongLine, piece.line)) {
      warnLongLine(piece);
    }
    if (piece.textEnd < b.size() &&
        std::any_of(b.begin() + static_cast<std::ptrdiff_t>(piece.textEnd), b.end(),
                    [](char c) { return !isEmptyByte(c); }) &&
        firstOnLine(WarningKind::NulByte, piece.line)) {
      const std::string_view rest = std::string_view(b).substr(piece.textEnd + 1);
      warn(piece.line, WarningKind::NulByte,
           "a NUL byte at column " +
               std::to_string(piece.column + static_cast<std::int64_t>(piece.textEnd)) +
               " ends the line's text: `" + shown(rest.substr(0, rest.find('\n'))) +
               "` is not read");
    }
    for (std::size_t i = 0; i + 1 < piece.textEnd; ++i) {
      if (b[i] != '\r' || b[i + 1] == '\n') continue;
      if (firstOnLine(WarningKind::CrLineEnd, piece.line)) {
        warn(piece.line, WarningKind::CrLineEnd,
             "a carriage return at column " +
                 std::to_string(piece.column + static_cast<std::int64_t>(i)) +
                 " ends no line: the text after it is read as more of this line");
      }
      break;
    }
  }

  void warnLongLine(const Piece& piece) {
    // The whole line's length, from the piece that opens it.
    const std::string_view bytes = cutter_.bytes();
    const std::size_t lineBegin = static_cast<std::size_t>(piece.offset - piece.column + 1);
    std::size_t lineEnd = lineBegin;
    while (lineEnd < bytes.size() && bytes[lineEnd] != '\n' && bytes[lineEnd] != kCtrlZ) ++lineEnd;
    std::size_t length = lineEnd - lineBegin;
    if (lineEnd < bytes.size() && bytes[lineEnd] == '\n') {
      ++length;
      if (lineEnd > lineBegin && bytes[lineEnd - 1] == '\r') --length;
    }
    const std::size_t tailBegin = cutter_.position();
    std::string_view tail = bytes.substr(tailBegin, lineEnd - tailBegin);
    if (!tail.empty() && tail.back() == '\r') tail.remove_suffix(1);
    const std::size_t pieces = (length + kPieceMax - 1) / kPieceMax;
    std::string hint = "a line of " + std::to_string(length) + " characters is read in " +
                       std::to_string(pieces) + " pieces: the cut falls after column " +
                       std::to_string(piece.column + static_cast<std::int64_t>(kPieceMax) - 1);
    hint += tail.empty() ? " and the tail is only the line feed"
                         : " and the tail `" + shown(tail) + "` reads as " +
                               lineKind(tail.substr(0, std::min(tail.size(), kPieceMax)));
    warn(piece.line, WarningKind::LongLine, std::move(hint));
  }

  void checkNumber(const Piece& piece, const char* p, const char* end, Number number) {
    if (!number.wrapped) return;
    const char* digitsEnd = p;
    while (digitsEnd != end && isDigit(*digitsEnd)) ++digitsEnd;
    warn(piece.line, WarningKind::WrappedNumber,
         "`" + shown(std::string_view(p, static_cast<std::size_t>(digitsEnd - p))) + "` reads as " +
             std::to_string(number.value) + " (numbers wrap modulo 2^32)");
  }

  void reject(const Piece& piece, std::string message) {
    if (result_.rejected) return;
    result_.rejected = true;
    result_.rejectedAt = {piece.line, piece.offset};
    result_.message = std::move(message);
  }

  // The number-list rule; `handle` gets each number. False when malformed.
  template <typename Handle>
  bool scanNumbers(const Piece& piece, const char* p, const char* end, Handle handle) {
    for (;;) {
      p = skipItem(p, end);
      if (p == end || *p == '\n') return true;
      if (!isDigit(*p)) return false;
      const Number number = readNumber(p, end);
      checkNumber(piece, p, end, number);
      handle(number.value);
    }
  }

  Gate* node(std::int32_t id) const {
    return facts_.index == nullptr ? nullptr : facts_.index->find(static_cast<std::uint32_t>(id));
  }

  // True at an END line.
  bool readLine(const Piece& piece) {
    const char* p = piece.bytes.data();
    const char* end = p + piece.textEnd;
    while (p != end && isBlank(*p)) ++p;
    if (p == end || *p == '\n' || *p == '!') return false;
    if (isDigit(*p)) {
      readGateLine(piece, p, end);
      return false;
    }
    const char* wordEnd = p;
    const std::string_view keyword = readWord(wordEnd, end);
    if (keyword.empty()) return false;
    if (keyword == "END") {
      endWordEnd_ = static_cast<std::size_t>(wordEnd - piece.bytes.data());
      return true;
    }
    if (keyword == "IN") {
      if (!scanNumbers(piece, p, end, [&](std::int32_t n) { declareInput(piece, n); }))
        reject(piece, "Wrong Format on Input Node !!\n");
    } else if (keyword == "OUT") {
      if (!scanNumbers(piece, p, end, [&](std::int32_t n) { attachOutput(piece, n); }))
        reject(piece, "Wrong Format on Output Node !!\n");
    } else {
      reject(piece, "Unknown keyword `" + std::string(keyword) + "` !!\n");
    }
    return false;
  }

  void declareInput(const Piece& piece, std::int32_t number) {
    Gate* gate = node(number);
    if (gate == nullptr) return;
    // The first IN naming a number stored as an input node is the one that stored it.
    if (isInputNode(*gate) && gate->arrived == 0) {
      gate->arrived = 1;
      return;
    }
    warn(piece.line, WarningKind::RepeatedInput,
         "node " + std::to_string(number) + " is already declared: this IN entry is skipped");
  }

  void attachOutput(const Piece& piece, std::int32_t number) {
    const Gate* gate = node(number);
    if (gate == nullptr || !isInputNode(*gate)) return;
    warn(piece.line, WarningKind::InputOnOutput,
         "OUT names input node " + std::to_string(number) +
             ": a path of zero delay, so the shortest delay is 0");
  }

  void readGateLine(const Piece& piece, const char* p, const char* end) {
    const Number number = readNumber(p, end);
    checkNumber(piece, p, end, number);
    p = skipItem(p, end);
    if (p == end || *p == '\n' || isDigit(*p)) {
      reject(piece, "No gate type information !! (" + std::to_string(number.value) + ")\n");
      return;
    }
    const char* wordEnd = p;
    const std::string_view word = readWord(wordEnd, end);
    const std::int32_t type = gateTypeOfWord(word.data(), word.size());
    if (type == 0) {
      reject(piece, "Unknown gate type `" + std::string(word) + "` !!\n");
      return;
    }
    inputs_.clear();
    if (!scanNumbers(piece, p, end, [&](std::int32_t n) { inputs_.push_back(n); })) {
      reject(piece, "Wrong Format on Gate Inputs !!\n");
      return;
    }
    const std::string gate = std::to_string(number.value);
    if (inputs_.empty()) {
      reject(piece, "Define a gate without input !! (" + gate + ")\n");
      return;
    }
    if (inputs_.size() > 1 && type == typeCode(GateType::Inv)) {
      reject(piece, "Inverter has only one input !! (" + gate + ")\n");
      return;
    }
    std::sort(inputs_.begin(), inputs_.end());
    for (std::size_t i = 1; i < inputs_.size(); ++i) {
      if (inputs_[i] != inputs_[i - 1] || (i >= 2 && inputs_[i] == inputs_[i - 2])) continue;
      warn(piece.line, WarningKind::RepeatedEdge,
           "gate " + gate + " names input " + std::to_string(inputs_[i]) +
               " more than once: each mention is an edge of its own");
    }
    if (!facts_.deadGates.empty() &&
        std::binary_search(facts_.deadGates.begin(), facts_.deadGates.end(), number.value)) {
      warn(piece.line, WarningKind::DeadLogic,
           "no path from gate " + gate +
               " reaches the output, yet it adds fan-out delay to the gates that feed it");
    }
  }

  // The line number of the first byte at or after `from` that is text.
  std::optional<std::int64_t> textAfter(std::size_t from, std::int64_t line) const {
    const std::string_view bytes = cutter_.bytes();
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if (!isEmptyByte(bytes[i])) return line;
      if (bytes[i] == '\n') ++line;
    }
    return std::nullopt;
  }

  void checkAfterEnd(const Piece& piece) {
    std::optional<std::int64_t> line;
    if (std::any_of(piece.bytes.begin() + static_cast<std::ptrdiff_t>(endWordEnd_),
                    piece.bytes.end(), [](char c) { return !isEmptyByte(c); })) {
      line = piece.line;
    } else {
      line = textAfter(cutter_.position(), cutter_.line());
    }
    if (!line) return;
    warn(piece.line, WarningKind::AfterEnd,
         "reading stops at END: the text after it, from line " + std::to_string(*line) +
             ", is never read");
  }

  void checkAfterCtrlZ() {
    const std::size_t at = cutter_.position();
    const std::int64_t column = cutter_.column();
    if (!textAfter(at + 1, cutter_.line())) return;
    warn(cutter_.line(), WarningKind::CtrlZ,
         "a Ctrl-Z byte at column " + std::to_string(column) + " ends the file: the " +
             std::to_string(cutter_.bytes().size() - at - 1) + " bytes after it are never read");
  }

  PieceCutter cutter_;
  const CircuitFacts& facts_;
  std::vector<Warning>* warnings_;
  LightResult result_;
  std::array<std::int64_t, kWarningKinds> lastLine_{};
  std::vector<std::int32_t> inputs_;
  std::size_t endWordEnd_ = 0;
};

}  // namespace

const char* warningName(WarningKind kind) {
  return kNames[static_cast<std::size_t>(kind)];
}

std::optional<WarningKind> warningOfName(std::string_view name) {
  for (std::size_t i = 0; i < kWarningKinds; ++i) {
    if (name == kNames[i]) return static_cast<WarningKind>(i);
  }
  return std::nullopt;
}

LightResult lightPass(std::string_view bytes, const CircuitFacts& facts,
                      std::vector<Warning>* warnings, const ReadPosition* limit) {
  return LightPass(bytes, facts, warnings).run(limit);
}

std::vector<std::int32_t> deadGates(AVLTree& index) {
  std::vector<std::int32_t> dead;
  Gate* output = index.find(static_cast<std::uint32_t>(kOutputNodeId));
  if (output == nullptr) return dead;
  // Records not yet timed hold 0 there, which is kNew.
  enum : std::int32_t { kNew = 0, kOpen, kDead, kLive };
  output->minArrival = kLive;

  // Depth first along fan-out edges, the stack kept by hand: a node is live
  // when one of its targets is. Every edge is followed at most once.
  struct Frame {
    Gate* gate;
    GateLink* next;
    bool live;
  };
  std::vector<Frame> stack;
  auto search = [&](Gate& root) {
    if (root.minArrival != kNew) return;
    root.minArrival = kOpen;
    stack.push_back({&root, root.fanoutList, false});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next != nullptr && !top.live) {
        Gate* target = top.next->gate;
        top.next = top.next->next;
        if (target->minArrival == kLive) {
          top.live = true;
        } else if (target->minArrival == kNew) {
          target->minArrival = kOpen;
          stack.push_back({target, target->fanoutList, false});
        }
        continue;
      }
      const bool live = top.live;
      top.gate->minArrival = live ? kLive : kDead;
      if (!live && !isInputNode(*top.gate)) dead.push_back(top.gate->id);
      stack.pop_back();
      if (live && !stack.empty()) stack.back().live = true;
    }
  };
  // A gate names only nodes declared before it, so every cycle runs through
  // the output node, which is live from the start: no search ever meets an
  // open node, and the answer is the same whatever the order of the starts.
  // From the highest number down, a file numbered in order meets each gate
  // after the gates it drives, so every search is one step deep and stays
  // among records just met.
  index.forEachDescending(search);
  std::sort(dead.begin(), dead.end());
  return dead;
}

FileReport checkGateFile(std::string_view name, std::string_view bytes,
                         const std::array<bool, kWarningKinds>& enabled) {
  FileReport report;
  report.name = std::string(name);
  report.circuit = std::make_unique<AVLTree>();
  AVLTree& index = *report.circuit;
  GateLink* inputList = nullptr;
  {
    char* caught = nullptr;
    std::size_t caughtLength = 0;
    std::FILE* messages = open_memstream(&caught, &caughtLength);
    // fmemopen may refuse a buffer of no bytes: give it one, already read.
    static char none = '\0';
    std::FILE* file = bytes.empty() ? fmemopen(&none, 1, "r")
                                    : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (messages == nullptr || file == nullptr) std::abort();
    if (bytes.empty()) std::fgetc(file);
    report.read = loadGateFile(file, inputList, index, messages, &report.where);
    std::fclose(file);
    std::fclose(messages);
    report.readMessages.assign(caught, caughtLength);
    std::free(caught);
  }
  releaseList(inputList);

  CircuitFacts facts;
  facts.index = &index;
  if (report.read && enabled[static_cast<std::size_t>(WarningKind::DeadLogic)]) {
    facts.deadGates = deadGates(index);
  }
  std::vector<Warning> warnings;
  (void)lightPass(bytes, facts, &warnings, &report.where);
  for (Warning& warning : warnings) {
    if (enabled[static_cast<std::size_t>(warning.kind)]) {
      report.warnings.push_back(std::move(warning));
    }
  }
  return report;
}

void Summary::add(const FileReport& report) {
  ++files;
  if (!report.opened || !report.read) ++readingErrors;
  for (const Warning& warning : report.warnings) ++warnings[static_cast<std::size_t>(warning.kind)];
}

std::size_t Summary::totalWarnings() const {
  std::size_t total = 0;
  for (const std::size_t count : warnings) total += count;
  return total;
}

std::string textReport(const FileReport& report) {
  if (!report.opened) return "";
  std::string text;
  if (!report.read)
    text = tools::locatedMessages(report.name, report.where.line, report.readMessages);
  for (const Warning& warning : report.warnings) {
    text += report.name + ":" + std::to_string(warning.line) + ": warning: " + warning.hint + " [" +
            warningName(warning.kind) + "]\n";
  }
  return text;
}

namespace {

std::string counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string summaryLine(const Summary& summary) {
  std::string line = "gatecheck: " + counted(summary.files, "file", "files") + ", ";
  line += summary.readingErrors == 0
              ? "no reading errors"
              : counted(summary.readingErrors, "reading error", "reading errors");
  const std::size_t total = summary.totalWarnings();
  if (total == 0) return line + ", no warnings\n";
  line += ", " + counted(total, "warning", "warnings") + " (";
  bool first = true;
  for (std::size_t i = 0; i < kWarningKinds; ++i) {
    if (summary.warnings[i] == 0) continue;
    line +=
        (first ? "" : ", ") + std::string(kNames[i]) + " " + std::to_string(summary.warnings[i]);
    first = false;
  }
  return line + ")\n";
}

std::string jsonReport(const std::vector<FileReport>& reports, const Summary& summary) {
  using json = nlohmann::ordered_json;
  json files = json::array();
  for (const FileReport& report : reports) {
    json file = {{"file", report.name}, {"opened", report.opened}};
    if (report.opened) {
      json read = {
          {"ok", report.read}, {"line", report.where.line}, {"offset", report.where.offset}};
      if (!report.read) {
        std::string message = report.readMessages;
        if (!message.empty() && message.back() == '\n') message.pop_back();
        read["message"] = message;
      }
      file["read"] = read;
      json warnings = json::array();
      for (const Warning& warning : report.warnings) {
        warnings.push_back(
            {{"line", warning.line}, {"kind", warningName(warning.kind)}, {"hint", warning.hint}});
      }
      file["warnings"] = warnings;
    }
    files.push_back(file);
  }
  json kinds = json::object();
  for (std::size_t i = 0; i < kWarningKinds; ++i) kinds[kNames[i]] = summary.warnings[i];
  const json document = {{"files", files},
                         {"summary",
                          {{"files", summary.files},
                           {"reading_errors", summary.readingErrors},
                           {"warnings", summary.totalWarnings()},
                           {"by_kind", kinds}}}};
  // Bytes that are not UTF-8 (a word in a reader message) are replaced.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

int exitStatus(const Summary& summary, bool strict) {
  if (summary.readingErrors > 0) return 1;
  if (strict && summary.totalWarnings() > 0) return 2;
  return 0;
}

}  // namespace gatecheck
