// The BLIF lexer and parser: logical lines (comments cut, '\' continuations
// joined) split into blank-separated words and grouped by model; the top
// model's statements, and those of every model it instantiates with names
// prefixed by the instance, go through one parser. A .names statement owns
// the row lines that follow it. Covers are built once the model is read.
#include "tools/netlist/blif_reader.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/netlist/cover.h"

namespace netlist {

namespace {

// The newline is no blank here because splitStatements has already cut the text at it. The
// carriage return is one, so files with CRLF line ends read like the others, and a '\' before the
// CR still counts as the last character.
bool isBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// SIS's timing and load directives: skipped, one warning per kind.
constexpr const char* kTimingDirectives[] = {".area",
                                             ".delay",
                                             ".wire_load_slope",
                                             ".wire",
                                             ".input_arrival",
                                             ".output_required",
                                             ".input_required",
                                             ".output_arrival",
                                             ".default_input_arrival",
                                             ".default_output_required",
                                             ".default_input_required",
                                             ".default_output_arrival",
                                             ".input_drive",
                                             ".default_input_drive",
                                             ".output_load",
                                             ".default_output_load",
                                             ".max_input_load",
                                             ".default_max_input_load",
                                             ".clock",
                                             ".clock_event",
                                             ".cycle",
                                             ".and_gate_delay",
                                             ".default_delay"};

bool isTimingDirective(std::string_view word) {
  for (const char* directive : kTimingDirectives) {
    if (word == directive) return true;
  }
  return false;
}

// One statement of the file: its line and its words (in the splitter's pool).
struct Statement {
  std::int64_t line = 0;
  // An index into the splitter's word pool and not a pointer, since the pool moves in memory as it
  // grows.
  std::uint32_t wordsBegin = 0;
  std::uint32_t wordCount = 0;
};

// A model: its statements after `.model`, up to its `.end` or the next model.
struct Model {
  std::string_view name;
  std::int64_t line = 0;
  std::vector<Statement> statements;
  std::set<std::string_view> ports;  // .inputs and .outputs names
};
constexpr const char* kUnmapHint =
    "unmap the cells first, for example with "
    "berkeley-abc -c 'read_library CELLS.genlib; read_blif IN.blif; unmap; write_blif "
    "PLAIN.blif'";

// Takes statements one at a time in order, so it works the same whether the splitter feeds it
// directly or the flattener does. A .names statement opens a cover, the rows after it collect in
// rows_, and the next word with a leading dot, or finish(), hands the cover on. finish() must come
// once after the last statement, or the last cover and the constants are lost.
class BlifParser {
 public:
  BlifParser(Netlist& netlist, Diagnostics& diagnostics, const ReadOptions& options)
      : netlist_(netlist), diagnostics_(diagnostics), strict_(options.strict) {
    covers_.keepCells(options.keepCells);
  }

  /// A statement of the top model, or of an instance inside it (`inside`:
  /// its ports are bound, not declared).
  bool statement(std::int64_t line, const std::vector<std::string_view>& words, bool inside);
  bool finish();

 private:
  bool fail(const std::string& message) {
    diagnostics_.error(line_, message);
    return false;
  }
  bool signal(std::string_view name, SignalId& id) {
    if (name.size() > kMaxNameLength) return fail(nameTooLongMessage());
    id = namedSignal(netlist_, name);
    return true;
  }
  bool keyword(std::string_view word, const std::vector<std::string_view>& words, bool inside);
  bool row(const std::vector<std::string_view>& words);
  bool endCover();
  bool latch(const std::vector<std::string_view>& words);

