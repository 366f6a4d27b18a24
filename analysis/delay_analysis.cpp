// Propagation of arrival times in waves, and the delay report.
//
// The pass follows the wave rule as it is written: a wave visits its work
// list in order, moves a node that is not ready to the end of the next list,
// and propagates a ready one along its fan-out edges, appending each node it
// reaches for the first time. Work lists are flat arrays of records rather
// than chains of cells, which the rule leaves open. Every wave visits every
// waiting node again, which is quadratic on a deep circuit; once those
// revisits outnumber the cells made so far kRevisitsPerCell times over, the
// rest of the pass goes to propagateLabelledWaves (labelled_waves.cpp), which
// gives the same result without them. docs/wave_pass.md tells more.
#include "analysis/delay_analysis.h"

#include "analysis/labelled_waves.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Revisits of waiting nodes allowed per cell made before the labelled waves
// take over. The random DAG of 10^7 gates makes 1.3 per cell and stays here;
// hyp makes 400 and hands over after a few cheap waves.
// PATHSPAN_WITHOUT_LITERAL_WAVES hands every pass over at once (what the
// literal waves first gain is in docs/speed_tricks.md).
#ifndef PATHSPAN_WITHOUT_LITERAL_WAVES
constexpr std::uint64_t kRevisitsPerCell = 4;
#else
constexpr std::uint64_t kRevisitsPerCell = 0;
#endif

// A node reached for the first time is processed in a later wave: its first
// fan-out cell is asked for now, so that the walk down its list does not
// wait on it then (PATHSPAN_WITHOUT_REACHED_PREFETCH builds the pass
// without; its gain is in docs/speed_tricks.md).
void prefetchFanouts(const Gate& gate) {
#ifndef PATHSPAN_WITHOUT_REACHED_PREFETCH
  __builtin_prefetch(gate.fanoutList);
#else
  (void)gate;
#endif
}

// One wave's list of nodes, in order. Its items are malloc'ed; releaseWork frees them.
struct WorkList {
  Gate** items = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
};

[[nodiscard]] bool append(WorkList& list, Gate* gate) {
  if (list.size == list.capacity) {
    const std::size_t capacity = list.capacity < 1024 ? 1024 : 2 * list.capacity;
    void* grown = std::realloc(list.items, capacity * sizeof(Gate*));
    if (grown == nullptr) return false;
    list.items = static_cast<Gate**>(grown);
    list.capacity = capacity;
  }
  list.items[list.size++] = gate;
  return true;
}

void releaseWork(WorkList& list) {
  std::free(list.items);
  list = WorkList{};
}

// Counts in 32 bits with wrap-around: an input node numbered 0 that is
// processed twice passes its edges twice.
void countArrival(Gate& gate) {
  gate.arrived = static_cast<std::int32_t>(static_cast<std::uint32_t>(gate.arrived) + 1);
}

// Propagates the ready `gate` along its fan-out edges, first to last; each
// node reached for the first time goes to the end of `next`.
[[nodiscard]] bool propagate(Gate* gate, WorkList& next) {
  const std::int32_t passedMax = passedArrival(*gate, gate->maxArrival);
  const std::int32_t passedMin = passedArrival(*gate, gate->minArrival);
  for (GateLink* edge = gate->fanoutList; edge != nullptr; edge = edge->next) {
    Gate* target = edge->gate;
    countArrival(*target);
    if (!isReached(*target)) {
      passFirst(*target, gate, passedMax, passedMin);
      prefetchFanouts(*target);
      if (!append(next, target)) return false;
      continue;
    }
    passAgain(*target, gate, passedMax, passedMin);
  }
  return true;
}

// Where the literal waves hand their list over.
struct HandOver {
  std::uint64_t revisitsPerCell = kRevisitsPerCell;
  std::uint64_t atWave = UINT64_MAX;
};

