// The input and output files of the companion programs: '-' for standard
// input or output, outputs written through a temporary and renamed into
// place, and the same wording for every failure.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tools {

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
