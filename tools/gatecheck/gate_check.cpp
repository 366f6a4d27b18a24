// gatecheck's checks. The light pass cuts the bytes into pieces exactly as
// the reader does (CR LF reads as LF, Ctrl-Z ends the file, pieces of at most
// 255 characters whose text ends at a NUL byte) and scans every piece by the
// reader's line rules, but builds nothing: what it needs to know about nodes
// it asks the circuit the reader built.
#include "tools/gatecheck/gate_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "circuit/gate.h"
#include "reader/gate_file_bytes.h"
#include "reader/gate_file_reader.h"
#include "tools/common/exit_status.h"
#include "tools/common/loaded_circuit.h"
#include "tools/common/text.h"

namespace gatecheck {

namespace {

using gate_file::isBlank;
using gate_file::isDigit;
using gate_file::isWhiteSpace;
using gate_file::kCtrlZ;
using gate_file::kPieceMax;

// Checks a gate file's bytes and turns the findings into text, JSON and an exit status.
// checkGateFile lets the reader build the circuit first; the light pass then cuts the same bytes
// into the same pieces and asks that circuit about its nodes, and the findings on the names block
// are merged in by line. The order matters, since the light pass needs the reader's index, its
// stopping place and the dead gates. Both deadGates and the light pass leave marks in fields of
// the records, so the circuit must be untimed and serves for one check.
constexpr std::array<const char*, kWarningKinds> kNames = {
    "long-line", "wrapped-number", "repeated-input", "repeated-edge", "dead-logic", "input-output",
    "after-end", "nul-byte",       "ctrl-z",         "cr-line-end",   "names-block"};

// Bytes that carry no text for a warning about unread text.
bool isEmptyByte(char c) {
  return isWhiteSpace(c) || c == '\0' || c == kCtrlZ;
}

// At most `limit` bytes of `text` (not splitting a character), shown by the
// one rule for outside text.
std::string shown(std::string_view text, std::size_t limit = 24) {
  // A cut at the limit may fall inside a UTF-8 character, so it moves on over continuation bytes,
  // at most three because a character has at most four bytes. With a limit of 24 and a two-byte
  // character at bytes 23 and 24, the cut moves to 25.
  std::size_t cut = std::min(text.size(), limit);
  while (cut < text.size() && cut < limit + 3 &&
         (static_cast<unsigned char>(text[cut]) & 0xc0u) == 0x80u) {
    ++cut;
  }
  std::string out = tools::printable(text.substr(0, cut));
  if (cut < text.size()) out += "...";
  return out;
}

// One piece as the reader sees it, with where it lies in the file's bytes.
struct LocatedPiece {
  std::string bytes;    // the converted piece, after a NUL byte included
  std::size_t textEnd;  // the text ends here: at the first NUL byte or the end
  std::int64_t line;
  std::int64_t offset;
  std::int64_t column;  // of the piece's first byte in its line, from 1
};

// The byte layer's cutter over the whole file, with each piece's line and
// column.
class LocatedPieceCutter {
 public:
  explicit LocatedPieceCutter(std::string_view bytes) : bytes_(bytes) {
    gate_file::setWindow(cutter_, bytes.data(), bytes.data() + bytes.size(), true);
  }

  bool next(LocatedPiece& piece) {
    gate_file::Piece cut;
    if (!gate_file::cutPiece(cutter_, cut)) return false;
    piece.bytes.assign(cut.begin, cut.end);
    piece.textEnd = static_cast<std::size_t>(cut.textEnd - cut.begin);
    piece.line = line_;
    piece.offset = cut.offset;
    piece.column = cut.offset - lineStart_ + 1;
    line_ = cutter_.lineFeeds + 1;
    if (piece.bytes.back() == '\n') lineStart_ = cutter_.offset;
    return true;
  }

  // Whether more text follows the last piece on its line.
  [[nodiscard]] bool lineGoesOn() const { return gate_file::moreBytes(cutter_); }
  // The offset just after the last piece or, once the cutter has stopped at a Ctrl-Z, that of the
  // Ctrl-Z byte itself.
  [[nodiscard]] std::size_t position() const { return static_cast<std::size_t>(cutter_.offset); }
  [[nodiscard]] std::int64_t line() const { return line_; }
  [[nodiscard]] std::int64_t column() const { return cutter_.offset - lineStart_ + 1; }
  [[nodiscard]] bool endedAtCtrlZ() const { return cutter_.atCtrlZ; }
  [[nodiscard]] std::string_view bytes() const { return bytes_; }

