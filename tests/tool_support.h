// Helpers for the companions' tests: runs of a built companion, its --help
// and --version, and the table of command lines it rejects.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

/// Starts a program with the given arguments (not including argv[0]).
using Runner = std::function<RunResult(const std::vector<std::string>&)>;

/// Runs the built gatepaths.
RunResult runGatepaths(const std::vector<std::string>& args);

/// A companion's --help starts with `usage` and its --version with
/// "NAME (pathspan) ", both with status 0 and nothing on stderr.
void expectHelpAndVersion(const Runner& run, const std::string& name, const std::string& usage);

/// Arguments and the whole of standard error they are rejected with.
using Rejection = std::pair<std::vector<std::string>, std::string>;

/// Each case's run fails with status 1, exactly its text on standard error
/// and nothing on standard output.
void expectRejections(const Runner& run, const std::vector<Rejection>& cases);
