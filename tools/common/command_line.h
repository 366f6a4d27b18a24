// The command line every companion program shares: options through CLI11,
// the same --help and --version, '-' for standard input or output, and the
// same wording for a bad command line, an unreadable input or an unwritable
// output.
#pragma once

#include <CLI/CLI.hpp>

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

 private:
  ToolInfo info_;
  CLI::App app_;
};

/// Runs a tool's body; an exception that escapes it becomes one line on
/// standard error and status 1.
int runGuarded(const char* tool, const std::function<int()>& body);

/// Prints "TOOL: message" on standard error and returns 1.
int fail(const char* tool, std::string_view message);

/// Whether `path` names standard input or output.
inline bool isStandardStream(std::string_view path) {
  return path.empty() || path == "-";
}

/// The last component of `path`.
[[nodiscard]] std::string baseName(std::string_view path);

/// Opens `path` for reading bytes; "-" is standard input. Null after a
/// message when it cannot be opened or is a directory.
[[nodiscard]] std::FILE* openInput(const char* tool, const std::string& path);

/// Closes what openInput opened (standard input stays open).
void closeInput(std::FILE* file);

/// Reads all of `path` ("-": standard input) into `text`; false after a message.
[[nodiscard]] bool readInput(const char* tool, const std::string& path, std::string& text);

/// Writes `text` to `path`, or to standard output for "-" or "". A regular
/// file is written to a temporary beside it and renamed into place, so a
/// failure leaves the old contents; false after a message.
[[nodiscard]] bool writeOutput(const char* tool, const std::string& path, std::string_view text);

/// The same, block by block, for outputs too large to hold whole. The target
/// is opened at the first block; a regular file only takes the text at
/// commit(), and an output never committed leaves no trace but what went to
/// standard output or a device already. Each call is false after a message.
class OutputFile {
 public:
  OutputFile(const char* tool, std::string path) : tool_(tool), path_(std::move(path)) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  [[nodiscard]] bool write(std::string_view text);
  [[nodiscard]] bool commit();

 private:
  [[nodiscard]] bool open();

  const char* tool_;
  std::string path_;
  std::string temporary_;  ///< "" unless writing a regular file through a temporary
  int fd_ = -1;
  bool opened_ = false;
};

}  // namespace tools