  Netlist& netlist_;
  Diagnostics& diagnostics_;
  CoverSet covers_;
  bool strict_;
  std::int64_t line_ = 0;
  // Directives skipped so far, copied: a word may live in an instance's
  // names, made anew for each statement.
  std::set<std::string, std::less<>> warned_;
  // The .names being read.
  bool inCover_ = false;
  SignalId target_ = 0;
  std::vector<SignalId> inputs_;
  std::vector<std::string> rows_;
  int coverOutput_ = -1;  // '1' rows: 1, '0' rows: 0, none yet: -1
  std::int64_t coverLine_ = 0;
};

// Clearing inCover_ first makes a second call do nothing, so statement() and finish() may both
// call it without asking. A cover without rows still has coverOutput_ at -1 and goes on as an
// on-set with no rows, which in BLIF is the constant 0.
bool BlifParser::endCover() {
  if (!inCover_) return true;
  inCover_ = false;
  return covers_.add(netlist_, target_, inputs_, rows_, coverOutput_ != 0, coverLine_,
                     diagnostics_);
}

bool BlifParser::row(const std::vector<std::string_view>& words) {
  if (!inCover_) return fail("unexpected " + quoted(words[0]) + " outside a .names cover");
  const std::size_t width = inputs_.size();
  // A constant has no input column: under '.names y' the row is the lone word '1', while under
  // '.names a b y' it is two words such as '1- 1'.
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
  // The first row finds -1 here and sets the kind of the cover; later rows must agree with it,
  // because the whole cover is handed on with a single on-set or off-set flag.
  if (coverOutput_ >= 0 && value != coverOutput_) {
    return fail("cover of " + quoted(signalName(netlist_, target_)) +
                " mixes on-set (1) and off-set (0) rows");
  }
  coverOutput_ = value;
  // A constant's row is kept as an empty string, so the number of rows still tells '.names y'
  // followed by '1' from '.names y' with nothing after it.
  rows_.emplace_back(width > 0 ? words[0] : std::string_view());
  return true;
}

// The counts include the keyword. '.latch D Q' is 3 words, '.latch D Q 0' is 4 with an initial
// value, '.latch D Q re clk' is 5 with a trigger and its control, and '.latch D Q re clk 2' is 6
// with all of them.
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
  // The trigger, the control net and the initial value go no further than the checks above: the
  // flip-flop is defined from its data and output nets, and the control net gets no signal here.
  SignalId data = 0;
  SignalId output = 0;
  return signal(words[1], data) && signal(words[2], output) &&
         defineFlipFlop(netlist_, output, data, line_, diagnostics_);
}

bool BlifParser::keyword(std::string_view word, const std::vector<std::string_view>& words,
                         bool inside) {
  // The flattener has bound an instance's ports to nets of the parent and leaves the words of
  // these two statements unmapped. Declaring them would enter the model's own port names as inputs
  // and outputs of the whole netlist.
  if (inside && (word == ".inputs" || word == ".outputs")) return true;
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
    // line_ moves on with the rows, so the line of the .names is kept for the messages of
    // endCover.
    coverLine_ = line_;
    return true;
  }
  if (word == ".latch") return latch(words);
  if (word == ".cname" || word == ".attr" || word == ".param") return true;
  if (isTimingDirective(word)) {
    if (warned_.insert(std::string(word)).second) {
      diagnostics_.warning(
          line_, quoted(word) + " (a timing or load directive) is skipped, here and after");
    }
    return true;
  }
  if (word == ".gate")
    return fail("'.gate' (a library cell) is not read; " + std::string(kUnmapHint));
  if (word == ".mlatch") {
    return fail("'.mlatch' (a library latch) is not read; write it as '.latch IN OUT' first");
  }
  return fail("unknown construct " + quoted(word));
}

bool BlifParser::statement(std::int64_t line, const std::vector<std::string_view>& words,
                           bool inside) {
  line_ = line;
  const std::string_view word = words[0];
  if (word[0] != '.') return row(words);
  // The cover must be closed before the keyword is read, since a following .names reuses target_,
  // inputs_ and rows_.
  if (!endCover()) return false;
  return keyword(word, words, inside);
}

// The order matters. The last cover is closed first, because no statement follows to do it. The
// constant nets come next, so that driveUndefined does not find them without a driver and treat
// them as forgotten signals. The covers are built after that, and the constants are settled last.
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
    // name[1] is 'f', 't' or 'u', which tells the three names apart; $false and $undef both become
    // 0. A file that defines one of these nets itself keeps its definition, since definedOn is
    // then set.
    if (signal.definedOn == 0 && !covers_.addConstant(netlist_, found->second, name[1] == 't',
                                                      signal.firstUsedOn, diagnostics_)) {
      return false;
    }
  }
  return driveUndefined(netlist_, diagnostics_, strict_) && covers_.build(netlist_, diagnostics_) &&
         covers_.settleConstants(netlist_, "latch", diagnostics_);
}

