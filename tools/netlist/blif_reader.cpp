// The BLIF lexer and parser: logical lines (comments cut, '\' continuations
// joined) split into blank-separated words; a .names statement owns the row
// lines that follow it. Covers are built once the model is read.
#include "tools/netlist/blif_reader.h"

#include <string>
#include <vector>

#include "tools/netlist/bench_reader.h"
#include "tools/netlist/cover.h"

namespace netlist {

namespace {

bool isBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

constexpr const char* kFlattenHint =
    "flatten the hierarchy first, for example with "
    "berkeley-abc -c 'read_blif IN.blif; write_blif FLAT.blif'";
constexpr const char* kUnmapHint =
    "unmap the cells first, for example with "
    "berkeley-abc -c 'read_library CELLS.genlib; read_blif IN.blif; unmap; write_blif "
    "PLAIN.blif'";

class BlifParser {
 public:
  BlifParser(Netlist& netlist, Diagnostics& diagnostics)
      : netlist_(netlist), diagnostics_(diagnostics) {}

  bool statement(std::int64_t line, const std::vector<std::string_view>& words);
  bool finish();

 private:
  bool fail(const std::string& message) {
    diagnostics_.error(line_, message);
    return false;
  }
  bool signal(std::string_view name, SignalId& id) {
    if (name.size() > kMaxNameLength) {
      return fail("signal name longer than " + std::to_string(kMaxNameLength) + " characters");
    }
    id = namedSignal(netlist_, name);
    return true;
  }
  bool keyword(std::string_view word, const std::vector<std::string_view>& words);
  bool row(const std::vector<std::string_view>& words);
  bool endCover();
  bool latch(const std::vector<std::string_view>& words);

