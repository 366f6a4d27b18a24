// The netlist formats the converters know, each with its front end, and the
// guess of a format from a file's first statement, so that a file in another
// format than its extension says is named as such.
//
// A new front end is one reader file and one row in formats.cpp.
// Interface (stable; extended only by additions): Format, formats(),
// formatNamed(), formatOfPath(), guessFormat(), checkFormat(), chooseFormat(),
// guessInputFormat(), readNetlist(), byteOrderMarkLength().
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"

namespace netlist {

/// Adds the contents of one file to a netlist; false after one error.
using ReadFunction = bool (*)(std::string_view text, Netlist& netlist, Diagnostics& diagnostics,
                              const ReadOptions& options);

struct Format {
  const char* name;          ///< the --format word
  const char* extensions;    ///< file name endings, separated by blanks
  const char* title;         ///< how messages name the format
  ReadFunction read;         ///< null while the front end is not built
  const char* flipFlopOne;   ///< "1 DFF cut" on the summary line
  const char* flipFlopMany;  ///< "3 DFF cut"
  bool binary;               ///< bytes, not lines: no line-end conversion
};

[[nodiscard]] std::span<const Format> formats();
[[nodiscard]] const Format* formatNamed(std::string_view name);
/// The format of a path's extension, or null.
[[nodiscard]] const Format* formatOfPath(std::string_view path);

struct FormatGuess {
  const Format* format = nullptr;  ///< null: no format recognised
  std::int64_t position = 1;       ///< line (or byte offset) that tells
};

/// The format of `text` told from its first statement, when it is clear.
[[nodiscard]] FormatGuess guessFormat(std::string_view text);

/// False after "FILE:LINE: the file looks like TITLE, not EXPECTED" when
/// `text` is clearly in another format than `expected`.
[[nodiscard]] bool checkFormat(std::string_view text, const Format& expected,
                               Diagnostics& diagnostics);

/// The format named by `--format` (`name`, when not empty), else the one of
/// `path`'s extension; for standard input without a name, null with no
/// message (guessFormat decides once the text is read). Null after
/// "TOOL: message" when the name is unknown or the extension tells nothing.
[[nodiscard]] const Format* chooseFormat(std::string_view name, std::string_view path, bool& failed,
                                         Diagnostics& diagnostics);

/// The format of standard input read without --format, from its first
/// statement. Null after "the netlist has no outputs" for an empty text, or
/// a message asking for --format.
[[nodiscard]] const Format* guessInputFormat(std::string_view text, Diagnostics& diagnostics);

/// The length of the UTF-8 byte-order mark at the start of `text` (3), or 0:
/// every front end skips it, and verilog2gate before Yosys reads the file.
[[nodiscard]] std::size_t byteOrderMarkLength(std::string_view text);

/// The --format words, comma-separated, for help and messages.
[[nodiscard]] std::string formatWords();

/// Reads `text` in `format` into `netlist`: a UTF-8 byte-order mark at the
/// start is skipped, a carriage return that no line feed follows ends a line
/// (text formats), and the file must look like the format. False after one
/// message.
[[nodiscard]] bool readNetlist(const Format& format, std::string& text, const ReadOptions& options,
                               Netlist& netlist, Diagnostics& diagnostics);

}  // namespace netlist
