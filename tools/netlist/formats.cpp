// The format table and the guess of a format from its first statement.
#include "tools/netlist/formats.h"

#include <cstring>

#include "tools/common/text.h"
#include "tools/netlist/aiger_reader.h"
#include "tools/netlist/bench_reader.h"
#include "tools/netlist/blif_reader.h"
#include "tools/netlist/verilog_reader.h"

namespace netlist {

namespace {

// Front ends that take no options.
template <bool (*Read)(std::string_view, Netlist&, Diagnostics&)>
bool withoutOptions(std::string_view text, Netlist& netlist, Diagnostics& diagnostics,
                    const ReadOptions& /*options*/) {
  return Read(text, netlist, diagnostics);
}

bool benchWithOptions(std::string_view text, Netlist& netlist, Diagnostics& diagnostics,
                      const ReadOptions& options) {
  return readBench(text, netlist, diagnostics, options);
}

bool blifWithOptions(std::string_view text, Netlist& netlist, Diagnostics& diagnostics,
                     const ReadOptions& options) {
  return readBlif(text, netlist, diagnostics, options);
}

// Rows are found by their `name` word and compared by address. guessFormat() looks up "aag",
// "aig", "blif", "verilog" and "bench" through formatNamed(), so renaming a row without changing
// it there turns that guess into null. Row order is also the order of the words in messages.
constexpr Format kFormats[] = {
    {"bench", ".bench", ".bench", benchWithOptions, "DFF", "DFF", false},
    {"blif", ".blif", "BLIF", blifWithOptions, "latch", "latches", false},
    {"aag", ".aag", "ASCII AIGER (aag)", withoutOptions<readAigerAscii>, "latch", "latches", false},
    {"aig", ".aig", "binary AIGER (aig)", withoutOptions<readAigerBinary>, "latch", "latches",
     true},
    {"verilog", ".v", "Verilog", withoutOptions<readVerilog>, "flip-flop", "flip-flops", false},
};

bool startsWith(std::string_view text, std::string_view head) {
  // substr() clamps the length, so a text shorter than `head` simply compares unequal.
  return text.substr(0, head.size()) == head;
}

bool isBlank(char c) {
  // The line feed is left out because callers pass single lines. The carriage return is in, so the
  // empty line of a CRLF file counts as blank.
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool isWordChar(char c) {
  // Brackets, dots and `$` belong to a word, so a name such as `a[3]` or `u1.q` is taken whole.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '[' || c == ']' || c == '.';
}

std::string_view skipBlanks(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  return text.substr(at);
}

// A .bench statement: INPUT( / OUTPUT( / name = WORD(.
bool looksLikeBench(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && isWordChar(line[at])) ++at;
  const std::string_view word = line.substr(0, at);
  std::string_view rest = skipBlanks(line.substr(at));
  if (word.empty() || rest.empty()) return false;
  // `INPUT(a)` splits into the word `INPUT` and the rest `(a)`; any other word straight before a
  // parenthesis is no .bench statement.
  if (rest[0] == '(')
    return tools::equalsIgnoringCase(word, "INPUT") || tools::equalsIgnoringCase(word, "OUTPUT");
  if (rest[0] != '=') return false;
  rest = skipBlanks(rest.substr(1));
  at = 0;
  while (at < rest.size() && isWordChar(rest[at])) ++at;
  // The right side needs a word and then a parenthesis: `n1 = NAND(a, b)` passes, `n1 = a` does
  // not.
  return at > 0 && startsWith(skipBlanks(rest.substr(at)), "(");
}

bool looksLikeVerilog(std::string_view line) {
  if (startsWith(line, "//") || startsWith(line, "/*") || startsWith(line, "`")) return true;
  // The character after `module` must be a blank or the backslash of an escaped name, so `modules`
  // does not match. The size test guards the read of line[6].
  return (startsWith(line, "module") && line.size() > 6 && (isBlank(line[6]) || line[6] == '\\'));
}

}  // namespace

std::span<const Format> formats() {
  return kFormats;
}

const Format* formatNamed(std::string_view name) {
  for (const Format& format : kFormats) {
    if (name == format.name) return &format;
  }
  return nullptr;
}

const Format* formatOfPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: `runs.v2/adder` has no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
    return nullptr;
  }
  // The dot stays in the extension, as it does in the table's lists.
  const std::string_view extension = path.substr(dot);
  for (const Format& format : kFormats) {
    std::string_view list = format.extensions;
    while (!list.empty()) {
      const std::size_t blank = list.find(' ');
      if (list.substr(0, blank) == extension) return &format;
      // The last ending has no blank after it. Leaving here is needed: npos + 1 wraps to 0, so
      // remove_prefix() would drop nothing and the loop would not end.
      if (blank == std::string_view::npos) break;
      list.remove_prefix(blank + 1);
    }
  }
  return nullptr;
}

