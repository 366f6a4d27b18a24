// The command line every companion program shares: options through CLI11,
// the same --help and --version, '-' for standard input or output, the same
// wording for a bad command line (files.h words unreadable inputs and
// unwritable outputs alike), and the options that mean one thing in every
// program: -o FILE, --top-module, --strict, --from/--through/--to, and the
// exit statuses.
#pragma once

#include <CLI/CLI.hpp>

#include "tools/common/exit_status.h"
#include "tools/common/files.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  /// Where the output goes: `-o FILE` (the help text says `file` for FILE)
  /// and, for a tool that took it as an operand before, the operand
  /// `operand`, after those added so far. parse() leaves the one given in
  /// `output` ("" for standard output) and refuses both at once.
  void addOutput(std::string& output, const char* file, const char* what,
                 const char* operand = nullptr);

  /// `--top-module MODULE` into `module`, with `--top MODULE`, as these
  /// tools spelled it before, still taken after a warning on standard error
  /// (everywhere else, --top is a count).
  void addTopModule(std::string& module, const std::string& description);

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
  [[nodiscard]] std::optional<int> settle();

  ToolInfo info_;
  CLI::App app_;
  std::string* output_ = nullptr;  // where the chosen output goes
  std::string outputOption_;
  std::string outputOperand_;
  std::string* topModule_ = nullptr;
  std::string deprecatedTop_;
};

/// --from, --through and --to: the names or globs that choose paths, each
/// repeatable; `verb` goes in front of the help text ("draw " or "").
void addPathChoice(CLI::App& app, std::vector<std::string>& from, std::vector<std::string>& through,
                   std::vector<std::string>& to, const std::string& verb);

/// "--from 'NAME' names no node", the pattern shown by the rule of text.h.
[[nodiscard]] std::string namesNoNode(std::string_view option, std::string_view pattern);

/// `--strict`: what the tool otherwise only warns about fails the run.
void addStrict(CLI::App& app, bool& strict, const std::string& description);

/// The check of a count option, so that every tool words a bad count alike:
/// "WHAT must be a number from LEAST to MOST: 'TEXT'". With `optional`, an
/// empty value (an option whose value may be left out) passes too.
[[nodiscard]] CLI::Validator countOf(const char* what, unsigned long most, bool optional = false,
                                     unsigned long least = 1);

/// Runs a tool's body; an exception that escapes it becomes one line on
/// standard error and status 1.
int runGuarded(const char* tool, const std::function<int()>& body);

}  // namespace tools
