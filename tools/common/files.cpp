// Inputs and outputs of the companion programs.
#include "tools/common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace tools {

namespace {

// What the signal handler removes and runs; written only with the signals
// held (SignalsHeld), so the handler never sees them half changed.
char pendingTemporary[PATH_MAX + 16];
// Null means that there is no cleanup to run.
void (*pendingCleanup)() = nullptr;
bool handlersInstalled = false;
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Runs in signal context, where only async-signal-safe calls such as unlink and raise are allowed;
// the cleanup is bound by the same rule.
extern "C" void endBySignal(int signal) {
  const int saved = errno;
  // An empty name means that no temporary is pending.
  if (pendingTemporary[0] != '\0') unlink(pendingTemporary);
  if (pendingCleanup != nullptr) pendingCleanup();
  errno = saved;
  // The handler was reset to the default action on entry (SA_RESETHAND) and
  // does not hold the signal back (SA_NODEFER), so this ends the program.
  raise(signal);
}

void installHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  for (const int signal : kFatalSignals) {
    struct sigaction old;
    // A signal that was already ignored stays ignored, as SIGHUP is under nohup.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = endBySignal;
    sigemptyset(&action.sa_mask);
    // With these signals held while the handler runs, a second one cannot cut into the cleanup.
    for (const int other : kFatalSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signal, &action, nullptr);
  }
}

std::string inQuotes(std::string_view text) {
  return std::string("'").append(text).append("'");
}

// The error number is a parameter, so a caller can pass one it saved earlier or one that no call
// set, such as EISDIR.
std::string cannot(const char* what, const std::string& path, int error) {
  return std::string("cannot ") + what + " " + inQuotes(path) + ": " + std::strerror(error);
}

}  // namespace

// Returns 1 so that a caller can use the call itself as its exit status.
int fail(const char* tool, std::string_view message) {
  std::fprintf(stderr, "%s: %.*s\n", tool, static_cast<int>(message.size()), message.data());
  return 1;
}

std::string displayName(std::string_view path) {
  return isStandardStream(path) ? "standard input" : std::string(path);
}

// Saves the previous mask for the destructor to put back. Nested uses therefore work: the inner
// one restores a mask that still holds the signals. A signal that arrives meanwhile stays pending
// until it is unblocked.
SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kFatalSignals) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

void onFatalSignal(void (*cleanup)()) {
  const SignalsHeld held;
  pendingCleanup = cleanup;
  installHandlers();
}

// "a/b.bench" gives "b.bench", a path without a slash comes back whole, and one that ends in a
// slash gives an empty string.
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
  // fopen can succeed on a directory when only reading is asked for, so the type is checked here
  // and reported before the first read.
  struct stat status;
  if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    fail(tool, cannot("read", path, EISDIR));
    return nullptr;
  }
  return file;
}

// Accepts whatever openInput returned, including null, and leaves stdin open.
void closeInput(std::FILE* file) {
  if (file != nullptr && file != stdin) std::fclose(file);
}

// Appends to text rather than replacing it. After a read error, text keeps the part that was read.
bool readInput(const char* tool, const std::string& path, std::string& text) {
  std::FILE* file = openInput(tool, path);
  if (file == nullptr) return false;
  struct stat status;
  // The size only saves reallocations; the loop below reads to the end of the file whatever it
  // says.
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
    text.reserve(text.size() + static_cast<std::size_t>(status.st_size));
  }
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  const bool ok = std::ferror(file) == 0;
  // Saved now because closing the file may change errno.
  const int error = errno;
  closeInput(file);
  if (!ok) {
    fail(tool, isStandardStream(path)
                   ? "cannot read standard input: " + std::string(std::strerror(error))
                   : cannot("read", path, error));
  }
  return ok;
}

// write may take only part of the data: if 4 of 10 bytes go out, the next round sends the other 6.
// An interrupted call is repeated; on other errors errno is left for the caller's message.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

bool complain(const char* tool, const std::string& message) {
  fail(tool, message);
  return false;
}

// A regular file, or a name not yet taken, is replaced through a temporary;
// anything else (a device, a pipe) is written in place. `path` is no link.
bool replacesByRename(const std::string& path) {
  struct stat status;
  // lstat looks at a symbolic link itself, so a link is not a regular file here: it is written
  // through, not replaced by the rename.
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  return S_ISREG(status.st_mode);
}

// Comparing device and inode finds the same file under another spelling, a hard link or a followed
// symbolic link.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part of `path` with its slash ("dir/" of "dir/name"), "" for a
// bare name.
std::string folderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The kernel's bound on links followed in one lookup, kept here too.
constexpr int kMostLinks = 40;

// Where `path` leads through symbolic links, one link at a time: the first
// name of the chain that is not a link, or the target of a dangling link,
// which the output then creates. A relative target is read from the link's
// folder. False with errno set when the chain cannot be followed.
bool followLinks(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0;; ++links) {
    struct stat status;
    if (lstat(target.c_str(), &status) != 0) return errno == ENOENT;
    if (!S_ISLNK(status.st_mode)) return true;
    if (links == kMostLinks) {
      errno = ELOOP;
      return false;
    }
    char buffer[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), buffer, sizeof buffer);
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) == sizeof buffer) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string next(buffer, static_cast<std::size_t>(length));
    target = !next.empty() && next.front() == '/' ? next : folderPart(target) + next;
  }
}