std::size_t byteOrderMarkLength(std::string_view text) {
  return startsWith(text, "\xEF\xBB\xBF") ? 3 : 0;
}

FormatGuess guessFormat(std::string_view text) {
  text.remove_prefix(byteOrderMarkLength(text));
  if (startsWith(text, "aag ")) return {formatNamed("aag"), 1};
  // Position 0 is a byte offset, as this format is binary; the other guesses give a line counted
  // from 1.
  if (startsWith(text, "aig ")) return {formatNamed("aig"), 0};
  std::int64_t line = 0;
  std::size_t start = 0;
  // The first line that is neither blank nor a '#' comment tells.
  while (start < text.size() && line < 10000) {
    ++line;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view content = skipBlanks(text.substr(start, end - start));
    // Without a final line feed this is one past the size, which ends the loop before substr()
    // could see it.
    start = end + 1;
    if (content.empty() || content[0] == '#') continue;
    if (content[0] == '.') {
      for (const char* keyword : {".model", ".inputs", ".outputs", ".names", ".latch", ".subckt"}) {
        if (startsWith(content, keyword)) return {formatNamed("blif"), line};
      }
      // A leading dot rules out the other formats, so an unlisted keyword ends the guess.
      return {};
    }
    if (looksLikeVerilog(content)) return {formatNamed("verilog"), line};
    if (looksLikeBench(content)) return {formatNamed("bench"), line};
    // Only the first telling line is judged; later lines are not searched for a better match.
    return {};
  }
  return {};
}

const Format* guessInputFormat(std::string_view text, Diagnostics& diagnostics) {
  const Format* format = guessFormat(text).format;
  if (format != nullptr) return format;
  // Only a text of no bytes gets this message; one holding just comments is asked for --format.
  if (text.empty()) {
    diagnostics.fileError("the netlist has no outputs");
  } else {
    diagnostics.error("cannot tell the format of standard input; give --format NAME (" +
                      formatWords() + ")");
  }
  return nullptr;
}

std::string formatWords() {
  std::string words;
  for (const Format& format : kFormats) {
    words += (words.empty() ? "" : ", ") + std::string(format.name);
  }
  return words;
}

const Format* chooseFormat(std::string_view name, std::string_view path, bool& failed,
                           Diagnostics& diagnostics) {
  // `failed` tells the two null results apart: false for standard input still to be guessed, true
  // once a message is out.
  failed = false;
  if (!name.empty()) {
    const Format* format = formatNamed(name);
    if (format != nullptr) return format;
    diagnostics.error("unknown format " + quoted(name) + " (known: " + formatWords() + ")");
    failed = true;
    return nullptr;
  }
  if (path == "-") return nullptr;
  const Format* format = formatOfPath(path);
  if (format != nullptr) return format;
  diagnostics.error("cannot tell the format of " + quoted(path) +
                    " from its extension; give --format NAME (" + formatWords() + ")");
  failed = true;
  return nullptr;
}

namespace {

// A UTF-8 byte-order mark goes; a CR that no LF follows becomes an LF, so
// that files with old Mac line ends keep their lines and line numbers.
void normalise(const Format& format, std::string& text) {
  text.erase(0, byteOrderMarkLength(text));
  // In a binary format a byte equal to a carriage return may be data, so it must not be rewritten.
  if (format.binary) return;
  for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1)) {
    // One byte replaces one byte, so nothing moves: `a\r\nb\rc` keeps its first return and has the
    // second turned into a line feed.
    if (at + 1 == text.size() || text[at + 1] != '\n') text[at] = '\n';
  }
}

}  // namespace

bool readNetlist(const Format& format, std::string& text, const ReadOptions& options,
                 Netlist& netlist, Diagnostics& diagnostics) {
  normalise(format, text);
  // The check runs on the normalised text so that its line numbers match the reader's. When it
  // fails the reader is not called, which leaves the netlist untouched.
  return checkFormat(text, format, diagnostics) && format.read(text, netlist, diagnostics, options);
}

bool checkFormat(std::string_view text, const Format& expected, Diagnostics& diagnostics) {
  const FormatGuess guess = guessFormat(text);
  // An unclear guess passes, leaving the verdict to the reader. Formats are compared by address,
  // so `expected` must be a row of the table: a copy would be refused as a different format.
  if (guess.format == nullptr || guess.format == &expected) return true;
  diagnostics.error(guess.position, std::string("the file looks like ") + guess.format->title +
                                        ", not " + expected.title);
  return false;
}

}  // namespace netlist
