// Measurements for the benchmark script. `phases` reads one gate file and
// analyses it in this process, timing the two apart; `time` runs a command a
// few times with its output discarded and reports the median wall time and
// the child's peak memory.
//
//   pathspan_bench phases FILE      -> nodes edges read_s analysis_s report_s
//                                      peak_rss_after_reading_bytes peak_rss_bytes
//                                      teardown_s
//   pathspan_bench time RUNS CMD... -> median_wall_s median_peak_rss_bytes exit_status
//   pathspan_bench index FILE       -> inserts_s lookups_s
//
// `index` stores the file's numbers in the index plainly, without the
// reader's look-ahead and recent records: every IN and gate number inserted
// in file order (numbers above all stored ones down the right edge, as the
// reader does), then every gate input looked up. It shows what the index
// itself costs on a file numbered in no order. It checks nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/delay_analysis.h"
#include "index/avl_tree.h"
#include "reader/gate_file_bytes.h"
#include "reader/gate_file_reader.h"

extern char** environ;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int phases(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "pathspan_bench: cannot open %s\n", path);
    return 2;
  }
  std::FILE* sink = std::fopen("/dev/null", "wb");
  auto* index = new AVLTree;
  GateLink* inputList = nullptr;

  auto start = std::chrono::steady_clock::now();
  const bool loaded = loadGateFile(file, inputList, *index, stderr);
  const double readSeconds = secondsSince(start);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const long long readPeak = static_cast<long long>(usage.ru_maxrss) * 1024;
  Gate* output = index->find(0);
  if (!loaded || output == nullptr) {
    std::fprintf(stderr, "pathspan_bench: %s gives no report\n", path);
    return 2;
  }

  start = std::chrono::steady_clock::now();
  const bool propagated = propagateDelays(inputList);
  const double analysisSeconds = secondsSince(start);
  start = std::chrono::steady_clock::now();
  printDelayReport(output, sink);
  std::fflush(sink);
  const double reportSeconds = secondsSince(start);
  if (!propagated) return 2;

  getrusage(RUSAGE_SELF, &usage);
  long long nodes = 0;
  long long edges = 0;
  index->forEach([&](const Gate& gate) {
    ++nodes;
    edges += gate.fanouts;
  });
  start = std::chrono::steady_clock::now();
  delete index;
  const double teardownSeconds = secondsSince(start);
  std::printf("%lld %lld %.6f %.6f %.6f %lld %lld %.6f\n", nodes, edges, readSeconds,
              analysisSeconds, reportSeconds, readPeak,
              static_cast<long long>(usage.ru_maxrss) * 1024, teardownSeconds);
  std::fclose(sink);
  std::fclose(file);
  return 0;
}

// The numbers of a gate file: those it declares (IN numbers and gate
// numbers, in file order) and the inputs its gate lines name.
bool readNumbers(const char* path, std::vector<std::uint32_t>& declared,
                 std::vector<std::uint32_t>& named) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char line[512];
  // The numbers from p on, up to the first item that is not one.
  auto numbers = [](const char* p, const char* end, std::vector<std::uint32_t>& into) {
    for (; p != end && gate_file::isDigit(*p); p = gate_file::skipItem(p, end))
      into.push_back(static_cast<std::uint32_t>(gate_file::readNumber(p, end)));
  };
  while (std::fgets(line, sizeof line, file) != nullptr) {
    const char* end = line + std::strlen(line);
    const char* p = line;
    while (p != end && gate_file::isBlank(*p)) ++p;
    if (std::strncmp(p, "IN", 2) == 0) {
      numbers(gate_file::skipItem(p, end), end, declared);
    } else if (p != end && gate_file::isDigit(*p)) {
      declared.push_back(static_cast<std::uint32_t>(gate_file::readNumber(p, end)));
      numbers(gate_file::skipItem(gate_file::skipItem(p, end), end), end, named);
    }
  }
  std::fclose(file);
  return true;
}

int timeIndex(const char* path) {
  std::vector<std::uint32_t> declared;
  std::vector<std::uint32_t> named;
  if (!readNumbers(path, declared, named)) {
    std::fprintf(stderr, "pathspan_bench: cannot open %s\n", path);
    return 2;
  }
  std::vector<Gate*> records;
  for (const std::uint32_t number : declared) {
    records.push_back(new Gate);
    records.back()->id = static_cast<std::int32_t>(number);
  }
  auto* index = new AVLTree;
  RightEdge edge{};
  auto start = std::chrono::steady_clock::now();
  for (Gate* record : records) {
    if (!index->insert(record, stderr, &edge)) delete record;
  }
  const double insertSeconds = secondsSince(start);
  start = std::chrono::steady_clock::now();
  std::size_t found = 0;
  for (const std::uint32_t number : named) found += index->find(number) != nullptr ? 1 : 0;
  const double lookupSeconds = secondsSince(start);
  std::printf("%.6f %.6f\n", insertSeconds, lookupSeconds);
  delete index;
  return found == named.size() ? 0 : 2;
}

int timeCommand(int runs, char** command) {
  std::vector<double> walls;
  std::vector<long long> peaks;
  int status = 0;
  for (int run = 0; run < runs; ++run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, command[0], &actions, nullptr, command, environ) != 0) {
      std::fprintf(stderr, "pathspan_bench: cannot run %s\n", command[0]);
      return 2;
    }
    posix_spawn_file_actions_destroy(&actions);
    int waitStatus = 0;
    struct rusage usage;
    wait4(child, &waitStatus, 0, &usage);
    walls.push_back(secondsSince(start));
    peaks.push_back(static_cast<long long>(usage.ru_maxrss) * 1024);
    status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(peaks.begin(), peaks.end());
  std::printf("%.6f %lld %d\n", walls[walls.size() / 2], peaks[peaks.size() / 2], status);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "phases") == 0) return phases(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "index") == 0) return timeIndex(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "time") == 0) {
    const int runs = std::atoi(argv[2]);
    if (runs > 0) return timeCommand(runs, argv + 3);
  }
  std::fputs(
      "usage: pathspan_bench phases FILE | pathspan_bench time RUNS CMD... | "
      "pathspan_bench index FILE\n",
      stderr);
  return 2;
}