// The temporary beside `target`: its name with ".XXXXXX" after it, or for a
// name too long to take six more characters, as much of it as fits.
std::string temporaryFor(const std::string& target) {
  constexpr std::size_t kSuffix = 7;  // ".XXXXXX"
  const std::string folder = folderPart(target);
  std::string name = target.substr(folder.size());
  if (name.size() + kSuffix > NAME_MAX) name.resize(NAME_MAX - kSuffix);
  return folder + name + ".XXXXXX";
}

}  // namespace

bool checkOutput(const char* tool, const std::string& path, std::span<const std::string> inputs) {
  const bool standard = isStandardStream(path);
  struct stat output;
  // A name not yet taken is no input, and a device or pipe is not replaced.
  // Standard output counts as cat counts it: a regular file (opened by '>'
  // or '>>') that is an input.
  const int found = standard ? fstat(STDOUT_FILENO, &output) : stat(path.c_str(), &output);
  if (found != 0 || !S_ISREG(output.st_mode)) return true;
  const std::string shown = standard ? std::string("standard output") : inQuotes(path);
  for (const std::string& input : inputs) {
    struct stat status;
    const int read =
        isStandardStream(input) ? fstat(STDIN_FILENO, &status) : stat(input.c_str(), &status);
    if (read == 0 && S_ISREG(status.st_mode) && sameFile(status, output)) {
      return complain(
          tool, "cannot write " + shown + ": it is the input " +
                    (isStandardStream(input) ? std::string("standard input") : inQuotes(input)) +
                    "; give another output");
    }
  }
  if (!standard && access(path.c_str(), W_OK) != 0) {
    return complain(tool, cannot("write", path, errno));
  }
  return true;
}

// commit() runs only after a complete write. Otherwise the destructor removes the temporary, and a
// file due to be replaced by rename keeps its old content.
bool writeOutput(const char* tool, const std::string& path, std::string_view text,
                 std::span<const std::string> inputs) {
  OutputFile output(tool, path, inputs);
  return output.write(text) && output.commit();
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  dropTemporary();
}

// Signals are held so that the file, its name here and the handler's copy go together.
void OutputFile::dropTemporary() {
  if (temporary_.empty()) return;
  const SignalsHeld held;
  unlink(temporary_.c_str());
  temporary_.clear();
  pendingTemporary[0] = '\0';
}

bool OutputFile::open() {
  opened_ = true;
  if (!checkOutput(tool_, path_, inputs_)) return false;
  if (isStandardStream(path_)) return true;
  // A link is not replaced but the file it leads to, in that file's folder,
  // so that the rename is as whole as for a plain file.
  if (!followLinks(path_, target_)) return complain(tool_, cannot("open", path_, errno));
  if (!replacesByRename(target_)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC);
    if (fd_ < 0) return complain(tool_, cannot("open", path_, errno));
    return true;
  }
  struct stat old;
  const bool replaces = stat(target_.c_str(), &old) == 0;
  std::string temporary = temporaryFor(target_);
  if (temporary.size() >= sizeof pendingTemporary) {
    return complain(tool_, cannot("open", path_, ENAMETOOLONG));
  }
  {
    // The handler learns the temporary's name before it can exist.
    const SignalsHeld held;
    installHandlers();
    fd_ = mkstemp(temporary.data());
    if (fd_ >= 0) std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
  }
  if (fd_ < 0) return complain(tool_, cannot("open", path_, errno));
  temporary_ = std::move(temporary);
  // mkstemp makes the file private: a replaced file keeps its mode, a new
  // one gets the mode a new file would get.
  mode_t mode = 0;
  if (replaces) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd_, mode);
  return true;
}

bool OutputFile::write(std::string_view text) {
  if (failed_ || (!opened_ && !open())) return false;
  if (isStandardStream(path_)) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
    failed_ = true;
    return complain(tool_, "cannot write standard output: " + std::string(std::strerror(errno)));
  }
  if (fd_ < 0) return false;
  if (writeAll(fd_, text)) return true;
  // Said once: a later write (a stream's flush at its close) only fails.
  failed_ = true;
  return complain(tool_, cannot("write", path_, errno));
}

std::FILE* OutputFile::stream() {
  cookie_io_functions_t calls = {};
  calls.write = [](void* self, const char* data, std::size_t size) -> ssize_t {
    if (static_cast<OutputFile*>(self)->write(std::string_view(data, size))) {
      return static_cast<ssize_t>(size);
    }
    return -1;
  };
  return fopencookie(this, "w", calls);
}

bool OutputFile::commit() {
  if (failed_ || (!opened_ && !open())) return false;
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
  const SignalsHeld held;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return complain(tool_, cannot("write", path_, errno));
  }
  temporary_.clear();
  pendingTemporary[0] = '\0';
  return true;
}

}  // namespace tools