// Splits `text` into statements grouped by model; statements before the
// first `.model` belong to an unnamed first model. An `.exdc` network is
// skipped up to its `.end`, with a warning.
class Splitter {
 public:
  /// With a `direct` parser, the first model's statements go straight to it
  /// and none is kept: a file without .subckt needs no second pass.
  explicit Splitter(BlifParser* direct) : direct_(direct) {}

  bool add(std::int64_t line, const std::vector<std::string_view>& words);
  std::vector<Model>& models() { return models_; }
  [[nodiscard]] const std::vector<std::int64_t>& exdcLines() const { return exdcLines_; }
  [[nodiscard]] std::span<const std::string_view> words(const Statement& statement) const {
    return {words_.data() + statement.wordsBegin, statement.wordCount};
  }

 private:
  std::vector<Model> models_;
  std::vector<std::string_view> words_;
  std::vector<std::int64_t> exdcLines_;
  BlifParser* direct_;
  bool open_ = false;  // a model takes statements
  bool exdc_ = false;  // inside an .exdc network
};

// Three states decide what a word means. Inside an .exdc network everything up to .end or the next
// .model is dropped; after a closed model everything but .model, .exdc and .end is dropped; in an
// open model statements are kept or passed on. The result is false only when the direct parser
// fails.
bool Splitter::add(std::int64_t line, const std::vector<std::string_view>& words) {
  const std::string_view word = words[0];
  if (word == ".model") {
    models_.push_back({words.size() > 1 ? words[1] : std::string_view(), line, {}, {}});
    open_ = true;
    exdc_ = false;
    return true;
  }
  if (exdc_) {
    if (word == ".end") {
      exdc_ = false;
      open_ = false;
    }
    return true;
  }
  if (word == ".exdc") {
    exdcLines_.push_back(line);
    exdc_ = true;
    return true;
  }
  if (word == ".end") {
    if (models_.empty()) models_.push_back({});
    open_ = false;
    return true;
  }
  if (!open_) {
    if (!models_.empty()) return true;  // between models: nothing to read
    models_.push_back({{}, line, {}, {}});
    open_ = true;
  }
  // Models are counted even when the statements go straight through, so readBlif can warn about
  // the ones it leaves out. Once a second model has begun, its statements are dropped here and
  // reported as read.
  if (direct_ != nullptr) return models_.size() > 1 || direct_->statement(line, words, false);
  Model& model = models_.back();
  // Ports are collected while splitting, so that a .subckt can be checked against a model defined
  // further down the file.
  if (word == ".inputs" || word == ".outputs") {
    for (std::size_t i = 1; i < words.size(); ++i) model.ports.insert(words[i]);
  }
  model.statements.push_back(
      {line, static_cast<std::uint32_t>(words_.size()), static_cast<std::uint32_t>(words.size())});
  words_.insert(words_.end(), words.begin(), words.end());
  return true;
}

// Yosys's constant nets are the same in every model.
bool isGlobalNet(std::string_view name) {
  return name == "$true" || name == "$false" || name == "$undef";
}

// Names at the top level stay as they are. Inside an instance a bound port gives the parent's net
// and other names get the prefix: with prefix 'FA_0/' and a bound to n1, a becomes n1 and t
// becomes FA_0/t. A port the .subckt leaves out has no binding, so it becomes a net of the
// instance's own.
std::string mappedName(std::string_view name, const std::string& prefix,
                       const std::unordered_map<std::string_view, std::string>& binding) {
  if (prefix.empty() || isGlobalNet(name)) return std::string(name);
  const auto bound = binding.find(name);
  if (bound != binding.end()) return bound->second;
  return prefix + std::string(name);
}

// Words a flattened file may hold, and bytes of them: about as much memory
// as kMaxStatements takes.
constexpr std::size_t kMaxWords = std::size_t{1} << 23;
constexpr std::size_t kBytesPerByte = 64;
constexpr std::size_t kBytesBase = std::size_t{64} << 20;

// Feeds the top model to the parser, and each model it instantiates with
// its ports bound to the instance's nets and its other names prefixed by the
// instance (`MODEL_K/`, K counting the instances in the parent).
class Flattener {
 public:
  /// `textSize` bounds the bytes of the words emitted: in proportion to it,
  /// with room for a small file of long names.
  Flattener(Splitter& splitter, BlifParser& parser, Diagnostics& diagnostics, std::size_t textSize)
      : splitter_(splitter),
        models_(splitter.models()),
        parser_(parser),
        diagnostics_(diagnostics),
        byteBound_(kBytesPerByte * textSize + kBytesBase) {
    for (std::size_t k = 0; k < models_.size(); ++k) byName_.emplace(models_[k].name, k);
  }

