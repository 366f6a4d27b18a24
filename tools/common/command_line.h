// The command line every companion program shares: options through CLI11,
// the same --help and --version, '-' for standard input or output, and the
// same wording for a bad command line (files.h words unreadable inputs and
// unwritable outputs alike).
#pragma once

#include <CLI/CLI.hpp>

#include "tools/common/files.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

/// What a tool says about itself in its help text.
struct ToolInfo {
  const char* name;      ///< program name, as messages print it
  const char* operands;  ///< the usage line after the name, e.g. "IN.bench [OUT.gate]"
  const char* about;     ///< paragraphs between the usage line and the options
};

/// Options and operands of one tool. Add them to app() and call parse().
class CommandLine {
 public:
  explicit CommandLine(ToolInfo info);

  CLI::App& app() { return app_; }

  /// Parses the command line. Returns nothing when the tool should go on, or
  /// the exit status after printing the help text or the version (status 0)
  /// or a complaint with the usage line on standard error (status 1).
  [[nodiscard]] std::optional<int> parse(int argc, char** argv);

  /// "Usage: NAME OPERANDS\n", then `about`, then one line per option.
  [[nodiscard]] std::string help() const;
  [[nodiscard]] std::string usage() const;

  /// A command line that parsed but cannot be followed (options that clash,
  /// a value that names nothing in the input): "NAME: message" and the usage
  /// line on standard error. Returns the status, 1.
  int reject(std::string_view message) const;

 private:
  ToolInfo info_;
  CLI::App app_;
};

/// The check of a count option, so that every tool words a bad count alike:
/// "WHAT must be a number from LEAST to MOST: 'TEXT'". With `optional`, an
/// empty value (an option whose value may be left out) passes too.
[[nodiscard]] CLI::Validator countOf(const char* what, unsigned long most, bool optional = false,
                                     unsigned long least = 1);

/// Runs a tool's body; an exception that escapes it becomes one line on
/// standard error and status 1.
int runGuarded(const char* tool, const std::function<int()>& body);

}  // namespace tools
