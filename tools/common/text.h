// How the companion programs show outside text: names from a netlist or a
// gate file, and words quoted in messages. Names are bytes, not always UTF-8
// (a Latin-1 `caf\xe9` converts like any other), so every tool shows them by
// one rule: valid UTF-8 of printable characters as it is, and every other
// byte (a byte that is no part of valid UTF-8, a control character, DEL, a
// character that shows nothing or reorders the line, such as a byte-order
// mark or a bidirectional override) as `\xHH` with two lowercase hex digits. The result is valid
// UTF-8 and prints no control character, so JSON, DOT labels, text tables and messages all show the
// same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

/// Whether `text` would show unchanged.
[[nodiscard]] bool isPrintable(std::string_view text);

/// `text` with every byte that does not print as itself written `\xHH`.
[[nodiscard]] std::string printable(std::string_view text);

/// Appends printable(text) to `out` (no copy when `text` shows unchanged).
void appendPrintable(std::string& out, std::string_view text);

/// Appends `text` as a JSON string: printable(), then quoted and escaped.
void appendJsonString(std::string& out, std::string_view text);

/// `text` line by line through printable(), its line feeds kept, each line
/// after `prefix` (which is taken as it is): how a message of several lines
/// is shown.
[[nodiscard]] std::string printableLines(std::string_view text, std::string_view prefix = {});

/// The width of printable(text) in characters (code points), for aligning
/// columns: a two-byte `é` counts one, an escaped byte four.
[[nodiscard]] std::size_t displayWidth(std::string_view text);

/// "1 gate", "3 gates": `count` and `one`, or `many` (when empty, `one`
/// with an s), as every summary line counts.
[[nodiscard]] std::string counted(std::uint64_t count, std::string_view one,
                                  std::string_view many = {});

/// Whether `a` and `b` are equal, ASCII letters compared without case.
[[nodiscard]] bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tools