  // Model 0 is the first of the file and so the top; its empty prefix is what marks the top level
  // in emit and mappedName. A file without statements has no models and succeeds.
  bool run() { return models_.empty() || emit(0, {}, {}, 0); }
  [[nodiscard]] bool usedSubmodels() const { return instances_ > 0; }

 private:
  using Binding = std::unordered_map<std::string_view, std::string>;
  bool emit(std::size_t model, const std::string& prefix, const Binding& binding,
            std::size_t depth);
  bool instance(const Statement& statement, const std::string& prefix, const Binding& binding,
                std::size_t depth, std::unordered_map<std::size_t, std::size_t>& counts);

  Splitter& splitter_;
  std::vector<Model>& models_;
  BlifParser& parser_;
  Diagnostics& diagnostics_;
  std::unordered_map<std::string_view, std::size_t> byName_;
  std::vector<bool> open_ = std::vector<bool>(models_.size(), false);
  std::size_t instances_ = 0;
  std::size_t statements_ = 0;
  std::size_t words_ = 0;
  std::size_t bytes_ = 0;
  std::size_t byteBound_ = 0;
};

bool Flattener::emit(std::size_t model, const std::string& prefix, const Binding& binding,
                     std::size_t depth) {
  // Deeper than any design, and a bound on the recursion.
  constexpr std::size_t kMaxDepth = 200;
  // Statements a flattened file may hold (about half a gigabyte of netlist):
  // a hierarchy that doubles at each level stops here, not when memory ends.
  constexpr std::size_t kMaxStatements = std::size_t{1} << 22;
  open_[model] = true;
  std::unordered_map<std::size_t, std::size_t> counts;
  std::vector<std::string> names;
  std::vector<std::string_view> words;
  for (const Statement& statement : models_[model].statements) {
    if (++statements_ > kMaxStatements) {
      diagnostics_.error(statement.line, "the flattened hierarchy is too large (over " +
                                             std::to_string(kMaxStatements) + " statements)");
      return false;
    }
    const std::span<const std::string_view> given = splitter_.words(statement);
    if (given[0] == ".subckt") {
      if (depth >= kMaxDepth) {
        diagnostics_.error(statement.line, "the model hierarchy is nested too deeply");
        return false;
      }
      if (!instance(statement, prefix, binding, depth, counts)) return false;
      continue;
    }
    words.assign(given.begin(), given.end());
    if (!prefix.empty()) {
      // The nets of .names and of .latch (input, output, control) take the
      // instance's names; rows and other words stay as they are.
      names.clear();
      const bool mapAll = given[0] == ".names";
      const bool isLatch = given[0] == ".latch";
      for (std::size_t i = 0; i < given.size(); ++i) {
        const bool isNet = i > 0 && (mapAll || (isLatch && (i == 1 || i == 2 || i == 4)));
        names.push_back(isNet ? mappedName(given[i], prefix, binding) : std::string(given[i]));
      }
      for (std::size_t i = 0; i < given.size(); ++i) words[i] = names[i];
    }
    // Long model names repeat in every name below them: words and their
    // bytes are bounded as statements are.
    words_ += words.size();
    for (const std::string_view word : words) bytes_ += word.size();
    if (words_ > kMaxWords) {
      diagnostics_.error(statement.line, "the flattened hierarchy is too large (over " +
                                             std::to_string(kMaxWords) + " words)");
      return false;
    }
    if (bytes_ > byteBound_) {
      diagnostics_.error(statement.line, "the flattened hierarchy is too large (over " +
                                             std::to_string(byteBound_) + " bytes of words)");
      return false;
    }
    if (!parser_.statement(statement.line, words, !prefix.empty())) return false;
  }
  open_[model] = false;
  return true;
}

