// Helpers shared by the tests of the core and of the companions.
#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "reader/gate_file_reader.h"
#include "report_text.h"

// Lets tests feed bytes to code that reads a stream, capture what it prints, and run programs
// whose output, error text and exit status are then compared. runProgram is the base for
// runPathspan, and expectFixture chains that with expectRun. The remaining helpers build paths
// from directories fixed at build time. environ is declared here because POSIX leaves that to the
// program; runProgram hands it to the child as its environment.
extern char** environ;

// Without the rewind a reader would start at the end of the bytes just written. The caller closes
// the stream, which also removes the file; null means none could be made.
std::FILE* streamOf(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

std::string captureStdout(const std::function<void()>& action) {
  // Text already buffered must leave before the descriptor is switched, or it would end up in the
  // captured output.
  std::fflush(stdout);
  std::FILE* sink = std::tmpfile();
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(sink), STDOUT_FILENO);
  action();
  // This second flush pushes out what action printed while stdout still leads to the sink.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string text;
  std::rewind(sink);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) text.append(buffer, n);
  std::fclose(sink);
  return text;
}

std::string readGateBytes(const std::string& bytes, bool& ok,
                          const std::function<void(const GateLink*, const AVLTree&)>& look) {
  std::FILE* file = streamOf(bytes);
  AVLTree index;
  GateLink* inputList = nullptr;
  const std::string messages = captureStdout([&] { ok = loadGateFile(file, inputList, index); });
  std::fclose(file);
  // look must run before releaseList, so the list pointer is good only inside the callback.
  look(inputList, index);
  releaseList(inputList);
  return messages;
}

std::string temporaryFile(const std::string& bytes, const std::string& suffix) {
  std::string path = "/tmp/pathspan-test-XXXXXX" + suffix;
  // mkstemps replaces the six X in place and needs the suffix length to find them. The file stays
  // on disk, and removing it is up to the caller.
  const int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return "";
  std::size_t written = 0;
  // write may take fewer bytes than asked, so the loop goes on from where the last call stopped.
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(fd);
  return path;
}

namespace {

std::string drain(int fd) {
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  RunResult result;
  const bool captured = options.out == RunOptions::Stdout::Captured;
  // Output goes to temporary files so that neither stream can fill a pipe.
  std::FILE* outFile = captured ? std::tmpfile() : nullptr;
  std::FILE* errFile = std::tmpfile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.stdinPath.c_str(), O_RDONLY, 0);
  // The cases differ in what the child finds as stdout: a temporary file, no open descriptor, a
  // file emptied first, or one written at its end.
  switch (options.out) {
    case RunOptions::Stdout::Captured:
      posix_spawn_file_actions_adddup2(&actions, fileno(outFile), STDOUT_FILENO);
      break;
    case RunOptions::Stdout::Closed:
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      break;
    case RunOptions::Stdout::Path:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdoutPath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      break;
    case RunOptions::Stdout::Appended:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdoutPath.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0600);
      break;
  }
  posix_spawn_file_actions_adddup2(&actions, fileno(errFile), STDERR_FILENO);

  std::vector<char*> argv;
  // argv borrows the characters of program and args, which outlive the call. The program comes
  // first and a null pointer must end the array.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid;
  // program has to be a path, as posix_spawn does not search PATH. If the spawn fails, status
  // keeps the value RunResult starts with.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is mapped as shells do it: signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (outFile != nullptr) {
    // The child shares the file offset and leaves it at the end of its output, so it must go back
    // to 0 before reading.
    lseek(fileno(outFile), 0, SEEK_SET);
    result.out = drain(fileno(outFile));
    std::fclose(outFile);
  }
  lseek(fileno(errFile), 0, SEEK_SET);
  result.err = drain(fileno(errFile));
  std::fclose(errFile);
  return result;
}

RunResult runPathspan(const std::vector<std::string>& args, const RunOptions& options) {
  return runProgram(PATHSPAN_EXE, args, options);
}

void expectEndsBySignal(pid_t child, int signal) {
  kill(child, signal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  // WTERMSIG has meaning only for a child that a signal ended.
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

void expectRun(const RunResult& run, const std::string& out, int status) {
  EXPECT_EQ(run.out, out);
  // Anything on stderr fails the check, even with the right output and status.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, status);
}

std::string report(int longest, const std::vector<std::string>& longestPath, int shortest,
                   const std::vector<std::string>& shortestPath) {
  return report_text::report(longest, longestPath, shortest, shortestPath);
}

void PrintTo(const FixtureCase& c, std::ostream* out) {
  *out << c.file;
}

void expectFixture(const std::string& folder, const FixtureCase& c) {
  expectRun(runPathspan({dataPath(folder + "/" + c.file)}), c.out, c.status);
}

std::string dataPath(const std::string& name) {
  return std::string(TEST_DATA_DIR) + "/" + name;
}

std::string examplePath(const std::string& name) {
  return dataPath("../../examples/" + name);
}

std::string sharedCircuitPath(const std::string& relative) {
  struct stat status;
  // Only the directory is checked: an empty result means the circuits are absent, while a wrong
  // file name still gives a path.
  if (stat(SHARED_CIRCUITS_DIR, &status) != 0) return "";
  return std::string(SHARED_CIRCUITS_DIR) + "/" + relative;
}

std::string mirrorPath() {
  return MIRROR_DIR;
}

// A file that can't be opened reads as an empty string, with no error raised.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
