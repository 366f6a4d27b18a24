// Helpers shared by the tests: in-memory gate files, captured standard
// output and runs of the built pathspan executable.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

/// A read stream over `bytes` (a temporary file, so that any byte works).
std::FILE* streamOf(const std::string& bytes);

/// Everything `action` writes to standard output, through stdio or fd 1.
std::string captureStdout(const std::function<void()>& action);

/// Writes `bytes` to a fresh temporary file and returns its path.
std::string temporaryFile(const std::string& bytes, const std::string& suffix = ".gate");

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  ///< exit status, or 128 + signal number
};

/// Runs `program` with `args` (not including argv[0]); stdout and stderr are
/// captured, stdin is /dev/null.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args);

/// Runs the built pathspan.
RunResult runPathspan(const std::vector<std::string>& args);

/// Checks a whole run: stdout byte for byte, nothing on stderr, the status.
void expectRun(const RunResult& run, const std::string& out, int status);

/// pathspan's report for the given delays and path lines (without their
/// three leading spaces), input node first.
std::string report(int longest, const std::vector<std::string>& longestPath, int shortest,
                   const std::vector<std::string>& shortestPath);

/// Path of a fixture under tests/data.
std::string dataPath(const std::string& name);

/// Path of a circuit under the shared benchmark folder, or "" when that folder is absent.
std::string sharedCircuitPath(const std::string& relative);

/// Whole contents of a file ("" when it cannot be read).
std::string readFile(const std::string& path);
