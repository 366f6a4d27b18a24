// The netlist formats the converters know, each with its front end, and the
// guess of a format from a file's first statement, so that a file in another
// format than its extension says is named as such.
//
// A new front end is one reader file and one row in formats.cpp.
// Interface (stable; extended only by additions): Format, formats(),
// formatNamed(), formatOfPath(), guessFormat(), checkFormat().
#pragma once

#include <span>
#include <string_view>

#include "tools/netlist/diagnostics.h"
#include "tools/netlist/netlist.h"

namespace netlist {

/// Adds the contents of one file to a netlist; false after one error.
using ReadFunction = bool (*)(std::string_view text, Netlist& netlist, Diagnostics& diagnostics);

struct Format {
  const char* name;          ///< the --format word
  const char* extensions;    ///< file name endings, separated by blanks
  const char* title;         ///< how messages name the format
  ReadFunction read;         ///< null while the front end is not built
  const char* flipFlopOne;   ///< "1 DFF cut" on the summary line
  const char* flipFlopMany;  ///< "3 DFF cut"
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

}  // namespace netlist
