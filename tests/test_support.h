// Helpers shared by the tests of the core and of the companions: in-memory
// gate files, captured standard output, runs of the built pathspan
// executable and the paths of fixtures and of the data outside the checkout.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "report_text.h"

class AVLTree;
struct GateLink;

/// A read stream over `bytes` (a temporary file, so that any byte works).
std::FILE* streamOf(const std::string& bytes);

/// Reads `bytes` with loadGateFile into a fresh index and input list, shows
/// them to `look` and releases the list; `ok` is the reader's result and the
/// return value what it printed.
std::string readGateBytes(const std::string& bytes, bool& ok,
                          const std::function<void(const GateLink*, const AVLTree&)>& look);

/// Everything `action` writes to standard output, through stdio or fd 1.
std::string captureStdout(const std::function<void()>& action);

/// Writes `bytes` to a fresh temporary file and returns its path.
std::string temporaryFile(const std::string& bytes, const std::string& suffix = ".gate");

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  ///< exit status, or 128 + signal number
};

/// Where a run's standard streams come from and go to.
struct RunOptions {
  enum class Stdout {
    Captured,  ///< into RunResult::out
    Closed,    ///< the program starts with descriptor 1 closed
    Path,      ///< `stdoutPath` opened for writing, e.g. /dev/full
    Appended,  ///< `stdoutPath` opened for appending, as '>>' opens it
  };
  Stdout out = Stdout::Captured;
  std::string stdoutPath;
  std::string stdinPath = "/dev/null";
};

/// Runs `program` with `args` (not including argv[0]); stderr is captured,
/// stdout and stdin as `options` say (by default stdout is captured and stdin
/// is /dev/null).
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

/// Runs the built pathspan.
RunResult runPathspan(const std::vector<std::string>& args, const RunOptions& options = {});

/// Sends `signal` to the child process `child` and checks that it ended by
/// that signal.
void expectEndsBySignal(pid_t child, int signal);

/// Checks a whole run: stdout byte for byte, nothing on stderr, the status.
void expectRun(const RunResult& run, const std::string& out, int status);

/// pathspan's report for the given delays and path lines (without their
/// three leading spaces), input node first; see report_text.h.
std::string report(int longest, const std::vector<std::string>& longestPath, int shortest,
                   const std::vector<std::string>& shortestPath);

/// A fixture file and pathspan's whole stdout and exit status on it.
struct FixtureCase {
  const char* file;  ///< relative to the suite's folder under tests/data
  std::string out;
  int status;
};

/// Names the case by its file in test listings.
void PrintTo(const FixtureCase& c, std::ostream* out);

/// Runs pathspan on `folder`/`c.file` under tests/data and checks it as expectRun does.
void expectFixture(const std::string& folder, const FixtureCase& c);

/// Path of a fixture under tests/data.
std::string dataPath(const std::string& name);

/// Path of a circuit in the project's examples folder.
std::string examplePath(const std::string& name);

/// Path of a circuit under the shared benchmark folder (PATHSPAN_SHARED_CIRCUITS),
/// or "" when that folder is absent.
std::string sharedCircuitPath(const std::string& relative);

/// The mirror of public repositories (PATHSPAN_MIRROR), where OWNER+NAME/repo
/// is a repository's git directory; it may be absent.
std::string mirrorPath();

/// Whole contents of a file ("" when it cannot be read).
std::string readFile(const std::string& path);

/// Whether this build runs under AddressSanitizer, whose shadow memory does
/// not fit under an address-space cap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
