// Fuzz target: arbitrary bytes as a gate file through the reader and, when it
// reads and holds a record numbered 0, through the delay analysis and report,
// then teardown. Built with libFuzzer, ASan and UBSan by tests/fuzz/run.sh.
// The report must match the one the literal wave rule gives on a second copy
// of the circuit, except where a cycle through 0 stalls it (left open).
//
// An input that starts with byte 0xFF is placed behind blank filler so that
// its text straddles the reader's 64 KiB block boundary: the next two bytes
// choose where, the rest is the file.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/delay_analysis.h"
#include "index/avl_tree.h"
#include "reader/gate_file_reader.h"
#include "tests/reference_waves.h"
#include "tests/report_text.h"

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 16;

std::FILE* messageSink = nullptr;

// Counts kept by the reader must match the lists it built.
void checkCounts(const AVLTree& index, long long& edgesOut, long long& edgesIn) {
  index.forEach([&](const Gate& gate) {
    long long cells = 0;
    for (const GateLink* cell = gate.fanoutList; cell != nullptr; cell = cell->next) ++cells;
    if (cells != gate.fanouts) {
      std::fprintf(stderr, "record %d: %lld fan-out cells, fanouts %d\n", gate.id, cells,
                   gate.fanouts);
      std::abort();
    }
    edgesOut += cells;
    edgesIn += gate.inputs;
  });
}

// The file's bytes: the input itself, or filler and the input's text behind it.
std::FILE* openInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) std::abort();
  if (size >= 3 && data[0] == 0xFF) {
    const std::size_t shift = (data[1] | static_cast<std::size_t>(data[2]) << 8) % 768;
    const std::size_t filler = kBlockSize - 512 + shift;
    static char blanks[kBlockSize + 512];
    std::memset(blanks, ' ', sizeof blanks);
    // A run of blanks ending in a line feed reads as blank pieces only.
    blanks[filler - 1] = '\n';
    std::fwrite(blanks, 1, filler, file);
    data += 3;
    size -= 3;
  }
  if (size > 0) std::fwrite(data, 1, size, file);
  std::rewind(file);
  return file;
}

// The lines of the path that ends in `last`, input node first.
std::vector<std::string> pathLines(const Gate* last, Gate* Gate::*pred) {
  std::vector<std::string> lines;
  for (const Gate* g = last; g != nullptr; g = g->*pred)
    lines.push_back(report_text::pathLine(isInputNode(*g), g->id));
  std::reverse(lines.begin(), lines.end());
  return lines;
}

std::string literalReport(const Gate* output) {
  return report_text::report(output->maxArrival, pathLines(output->longestPred, &Gate::longestPred),
                             output->minArrival,
                             pathLines(output->shortestPred, &Gate::shortestPred));
}

// What analyzeDelays writes to stdout, caught in memory.
std::string reportOf(GateLink* inputList, Gate* outputNode) {
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* memory = open_memstream(&buffer, &length);
  if (memory == nullptr) std::abort();
  std::FILE* saved = stdout;
  stdout = memory;
  if (!analyzeDelays(inputList, outputNode)) std::abort();  // no allocation fails here
  std::fflush(memory);
  stdout = saved;
  std::fclose(memory);
  std::string text(buffer, length);
  std::free(buffer);
  return text;
}

// A second reading of the same bytes, analysed by the literal rule; "" when
// it stalls on a cycle.
std::string expectedReport(std::FILE* file) {
  std::rewind(file);
  AVLTree index;
  GateLink* inputList = nullptr;
  if (!loadGateFile(file, inputList, index, messageSink)) std::abort();
  Gate* output = index.find(kOutputNodeId);
  bool stalled = false;
  if (!reference::propagateWaves(inputList, nullptr, &stalled)) std::abort();
  if (stalled) return "";
  return literalReport(output);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The report and the index's messages go to stdout; keep them cheap.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  messageSink = stdout;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = openInput(data, size);
  {
    AVLTree index;
    GateLink* inputList = nullptr;
    if (!loadGateFile(file, inputList, index, messageSink)) {
      releaseList(inputList);
    } else {
      long long edgesOut = 0;
      long long edgesIn = 0;
      checkCounts(index, edgesOut, edgesIn);
      if (edgesOut != edgesIn) {
        std::fprintf(stderr, "%lld fan-out cells but %lld inputs\n", edgesOut, edgesIn);
        std::abort();
      }
      if (Gate* outputNode = index.find(kOutputNodeId)) {
        const std::string report = reportOf(inputList, outputNode);
        const std::string expected = expectedReport(file);
        if (!expected.empty() && report != expected) {
          std::fprintf(stderr, "report:\n%s\nliteral wave rule:\n%s", report.c_str(),
                       expected.c_str());
          std::abort();
        }
      } else {
        releaseList(inputList);
      }
    }
  }
  std::fclose(file);
  return 0;
}