 private:
  std::string_view bytes_;
  gate_file::PieceCutter cutter_;
  std::int64_t lineStart_ = 0;
  std::int64_t line_ = 1;
};

struct Number {
  // The low 32 bits of the written number, read as signed: 4294967301 gives 5 and 2147483648 gives
  // -2147483648, with `wrapped` true for both.
  std::int32_t value;
  bool wrapped;  // the digits stand for 2^31 or more
};

Number readNumber(const char* p, const char* end) {
  return {gate_file::readNumber(p, end), gate_file::numberWraps(p, end)};
}

using gate_file::skipItem;

// Moves `p` past the word and returns a view into the same text. The word may be empty, which
// callers test for.
std::string_view readWord(const char*& p, const char* end) {
  const gate_file::Word word = gate_file::readWord(p, end);
  p = word.end;
  return {word.begin, static_cast<std::size_t>(word.end - word.begin)};
}

// What a piece's text reads as, by its first non-blank character and word.
std::string lineKind(std::string_view text) {
  // Text after a NUL byte is not read, so it must not decide the kind. For a long line's tail the
  // answer shows what the cut does: a tail "12 7" counts as a gate line, although it was meant as
  // more inputs of the line before.
  text = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i == text.size() || text[i] == '\n') return "a blank line";
  if (text[i] == '!') return "a comment";
  if (isDigit(text[i])) return "a gate line";
  const char* p = text.data() + i;
  const std::string_view word = readWord(p, text.data() + text.size());
  if (word.empty()) return "a blank line";
  // The three keywords begin with a vowel sound, so "an" fits each of them.
  if (word == "IN" || word == "OUT" || word == "END") return "an " + std::string(word) + " line";
  return "a line of an unknown keyword";
}

class LightPass {
 public:
  LightPass(std::string_view bytes, const CircuitFacts& facts, std::vector<Warning>* warnings)
      : cutter_(bytes), facts_(facts), warnings_(warnings) {
    noteCuts();
  }

