// The input and output files of the companion programs: '-' for standard
// input or output, outputs written through a temporary and renamed into
// place (never over an input, keeping the mode of the file replaced, and
// removed when the program is ended by a signal), and the same wording for
// every failure.
#pragma once

#include <signal.h>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

/// Prints "TOOL: message" on standard error and returns 1.
int fail(const char* tool, std::string_view message);

/// Whether `path` names standard input or output.
inline bool isStandardStream(std::string_view path) {
  return path.empty() || path == "-";
}

/// How messages and headers name the input `path`: "standard input" for
/// standard input, else the path as given.
[[nodiscard]] std::string displayName(std::string_view path);

/// The last component of `path`.
[[nodiscard]] std::string baseName(std::string_view path);

/// Opens `path` for reading bytes; "-" is standard input. Null after a
/// message when it cannot be opened or is a directory.
[[nodiscard]] std::FILE* openInput(const char* tool, const std::string& path);

/// Closes what openInput opened (standard input stays open).
void closeInput(std::FILE* file);

/// Reads all of `path` ("-": standard input) into `text`; false after a message.
[[nodiscard]] bool readInput(const char* tool, const std::string& path, std::string& text);

/// Writes all of `text` to the descriptor `fd`, again after an interruption;
/// false with errno set when a write fails.
[[nodiscard]] bool writeAll(int fd, std::string_view text);

/// Whether `path` may be written as the output of a run that reads
/// `inputs` ("-": standard input): false after a message when it is one of
/// them (the same file by device and inode, so links and other spellings
/// count), or an existing file the user may not write (as `cp` refuses it).
/// For "-" or "", standard output is checked against the inputs alike, as
/// `cat` checks it.
[[nodiscard]] bool checkOutput(const char* tool, const std::string& path,
                               std::span<const std::string> inputs);

/// Writes `text` to `path`, or to standard output for "-" or "". A regular
/// file is written to a temporary beside it and renamed into place, so a
/// failure leaves the old contents; a symbolic link is followed to the file
/// it names, which is replaced the same way (or created, for a dangling link); nothing is written
/// over one of `inputs` (checkOutput); false after a message.
[[nodiscard]] bool writeOutput(const char* tool, const std::string& path, std::string_view text,
                               std::span<const std::string> inputs = {});

/// The same, block by block, for outputs too large to hold whole. The target
/// is checked (checkOutput) and opened at the first block; a regular file
/// only takes the text at commit(), and an output never committed leaves no
/// trace but what went to standard output or a device already. The file it
/// replaces keeps its permission bits. Each call is false after a message.
/// One OutputFile writes through a temporary at a time: SIGINT, SIGTERM and
/// SIGHUP remove it before the program ends by the signal.
class OutputFile {
 public:
  OutputFile(const char* tool, std::string path, std::span<const std::string> inputs = {})
      : tool_(tool), path_(std::move(path)), inputs_(inputs.begin(), inputs.end()) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  [[nodiscard]] bool write(std::string_view text);
  [[nodiscard]] bool commit();

  /// A stdio stream whose bytes go to write(), for a writer that takes a
  /// stream; null when none could be made. The caller closes it (which
  /// writes what it buffers) before commit().
  [[nodiscard]] std::FILE* stream();

 private:
  [[nodiscard]] bool open();
  void dropTemporary();

  const char* tool_;
  std::string path_;
  std::vector<std::string> inputs_;
  std::string target_;     ///< the file `path_` leads to through links
  std::string temporary_;  ///< "" unless writing a regular file through a temporary
  int fd_ = -1;
  bool opened_ = false;
  bool failed_ = false;  ///< a write failed and was said
};

/// Runs `cleanup` (which must be async-signal-safe) when SIGINT, SIGTERM or
/// SIGHUP ends the program, after the temporary of an OutputFile is removed;
/// the program then dies by that signal as its default action would. Signals
/// ignored at the start stay ignored. Null: no cleanup of the caller's own.
void onFatalSignal(void (*cleanup)());

/// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime, so that what the
/// cleanup reads is never seen half changed.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace tools