// The waves, from the input list on. Returns false when memory ran out.
[[nodiscard]] bool runWaves(GateLink* inputList, HandOver handOver) {
  WorkList current;
  WorkList next;
  bool ok = true;
  for (GateLink* link = inputList; link != nullptr;) {
    GateLink* following = link->next;
    ok = ok && append(current, link->gate);
    delete link;
    link = following;
  }
  std::uint64_t cells = current.size;
  std::uint64_t revisits = 0;
  for (std::uint64_t wave = 0; ok && current.size > 0; ++wave) {
    if (revisits >= handOver.revisitsPerCell * cells || wave == handOver.atWave) {
      releaseWork(next);
      if (current.size >= UINT32_MAX) {
        ok = false;
        break;
      }
      ok = propagateLabelledWaves(current.items, static_cast<std::uint32_t>(current.size));
      current = WorkList{};  // the labelled waves freed its items
      break;
    }
    bool anyReady = false;
    next.size = 0;
    for (std::size_t i = 0; ok && i < current.size; ++i) {
      Gate* gate = current.items[i];
      if (gate->arrived < gate->inputs) {
        ok = append(next, gate);
        ++revisits;
        continue;
      }
      anyReady = true;
      const std::size_t before = next.size;
      ok = propagate(gate, next);
      cells += next.size - before;
    }
    // A wave with nothing ready would repeat for ever (a cycle through 0).
    if (!anyReady) break;
    WorkList done = current;
    current = next;
    next = done;
  }
  releaseWork(current);
  releaseWork(next);
  return ok;
}

// runWaves, with the message when memory ran out.
[[nodiscard]] bool runWavesOrSay(GateLink* inputList, HandOver handOver, std::FILE* messages) {
  if (runWaves(inputList, handOver)) return true;
  std::fputs("Out of memory !!\n", messages);
  return false;
}

void printPathLine(const Gate* gate, std::FILE* out) {
  if (isInputNode(*gate)) {
    std::fprintf(out, "   Input %d\n", gate->id);
  } else {
    std::fprintf(out, "   Gate  %d\n", gate->id);
  }
}

// Prints the chain that ends at `last`, first node first: the chain is
// reversed on the way to its start and restored on the way back.
void printChain(Gate* last, Gate* Gate::*pred, std::FILE* out) {
  Gate* reversed = nullptr;
  for (Gate* node = last; node != nullptr;) {
    Gate* up = node->*pred;
    node->*pred = reversed;
    reversed = node;
    node = up;
  }
  Gate* restored = nullptr;
  for (Gate* node = reversed; node != nullptr;) {
    printPathLine(node, out);
    Gate* down = node->*pred;
    node->*pred = restored;
    restored = node;
    node = down;
  }
}

}  // namespace

bool propagateDelays(GateLink* inputList, std::FILE* messages) {
  return runWavesOrSay(inputList, HandOver{}, messages);
}

bool propagateDelaysHandingOverAt(GateLink* inputList, std::uint64_t wave, std::FILE* messages) {
  return runWavesOrSay(inputList, HandOver{UINT64_MAX, wave}, messages);
}

void printLongestPath(Gate* gate, std::FILE* out) {
  printChain(gate, &Gate::longestPred, out);
}

void printShortestPath(Gate* gate, std::FILE* out) {
  printChain(gate, &Gate::shortestPred, out);
}

void printDelayReport(Gate* outputNode, std::FILE* out) {
  std::fprintf(out, "\nLongest delay = %d, the path is:\n", outputNode->maxArrival);
  if (outputNode->longestPred != nullptr) printLongestPath(outputNode->longestPred, out);
  std::fprintf(out, "\nShortest delay = %d, the path is:\n", outputNode->minArrival);
  if (outputNode->shortestPred != nullptr) printShortestPath(outputNode->shortestPred, out);
  std::fputs("\n", out);
}

bool analyzeDelays(GateLink* inputList, Gate* outputNode) {
  if (!propagateDelays(inputList)) return false;
  printDelayReport(outputNode, stdout);
  return true;
}