  Netlist& netlist_;
  Diagnostics& diagnostics_;
  CoverSet covers_;
  std::int64_t line_ = 0;
  bool started_ = false;  // inside the top model
  bool ended_ = false;    // the top model is over
  bool warnedModels_ = false;
  std::string topName_;
  // The .names being read.
  bool inCover_ = false;
  SignalId target_ = 0;
  std::vector<SignalId> inputs_;
  std::vector<std::string> rows_;
  int coverOutput_ = -1;  // '1' rows: 1, '0' rows: 0, none yet: -1
  std::int64_t coverLine_ = 0;
};

bool BlifParser::endCover() {
  if (!inCover_) return true;
  inCover_ = false;
  return covers_.add(netlist_, target_, inputs_, rows_, coverOutput_ != 0, coverLine_,
                     diagnostics_);
}

bool BlifParser::row(const std::vector<std::string_view>& words) {
  if (!inCover_) return fail("unexpected " + quoted(words[0]) + " outside a .names cover");
  const std::size_t width = inputs_.size();
  const std::size_t expected = width == 0 ? 1 : 2;
  if (words.size() != expected || (width > 0 && words[0].size() != width)) {
    const std::size_t found = words.size() == 2 ? words[0].size() : words.size() - 1;
    if (words.size() == 1 && width > 0) {
      return fail("cover row of " + quoted(signalName(netlist_, target_)) + " has no output value");
    }
    return fail("cover row of width " + std::to_string(found) + " for " +
                quoted(signalName(netlist_, target_)) + ", which has " + std::to_string(width) +
                " input" + (width == 1 ? "" : "s"));
  }
  if (width > 0) {
    for (char c : words[0]) {
      if (c != '0' && c != '1' && c != '-') {
        return fail("unexpected " + quoted(std::string(1, c)) +
                    " in a cover row (expected 0, 1 or -)");
      }
    }
  }
  const std::string_view output = words.back();
  if (output != "0" && output != "1") {
    return fail("expected the output value 0 or 1 in a cover row, found " + quoted(output));
  }
  const int value = output[0] - '0';
  if (coverOutput_ >= 0 && value != coverOutput_) {
    return fail("cover of " + quoted(signalName(netlist_, target_)) +
                " mixes on-set (1) and off-set (0) rows");
  }
  coverOutput_ = value;
  rows_.emplace_back(width > 0 ? words[0] : std::string_view());
  return true;
}

bool BlifParser::latch(const std::vector<std::string_view>& words) {
  if (words.size() < 3 || words.size() > 6) {
    return fail(
        ".latch takes an input, an output and optionally a trigger, its control "
        "and an initial value");
  }
  std::size_t initial = 0;
  if (words.size() >= 5) {
    const std::string_view type = words[3];
    if (type != "fe" && type != "re" && type != "ah" && type != "al" && type != "as") {
      return fail("unknown latch trigger " + quoted(type) + " (expected fe, re, ah, al or as)");
    }
    if (words.size() == 6) initial = 5;
  } else if (words.size() == 4) {
    initial = 3;
  }
  if (initial != 0) {
    const std::string_view value = words[initial];
    if (value != "0" && value != "1" && value != "2" && value != "3") {
      return fail("unknown latch initial value " + quoted(value) + " (expected 0, 1, 2 or 3)");
    }
  }
  SignalId data = 0;
  SignalId output = 0;
  return signal(words[1], data) && signal(words[2], output) &&
         defineFlipFlop(netlist_, output, data, line_, diagnostics_);
}

bool BlifParser::keyword(std::string_view word, const std::vector<std::string_view>& words) {
  if (word == ".inputs") {
    for (std::size_t i = 1; i < words.size(); ++i) {
      SignalId id = 0;
      if (!signal(words[i], id) || !defineInput(netlist_, id, line_, diagnostics_)) return false;
    }
    return true;
  }
  if (word == ".outputs") {
    for (std::size_t i = 1; i < words.size(); ++i) {
      SignalId id = 0;
      if (!signal(words[i], id)) return false;
      addOutput(netlist_, id, line_, diagnostics_);
    }
    return true;
  }
  if (word == ".names") {
    if (words.size() < 2) return fail(".names needs an output signal");
    inputs_.clear();
    rows_.clear();
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
      SignalId id = 0;
      if (!signal(words[i], id)) return false;
      inputs_.push_back(id);
    }
    if (!signal(words.back(), target_)) return false;
    inCover_ = true;
    coverOutput_ = -1;
    coverLine_ = line_;
    return true;
  }
  if (word == ".latch") return latch(words);
  if (word == ".cname" || word == ".attr" || word == ".param") return true;
  if (word == ".subckt")
    return fail("'.subckt' (a model instance) is not read; " + std::string(kFlattenHint));
  if (word == ".gate")
    return fail("'.gate' (a library cell) is not read; " + std::string(kUnmapHint));
  if (word == ".mlatch") {
    return fail("'.mlatch' (a library latch) is not read; write it as '.latch IN OUT' first");
  }
  return fail("unknown construct " + quoted(word));
}

bool BlifParser::statement(std::int64_t line, const std::vector<std::string_view>& words) {
  line_ = line;
  const std::string_view word = words[0];
  if (ended_) {
    // Later models are not read; hierarchy still has to be flattened.
    if (word == ".subckt") return keyword(word, words);
    if (word == ".model" && !warnedModels_) {
      warnedModels_ = true;
      diagnostics_.warning(
          line, "the file holds several models; only the first, " + quoted(topName_) + ", is read");
    }
    return true;
  }
  if (word[0] != '.') return row(words);
  if (!endCover()) return false;
  if (word == ".model") {
    if (started_) {
      ended_ = true;
      return statement(line, words);
    }
    started_ = true;
    if (words.size() > 1) topName_ = words[1];
    return true;
  }
  started_ = true;
  if (word == ".end") {
    ended_ = true;
    return true;
  }
  return keyword(word, words);
}

bool BlifParser::finish() {
  if (!endCover()) return false;
  // Yosys's constant nets, where the file names them without defining them.
  for (const char* name : {"$false", "$true", "$undef"}) {
    const auto found = netlist_.byName.find(name);
    if (found == netlist_.byName.end()) continue;
    const Signal& signal = netlist_.signals[found->second];
    if (name[1] == 'u' && signal.firstUsedOn != 0) {
      diagnostics_.warning(signal.firstUsedOn, "'$undef' is taken as 0");
    }
    if (signal.definedOn == 0 && !covers_.addConstant(netlist_, found->second, name[1] == 't',
                                                      signal.firstUsedOn, diagnostics_)) {
      return false;
    }
  }
  return covers_.build(netlist_, diagnostics_) &&
         covers_.settleConstants(netlist_, "latch", diagnostics_);
}

}  // namespace

bool readBlif(std::string_view text, Netlist& netlist, Diagnostics& diagnostics) {
  BlifParser parser(netlist, diagnostics);
  std::vector<std::string_view> words;
  std::int64_t line = 0;
  std::int64_t statementLine = 0;
  std::size_t start = 0;
  bool continued = false;
  while (start < text.size()) {
    ++line;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    start = end + 1;
    const std::size_t hash = content.find('#');
    if (hash != std::string_view::npos) content = content.substr(0, hash);
    while (!content.empty() && isBlank(static_cast<unsigned char>(content.back()))) {
      content.remove_suffix(1);
    }
    if (!continued) {
      words.clear();
      statementLine = line;
    }
    continued = !content.empty() && content.back() == '\\';
    if (continued) content.remove_suffix(1);
    std::size_t at = 0;
    while (at < content.size()) {
      const auto c = static_cast<unsigned char>(content[at]);
      if (isBlank(c)) {
        ++at;
        continue;
      }
      if (c < ' ' || c == 0x7f) {
        diagnostics.error(line, "unexpected control character (code " + std::to_string(c) + ")");
        return false;
      }
      const std::size_t wordStart = at;
      while (at < content.size()) {
        const auto d = static_cast<unsigned char>(content[at]);
        if (isBlank(d) || d < ' ' || d == 0x7f) break;
        ++at;
      }
      words.push_back(content.substr(wordStart, at - wordStart));
    }
    if (continued || words.empty()) continue;
    if (!parser.statement(statementLine, words)) return false;
    words.clear();
  }
  if (!words.empty() && !parser.statement(statementLine, words)) return false;
  return parser.finish();
}

}  // namespace netlist