  LightResult run(const ReadPosition* limit) {
    LocatedPiece piece;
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

  void checkBytes(const LocatedPiece& piece) {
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

  void warnLongLine(const LocatedPiece& piece) {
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

  void checkNumber(const LocatedPiece& piece, const char* p, const char* end, Number number) {
    if (!number.wrapped) return;
    const char* digitsEnd = p;
    while (digitsEnd != end && isDigit(*digitsEnd)) ++digitsEnd;
    warn(piece.line, WarningKind::WrappedNumber,
         "`" + shown(std::string_view(p, static_cast<std::size_t>(digitsEnd - p))) + "` reads as " +
             std::to_string(number.value) + " (numbers wrap modulo 2^32)");
  }

  void reject(const LocatedPiece& piece, std::string message) {
    if (result_.rejected) return;
    result_.rejected = true;
    result_.rejectedAt = {piece.line, piece.offset};
    result_.message = std::move(message);
  }

  // The number-list rule; `handle` gets each number. False when malformed.
  template <typename Handle>
  bool scanNumbers(const LocatedPiece& piece, const char* p, const char* end, Handle handle) {
    for (;;) {
      p = skipItem(p, end);
      if (p == end || *p == '\n') return true;
      if (!isDigit(*p)) return false;
      const Number number = readNumber(p, end);
      checkNumber(piece, p, end, number);
      handle(number.value);
    }
  }

  // The number, with its name and its cell from the comment blocks beside
  // it where the file gives them: "4 (sum, u7:XOR2_X1)".
  std::string named(std::int32_t id) const {
    std::string text = std::to_string(id);
    if (facts_.notes == nullptr) return text;
    const std::string* name = facts_.notes->nameOf(id);
    const tools::NodeInstance* cell = facts_.notes->cellOf(id);
    if (name == nullptr && cell == nullptr) return text;
    text += " (";
    if (name != nullptr) tools::appendPrintable(text, *name);
    if (name != nullptr && cell != nullptr) text += ", ";
    if (cell != nullptr) {
      tools::appendPrintable(text, cell->instance);
      text += ':';
      tools::appendPrintable(text, cell->cell);
    }
    return text + ")";
  }

  // Null when there is no index or the number is not stored in it; callers then leave their check
  // out. A wrapped negative number is looked up by its 32-bit pattern.
  Gate* node(std::int32_t id) const {
    return facts_.index == nullptr ? nullptr : facts_.index->find(static_cast<std::uint32_t>(id));
  }

  // True at an END line.
  bool readLine(const LocatedPiece& piece) {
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

  void declareInput(const LocatedPiece& piece, std::int32_t number) {
    Gate* gate = node(number);
    if (gate == nullptr) return;
    // The first IN naming a number stored as an input node is the one that stored it.
    if (isInputNode(*gate) && gate->arrived == 0) {
      gate->arrived = 1;
      return;
    }
    warn(piece.line, WarningKind::RepeatedInput,
         "node " + named(number) + " is already declared: this IN entry is skipped");
  }

  // A converter's cut flip-flops: their outputs are input nodes and their
  // data inputs the last OUT entries.
  void noteCuts() {
    if (facts_.notes == nullptr || facts_.notes->cutOutputs.empty()) return;
    const Gate* output = node(kOutputNodeId);
    const std::size_t cuts = facts_.notes->cutOutputs.size();
    if (output == nullptr || static_cast<std::size_t>(output->inputs) < cuts) return;
    cutInputs_.insert(facts_.notes->cutInputs.begin(), facts_.notes->cutInputs.end());
    primaryEntries_ = static_cast<std::size_t>(output->inputs) - cuts;
  }

  void attachOutput(const LocatedPiece& piece, std::int32_t number) {
    const Gate* gate = node(number);
    const std::size_t entry = outEntries_++;
    if (gate == nullptr || !isInputNode(*gate)) return;
    // A register read straight into an output or another register, or an
    // input straight into a register, is how designs are built, not a fault.
    if (entry >= primaryEntries_ || cutInputs_.count(number) != 0) return;
    warn(piece.line, WarningKind::InputOnOutput,
         "OUT names input node " + named(number) +
             ": a path of zero delay, so the shortest delay is 0");
  }

  void readGateLine(const LocatedPiece& piece, const char* p, const char* end) {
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
           "gate " + named(number.value) + " names input " + named(inputs_[i]) +
               " more than once: each mention is an edge of its own");
    }
    if (!facts_.deadGates.empty() &&
        std::binary_search(facts_.deadGates.begin(), facts_.deadGates.end(), number.value)) {
      warn(piece.line, WarningKind::DeadLogic,
           "no path from gate " + named(number.value) +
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

  void checkAfterEnd(const LocatedPiece& piece) {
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
    // The position is that of the Ctrl-Z byte, so both the search and the count begin one past it:
    // at offset 39 in 100 bytes, 60 bytes follow. Nothing is reported when they hold no text,
    // though the count includes blanks.
    if (!textAfter(at + 1, cutter_.line())) return;
    warn(cutter_.line(), WarningKind::CtrlZ,
         "a Ctrl-Z byte at column " + std::to_string(column) + " ends the file: the " +
             std::to_string(cutter_.bytes().size() - at - 1) + " bytes after it are never read");
  }

  LocatedPieceCutter cutter_;
  const CircuitFacts& facts_;
  std::vector<Warning>* warnings_;
  LightResult result_;
  std::array<std::int64_t, kWarningKinds> lastLine_{};
  std::vector<std::int32_t> inputs_;
  std::size_t endWordEnd_ = 0;
  std::unordered_set<std::int32_t> cutInputs_;
  std::size_t primaryEntries_ = SIZE_MAX;  ///< OUT entries before the cut ones
  std::size_t outEntries_ = 0;
};

}  // namespace

const char* warningName(WarningKind kind) {
  // The kind is used as an index, so kNames must keep the order of the enumerators; warningOfName
  // relies on the same order the other way round.
  return kNames[static_cast<std::size_t>(kind)];
}

std::optional<WarningKind> warningOfName(std::string_view name) {
  for (std::size_t i = 0; i < kWarningKinds; ++i) {
    if (name == kNames[i]) return static_cast<WarningKind>(i);
  }
  return std::nullopt;
}

// Without a limit the pass goes on to END, a Ctrl-Z or the last byte.
LightResult lightPass(std::string_view bytes, const CircuitFacts& facts,
                      std::vector<Warning>* warnings, const ReadPosition* limit) {
  return LightPass(bytes, facts, warnings).run(limit);
}

namespace {

constexpr std::string_view kNamesLine = "! names:";

// How many OUT entries name the node.
std::size_t outputEntries(const Gate& gate) {
  // Each mention in an OUT line is a fan-out cell of its own, so "OUT 5 5" gives 2 for node 5.
  std::size_t entries = 0;
  for (const GateLink* edge = gate.fanoutList; edge != nullptr; edge = edge->next) {
    entries += edge->gate->id == kOutputNodeId ? 1 : 0;
  }
  return entries;
}

std::string inBackquotes(std::string_view text) {
  return "`" + shown(text, 48) + "`";
}

}  // namespace

// Checks the names in the comment lines that open the file, adding warnings in line order. A null
// index means the circuit is not known in full, and then neither undeclared numbers nor output
// ports can be told, so the first check is left out and a second name is not excused as a port's.
void checkNamesBlock(std::string_view bytes, const AVLTree* index, std::vector<Warning>& warnings) {
  struct Named {
    std::string_view name;  // in `bytes`, as the keys of byName
    std::size_t ports = 0;  // further names taken as output ports' names
  };
  // The first name of a number and the first number of a name are what these maps keep; emplace
  // leaves an existing entry alone, and the later one is what gets reported.
  std::unordered_map<std::int32_t, Named> byNumber;
  std::unordered_map<std::string_view, std::int32_t> byName;
  std::int64_t line = 1;
  for (std::string_view text = bytes; !text.empty(); ++line) {
    const std::size_t end = text.find('\n');
    std::string_view content = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    // The first line that does not begin with '!' ends the search, an empty line included.
    if (content.empty() || content.front() != '!') break;
    if (content.rfind(kNamesLine, 0) != 0) continue;
    std::string_view items = content.substr(kNamesLine.size());
    // `line` is captured by reference, so a warning gets the number of the line being read.
    const auto warn = [&](std::string hint) {
      warnings.push_back({line, WarningKind::NamesBlock, std::move(hint)});
    };
    while (!items.empty()) {
      const std::size_t blank = items.find_first_of(" \t");
      const std::string_view item = items.substr(0, blank);
      items.remove_prefix(blank == std::string_view::npos ? items.size() : blank + 1);
      // Items are split at single blanks, so two blanks in a row leave an empty item between them.
      if (item.empty()) continue;
      // Each item read by the very rule the tools read the block by.
      std::string_view name;
      std::int32_t id = 0;
      if (!tools::splitNumberedItem(item, name, id)) {
        // The item is known to be unusable; this only picks the reason. "sum" has no '=', "=4" has
        // no name and "sum=x" has no number after the last '='.
        const std::size_t equals = item.rfind('=');
        warn(equals == std::string_view::npos
                 ? "the item " + inBackquotes(item) +
                       " has no `=NUMBER` and names nothing (a name holds no blanks)"
             : equals == 0
                 ? "the item " + inBackquotes(item) + " gives no name and names nothing"
                 : "the item " + inBackquotes(item) + " ends in no node number and names nothing");
        continue;
      }
      const Gate* gate = index == nullptr ? nullptr : index->find(static_cast<std::uint32_t>(id));
      // Comes before the maps are touched, so a name given to an undeclared node does not block a
      // later proper use of it.
      if (index != nullptr && gate == nullptr) {
        warn("the name " + inBackquotes(name) + " is given to node " + std::to_string(id) +
             ", which the file does not declare");
        continue;
      }
      const auto [taken, newName] = byName.emplace(name, id);
      // The same name for the same number is let through here and is sorted out below with the
      // names of that number.
      if (!newName && taken->second != id) {
        warn("the name " + inBackquotes(name) + " is given to node " +
             std::to_string(taken->second) + " and to node " + std::to_string(id));
        continue;
      }
      const auto [first, newNumber] = byNumber.emplace(id, Named{name});
      if (newNumber) continue;
      if (first->second.name == name) {
        warn("node " + std::to_string(id) + " is named " + inBackquotes(name) + " twice");
        continue;
      }
      // Converters name an output port apart from the signal that drives it.
      if (gate != nullptr && first->second.ports < outputEntries(*gate)) {
        ++first->second.ports;
        continue;
      }
      warn("node " + std::to_string(id) + " is named " + inBackquotes(first->second.name) +
           " and again " + inBackquotes(name) + ": every tool shows " +
           inBackquotes(first->second.name));
    }
  }
}

// Returns the gates from which no path reaches the output, in rising order. The search keeps its
// states in minArrival and leaves them there, so it must run on an index that has not been timed
// or searched before.
std::vector<std::int32_t> deadGates(AVLTree& index) {
  std::vector<std::int32_t> dead;
  Gate* output = index.find(static_cast<std::uint32_t>(kOutputNodeId));
  // Without an output node there is nothing to reach, and the list is empty instead of naming the
  // whole circuit.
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
      // One live target settles the matter, so the remaining edges are not followed.
      if (top.next != nullptr && !top.live) {
        Gate* target = top.next->gate;
        // The edge is moved on before the push below, since push_back may move the stack's memory
        // and leave `top` dangling. `top` is not used after it.
        top.next = top.next->next;
        if (target->minArrival == kLive) {
          top.live = true;
        } else if (target->minArrival == kNew) {
          // A target already marked kDead adds nothing and falls through to the next edge. If 7
          // feeds only 9 and 9 feeds nothing, 9 is settled as dead first and 7 then runs out of
          // edges and is dead too.
          target->minArrival = kOpen;
          stack.push_back({target, target->fanoutList, false});
        }
        continue;
      }
      // Copied because pop_back destroys the frame, and the answer is still needed for the one
      // below.
      const bool live = top.live;
      top.gate->minArrival = live ? kLive : kDead;
      // Input nodes without a path to the output get their mark but are left out of the list,
      // which holds gates.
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
  // The search finds the gates in its own order; the light pass looks them up by binary search and
  // needs them sorted.
  std::sort(dead.begin(), dead.end());
  return dead;
}

FileReport checkGateFile(std::string_view name, std::string_view bytes,
                         const std::array<bool, kWarningKinds>& enabled) {
  FileReport report;
  report.name = std::string(name);
  // The report owns the index, so the records last as long as the report does.
  report.circuit = std::make_unique<AVLTree>();
  AVLTree& index = *report.circuit;
  GateLink* inputList = nullptr;
  {
    char* caught = nullptr;
    std::size_t caughtLength = 0;
    // The reader prints its messages to a stream; this one collects them in memory.
    std::FILE* messages = open_memstream(&caught, &caughtLength);
    // fmemopen may refuse a buffer of no bytes: give it one, already read.
    static char none = '\0';
    std::FILE* file = bytes.empty() ? fmemopen(&none, 1, "r")
                                    : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (messages == nullptr || file == nullptr) std::abort();
    if (bytes.empty()) std::fgetc(file);
    report.read = loadGateFile(file, inputList, index, messages, &report.where);
    std::fclose(file);
    // The buffer and its length are settled by closing the stream, so the text is copied after
    // this. The buffer comes from malloc and is given back with free.
    std::fclose(messages);
    report.readMessages.assign(caught, caughtLength);
    std::free(caught);
  }
  // Nothing is timed here, so the list is not handed on and has to be released whether or not the
  // file was read.
  releaseList(inputList);

  report.outputNode = report.read && index.find(static_cast<std::uint32_t>(kOutputNodeId));
  const tools::GateFileNotes notes = tools::parseGateFileNotes(bytes);
  CircuitFacts facts;
  facts.index = &index;
  facts.notes = &notes;
  // In a circuit read only in part, a gate whose fan-out comes later in the file would look dead,
  // so the search waits for a full read.
  if (report.read && enabled[static_cast<std::size_t>(WarningKind::DeadLogic)]) {
    facts.deadGates = deadGates(index);
  }
  // The light pass reports its kinds without regard to `enabled`, which is applied at the end. Its
  // limit is the place where the reader stopped.
  std::vector<Warning> warnings;
  (void)lightPass(bytes, facts, &warnings, &report.where);
  if (enabled[static_cast<std::size_t>(WarningKind::NamesBlock)]) {
    // Only a circuit read in full tells which numbers name no node.
    std::vector<Warning> names;
    checkNamesBlock(bytes, report.read ? &index : nullptr, names);
    // Like every warning, none past where reading stopped (a long comment
    // line's tail may have stopped it).
    names.erase(std::find_if(names.begin(), names.end(),
                             [&](const Warning& w) { return w.line > report.where.line; }),
                names.end());
    // Marks the seam between two runs that are each in line order, as inplace_merge requires. The
    // merge is stable, so on the same line the light pass's warnings come before those on names.
    const std::size_t before = warnings.size();
    warnings.insert(warnings.end(), std::make_move_iterator(names.begin()),
                    std::make_move_iterator(names.end()));
    std::inplace_merge(warnings.begin(), warnings.begin() + static_cast<std::ptrdiff_t>(before),
                       warnings.end(),
                       [](const Warning& a, const Warning& b) { return a.line < b.line; });
  }
  for (Warning& warning : warnings) {
    if (enabled[static_cast<std::size_t>(warning.kind)]) {
      report.warnings.push_back(std::move(warning));
    }
  }
  return report;
}

// A file that could not be opened counts as a reading error. The two error counts exclude each
// other: a missing output node is counted only for a file that was read.
void Summary::add(const FileReport& report) {
  ++files;
  if (!report.opened || !report.read) ++readingErrors;
  if (report.opened && report.read && !report.outputNode) ++noOutputNode;
  for (const Warning& warning : report.warnings) ++warnings[static_cast<std::size_t>(warning.kind)];
}

std::size_t Summary::totalWarnings() const {
  std::size_t total = 0;
  for (const std::size_t count : warnings) total += count;
  return total;
}

std::string textReport(const FileReport& report) {
  if (!report.opened) return "";
  const std::string name = tools::printable(report.name);
  std::string text;
  if (!report.read) {
    text = tools::locatedMessages(name, report.where.line, report.readMessages);
  } else if (!report.outputNode) {
    text = name + ": " + kNoOutputNodeLine;
  }
  for (const Warning& warning : report.warnings) {
    text += name + ":" + std::to_string(warning.line) + ": warning: " + warning.hint + " [" +
            warningName(warning.kind) + "]\n";
  }
  return text;
}

using tools::counted;

std::string summaryLine(const Summary& summary) {
  std::string line = "gatecheck: " + counted(summary.files, "file", "files") + ", ";
  line += summary.readingErrors == 0
              ? "no reading errors"
              : counted(summary.readingErrors, "reading error", "reading errors");
  if (summary.noOutputNode > 0) {
    line += ", " + std::to_string(summary.noOutputNode) + " without an output node";
  }
  const std::size_t total = summary.totalWarnings();
  // Returns early so that no empty brackets are printed. Otherwise the kinds that occurred follow
  // in the order of kNames, as in "(dead-logic 2, ctrl-z 1)".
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
    json file = {{"file", tools::printable(report.name)}, {"opened", report.opened}};
    if (report.opened) {
      json read = {
          {"ok", report.read}, {"line", report.where.line}, {"offset", report.where.offset}};
      if (!report.read) {
        std::string message = report.readMessages;
        if (!message.empty() && message.back() == '\n') message.pop_back();
        read["message"] = tools::printableLines(message);
      }
      file["read"] = read;
      if (report.read) file["output_node"] = report.outputNode;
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
                           {"no_output_node", summary.noOutputNode},
                           {"warnings", summary.totalWarnings()},
                           {"by_kind", kinds}}}};
  // Every text above went through the one rule, so the document is UTF-8.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

int exitStatus(const Summary& summary, bool strict) {
  if (summary.readingErrors > 0 || summary.noOutputNode > 0) return 1;
  if (strict && summary.totalWarnings() > 0) return tools::kCheckFailed;
  return tools::kSuccess;
}

}  // namespace gatecheck