bool Flattener::instance(const Statement& statement, const std::string& prefix,
                         const Binding& binding, std::size_t depth,
                         std::unordered_map<std::size_t, std::size_t>& counts) {
  const std::span<const std::string_view> words = splitter_.words(statement);
  if (words.size() < 2) {
    diagnostics_.error(statement.line, "'.subckt' needs a model name");
    return false;
  }
  const auto found = byName_.find(words[1]);
  if (found == byName_.end()) {
    diagnostics_.error(statement.line, "'.subckt' of " + quoted(words[1]) +
                                           ", a model that the file does not define");
    return false;
  }
  const std::size_t model = found->second;
  // open_ holds for the ancestors too, so a model that comes back to itself through others is
  // caught here and not by the depth limit.
  if (open_[model]) {
    diagnostics_.error(statement.line, "model " + quoted(words[1]) + " instantiates itself");
    return false;
  }
  Binding inner;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::size_t equals = words[i].find('=');
    if (equals == std::string_view::npos || equals == 0) {
      diagnostics_.error(statement.line,
                         "expected FORMAL=ACTUAL in '.subckt', found " + quoted(words[i]));
      return false;
    }
    const std::string_view formal = words[i].substr(0, equals);
    if (models_[model].ports.count(formal) == 0) {
      diagnostics_.error(statement.line,
                         "model " + quoted(words[1]) + " has no port " + quoted(formal));
      return false;
    }
    // The actual name belongs to the parent, so it is mapped with the parent's prefix and binding.
    // The result is a final name in the flat netlist, and deeper levels need a single lookup.
    inner[formal] = mappedName(words[i].substr(equals + 1), prefix, binding);
  }
  ++instances_;
  // The second FA inside ADD_0/ gets the prefix 'ADD_0/FA_1/'.
  const std::string inside =
      prefix + std::string(words[1]) + "_" + std::to_string(counts[model]++) + "/";
  return emit(model, inside, inner, depth + 1);
}

// Appends the blank-separated words of `content` to `words`.
bool splitWords(std::string_view content, std::int64_t line, std::vector<std::string_view>& words,
                Diagnostics& diagnostics) {
  std::size_t at = 0;
  while (at < content.size()) {
    const auto c = static_cast<unsigned char>(content[at]);
    if (isBlank(c)) {
      ++at;
      continue;
    }
    // Bytes from 0x80 up pass as parts of a name, as c is unsigned. A control character in
    // mid-word ends the word below and is reported on the next turn of the outer loop.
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
  return true;
}

// Logical lines into statements: comments cut, continuations joined.
bool splitStatements(std::string_view text, Splitter& splitter, Diagnostics& diagnostics) {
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
    if (!splitWords(content, line, words, diagnostics)) return false;
    if (continued || words.empty()) continue;
    if (!splitter.add(statementLine, words)) return false;
    words.clear();
  }
  // Words are left here only when the text ends in a continuation; the clear in the loop makes
  // sure that no statement is added twice.
  return words.empty() || splitter.add(statementLine, words);
}

// Whether a line of `text` starts with the `.subckt` keyword, so that the
// models must be kept for the flattening. A mention in a comment or inside
// a name does not count; a continued line that starts with it does, which
// only costs the keeping.
bool holdsSubcircuits(std::string_view text) {
  constexpr std::string_view kKeyword = ".subckt";
  for (std::size_t at = text.find(kKeyword); at != std::string_view::npos;
       at = text.find(kKeyword, at + 1)) {
    std::size_t start = at;
    while (start > 0 && isBlank(static_cast<unsigned char>(text[start - 1]))) --start;
    const std::size_t end = at + kKeyword.size();
    if ((start == 0 || text[start - 1] == '\n') &&
        (end == text.size() || isBlank(static_cast<unsigned char>(text[end])) ||
         text[end] == '\n' || text[end] == '#' || text[end] == '\\')) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool readBlif(std::string_view text, Netlist& netlist, Diagnostics& diagnostics,
              const ReadOptions& options) {
  BlifParser parser(netlist, diagnostics, options);
  const bool hierarchy = holdsSubcircuits(text);
  Splitter splitter(hierarchy ? nullptr : &parser);
  if (!splitStatements(text, splitter, diagnostics)) return false;
  std::vector<Model>& models = splitter.models();
  Flattener flattener(splitter, parser, diagnostics, text.size());
  if (hierarchy && !flattener.run()) return false;
  for (std::int64_t line : splitter.exdcLines()) {
    diagnostics.warning(line, "the external don't-care network ('.exdc') is skipped");
  }
  if (models.size() > 1 && !flattener.usedSubmodels()) {
    diagnostics.warning(models[1].line, "the file holds several models; only the first, " +
                                            quoted(models[0].name) + ", is read");
  }
  return parser.finish();
}

}  // namespace netlist
