// Running Yosys and netlist2gate with names as data.
#include "tools/verilog2gate/yosys_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tools/common/files.h"
#include "tools/common/text.h"

// Starts child programs from argument vectors, waits for them and turns their wait status into one
// number, while a private temporary folder holds their files. Both public run functions go through
// spawnAndWait and differ only in the file actions they pass. The child's pid and the folder's
// paths are mirrored in file-level variables so that one fatal-signal cleanup can reach them; code
// that changes these holds the signals first. A folder must be created before names are claimed in
// it, and each claimed name is published before its file exists. The text functions check
// identifiers and put the user's file names back into a log.
extern char** environ;

namespace verilog2gate {

namespace {

// What the signal cleanup ends and removes. Changed only with the signals
// held, so the handler sees either the old or the new state.
volatile pid_t runningChild = 0;
// Borrowed pointers: they hold only while the strings in files_ stay in place, so publish rebuilds
// the whole list after each change.
std::vector<const char*> folderFiles;  // the paths of WorkFolder::files_
const char* folderPath = nullptr;

void endChildAndFolder() {
  // Zero means no child, and kill with pid 0 would signal this program's whole process group.
  if (runningChild > 0) {
    kill(runningChild, SIGTERM);
    int status = 0;
    // The child is reaped before the files go, so it cannot create or write one while the folder
    // is being emptied.
    waitpid(runningChild, &status, 0);
  }
  for (const char* file : folderFiles) unlink(file);
  if (folderPath != nullptr) rmdir(folderPath);
}

// The one cleanup covers the child and the folder alike, so it is installed
// once, by whichever of the two comes first (a cell netlist runs netlist2gate
// with no folder).
void cleanUpOnFatalSignal() {
  // A static local is initialized once, so later calls install nothing; the comma expression only
  // supplies a value to store.
  static const bool installed = (tools::onFatalSignal(endChildAndFolder), true);
  (void)installed;
}

bool isIdentifierStart(char c) {
  // The cast matters because isalpha is undefined for negative char values other than EOF, which
  // bytes above 127 can be.
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isIdentifierPart(char c) {
  return isIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '$';
}

// An exit code passes through unchanged, while death by SIGTERM (15) gives 128 + 15 = 143.
int statusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Waits for `child`, calling `tick` about every 100 ms while it runs.
int waitFor(pid_t child, const std::function<void(double)>& tick) {
  int status = 0;
  if (!tick) {
    // A signal can interrupt the blocking wait without the child having ended, so EINTR only means
    // wait again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which leads to the sleep and the tick. A child
    // already finished at the first check gets no tick, and an end during a sleep is noticed after
    // that tick.
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tick(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

int spawnAndWait(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions,
                 int& error, const std::function<void(double)>& tick = {}) {
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the spawn; the cast only meets the signature of
  // posix_spawnp.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  cleanUpOnFatalSignal();
  // The child starts with no signal held back and the fatal ones at their
  // default action, whatever this program holds while it starts it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t fatal;
  sigemptyset(&fatal);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&fatal, signal);
  posix_spawnattr_setsigdefault(&attributes, &fatal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  {
    // Held across both the spawn and the store, so a fatal signal cannot arrive when the child
    // exists but its pid is not yet recorded.
    const tools::SignalsHeld held;
    error = posix_spawnp(&child, args[0], actions, &attributes, args.data(), environ);
    if (error == 0) runningChild = child;
  }
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return -1;
  const int status = waitFor(child, tick);
  const tools::SignalsHeld held;
  runningChild = 0;
  return statusOf(status);
}

}  // namespace

bool isIdentifier(std::string_view text) {
  if (text.empty() || !isIdentifierStart(text[0])) return false;
  for (const char c : text) {
    if (!isIdentifierPart(c)) return false;
  }
  return true;
}

std::string userMessages(std::string_view log, std::span<const Design> designs) {
  std::string out;
  std::size_t at = 0;
  while (at < log.size()) {
    bool replaced = false;
    // A plain name stands alone: no letter, digit or '_' just before it.
    const bool boundary = at == 0 || !isIdentifierPart(log[at - 1]);
    // A cheap filter before trying each design; it relies on every plain name beginning with
    // "design".
    if (boundary && log.compare(at, 6, "design") == 0) {
      for (const Design& design : designs) {
        const std::string& plain = design.plain;
        if (log.compare(at, plain.size(), plain) != 0) continue;
        const std::size_t end = at + plain.size();
        // The name must also end here: "design1.v" is replaced in "design1.v:3" but not in
        // "design1.vh".
        if (end < log.size() && isIdentifierPart(log[end])) continue;
        out += tools::displayName(design.path);
        at = end;
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    out += log[at];
    ++at;
  }
  // Escaping comes last so that it also covers the user's paths just inserted.
  return tools::printableLines(out);
}

WorkFolder::~WorkFolder() {
  if (path_.empty()) return;
  const tools::SignalsHeld held;
  // rmdir removes only an empty folder, so the files go first; a file that was never claimed would
  // keep the folder in place.
  for (const std::string& file : files_) unlink(file.c_str());
  rmdir(path_.c_str());
  folderFiles.clear();
  folderPath = nullptr;
}

void WorkFolder::publish() {
  // Called with the signals held.
  folderFiles.clear();
  // Rebuilt in full because growing files_ may move its strings, and a short string keeps its
  // characters inside the object, so older pointers would dangle.
  for (const std::string& file : files_) folderFiles.push_back(file.c_str());
  folderPath = path_.c_str();
}

bool WorkFolder::create(const char* tool) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/verilog2gate.XXXXXX";
  cleanUpOnFatalSignal();
  // Held from before mkdtemp until publish, so a signal cannot leave behind a folder the cleanup
  // does not know.
  const tools::SignalsHeld held;
  // mkdtemp replaces the six X characters in place, so afterwards pattern is the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    return tools::fail(tool,
                       "cannot make a temporary folder: " + std::string(std::strerror(errno))) == 0;
  }
  path_ = std::move(pattern);
  publish();
  return true;
}

std::string WorkFolder::claim(const std::string& name) {
  const tools::SignalsHeld held;
  files_.push_back(path_ + "/" + name);
  publish();
  return files_.back();
}

bool WorkFolder::write(const char* tool, const std::string& name, std::string_view text) {
  // Claimed before opening, so a signal between the two still removes the file; unlinking a name
  // that does not exist yet does no harm.
  const std::string path = claim(name);
  // O_EXCL makes an existing name, even a symbolic link, an error instead of writing through it.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  bool ok = fd >= 0 && tools::writeAll(fd, text);
  const int error = errno;
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (!ok) tools::fail(tool, "cannot write a temporary file: " + std::string(std::strerror(error)));
  return ok;
}

bool WorkFolder::link(const char* tool, const std::string& name, const std::string& target) {
  const std::string path = claim(name);
  // Cleanup unlinks the link itself, so the target stays untouched.
  if (symlink(target.c_str(), path.c_str()) == 0) return true;
  tools::fail(tool, "cannot make a temporary link: " + std::string(std::strerror(errno)));
  return false;
}

int runIn(const std::string& folder, const std::vector<std::string>& argv, const std::string& log,
          int& error, const std::function<void(double)>& tick) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order added, so a relative log path is resolved inside folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Duplicating the descriptor shares one file offset, so output and errors append after each
  // other instead of overwriting.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const int status = spawnAndWait(argv, &actions, error, tick);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

int runInherited(const std::vector<std::string>& argv, int& error) {
  return spawnAndWait(argv, nullptr, error);
}

}  // namespace verilog2gate
