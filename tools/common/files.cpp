// Inputs and outputs of the companion programs.
#include "tools/common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tools {

namespace {

std::string inQuotes(std::string_view text) {
  return std::string("'").append(text).append("'");
}

std::string cannot(const char* what, const std::string& path, int error) {
  return std::string("cannot ") + what + " " + inQuotes(path) + ": " + std::strerror(error);
}

}  // namespace

int fail(const char* tool, std::string_view message) {
  std::fprintf(stderr, "%s: %.*s\n", tool, static_cast<int>(message.size()), message.data());
  return 1;
}

std::string baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::FILE* openInput(const char* tool, const std::string& path) {
  if (isStandardStream(path)) return stdin;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    fail(tool, cannot("open", path, errno));
    return nullptr;
  }
  struct stat status;
  if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    fail(tool, cannot("read", path, EISDIR));
    return nullptr;
  }
  return file;
}

void closeInput(std::FILE* file) {
  if (file != nullptr && file != stdin) std::fclose(file);
}

bool readInput(const char* tool, const std::string& path, std::string& text) {
  std::FILE* file = openInput(tool, path);
  if (file == nullptr) return false;
  struct stat status;
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
    text.reserve(text.size() + static_cast<std::size_t>(status.st_size));
  }
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  const bool ok = std::ferror(file) == 0;
  const int error = errno;
  closeInput(file);
  if (!ok) {
    fail(tool, isStandardStream(path)
                   ? "cannot read standard input: " + std::string(std::strerror(error))
                   : cannot("read", path, error));
  }
  return ok;
}

namespace {

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool complain(const char* tool, const std::string& message) {
  fail(tool, message);
  return false;
}

// A regular file, or a name not yet taken, is replaced through a temporary;
// anything else (a device, a pipe) is written in place.
bool replacesByRename(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  return S_ISREG(status.st_mode);
}

}  // namespace

bool writeOutput(const char* tool, const std::string& path, std::string_view text) {
  OutputFile output(tool, path);
  return output.write(text) && output.commit();
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::open() {
  opened_ = true;
  if (isStandardStream(path_)) return true;
  if (!replacesByRename(path_)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC);
    if (fd_ < 0) return complain(tool_, cannot("open", path_, errno));
    return true;
  }
  std::string temporary = path_ + ".XXXXXX";
  fd_ = mkstemp(temporary.data());
  if (fd_ < 0) return complain(tool_, cannot("open", path_, errno));
  temporary_ = std::move(temporary);
  // mkstemp makes the file private; give it the mode a new file would get.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  return true;
}

bool OutputFile::write(std::string_view text) {
  if (!opened_ && !open()) return false;
  if (isStandardStream(path_)) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
    return complain(tool_, "cannot write standard output: " + std::string(std::strerror(errno)));
  }
  if (fd_ < 0) return false;
  if (writeAll(fd_, text)) return true;
  return complain(tool_, cannot("write", path_, errno));
}

bool OutputFile::commit() {
  if (!opened_ && !open()) return false;
  if (isStandardStream(path_)) {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    return complain(tool_, "cannot write standard output: " + std::string(std::strerror(errno)));
  }
  if (fd_ < 0) return false;
  const int status = close(fd_);
  const int error = errno;
  fd_ = -1;
  if (status != 0) return complain(tool_, cannot("write", path_, error));
  if (temporary_.empty()) return true;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    return complain(tool_, cannot("write", path_, errno));
  }
  temporary_.clear();
  return true;
}

}  // namespace tools
