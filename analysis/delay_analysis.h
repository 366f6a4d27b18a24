// Delay analysis: propagates arrival times from the input nodes through the
// circuit and prints the longest and shortest delay with their paths.
#pragma once

#include <cstdint>
#include <cstdio>

#include "circuit/gate.h"

/// The arrival time `gate` passes along each of its fan-out edges when
/// `arrival` has reached it: 0 for an input node, otherwise `arrival` plus the
/// node's delay, its inputs plus its fan-outs. Adds in 32 bits with
/// wrap-around, like the numbers the counts come from.
inline std::int32_t passedArrival(const Gate& gate, std::int32_t arrival) {
  if (isInputNode(gate)) return 0;
  const auto sum = static_cast<std::uint32_t>(arrival) + static_cast<std::uint32_t>(gate.inputs) +
                   static_cast<std::uint32_t>(gate.fanouts);
  return static_cast<std::int32_t>(sum);
}

/// Whether `gate` has been reached: its two predecessors are set together,
/// so one of them tells.
inline bool isReached(const Gate& gate) {
  return gate.longestPred != nullptr;
}

/// The first edge to reach `target`, from `gate`: both arrivals and both
/// predecessors come from it.
inline void passFirst(Gate& target, Gate* gate, std::int32_t passedMax, std::int32_t passedMin) {
  target.maxArrival = passedMax;
  target.minArrival = passedMin;
  target.longestPred = gate;
  target.shortestPred = gate;
}

/// An edge from `gate` that reaches `target` after its first: a larger
/// passed arrival replaces the longest, a smaller the shortest, each with
/// its predecessor; ties keep the first predecessor.
inline void passAgain(Gate& target, Gate* gate, std::int32_t passedMax, std::int32_t passedMin) {
  if (passedMax > target.maxArrival) {
    target.maxArrival = passedMax;
    target.longestPred = gate;
  }
  if (passedMin < target.minArrival) {
    target.minArrival = passedMin;
    target.shortestPred = gate;
  }
}

/// Propagates arrival times from `inputList` and prints the report of
/// `outputNode` to stdout. Takes over the input list: its cells are released
/// before returning. Returns false, with no report, when memory ran out
/// (after printing "Out of memory !!").
[[nodiscard]] bool analyzeDelays(GateLink* inputList, Gate* outputNode);

/// The propagation alone: fills arrived, maxArrival, minArrival, longestPred
/// and shortestPred of every node reached, exactly as the wave rule does,
/// and releases the input list's cells. Its work is O((N + E) log N) for N
/// nodes and E edges, however deep the circuit: the literal waves run while
/// they revisit few waiting nodes, the labelled waves (labelled_waves.h) after. Expects records
/// whose timing fields are all zero. Returns false when memory ran out (after printing "Out of
/// memory !!" to `messages`).
[[nodiscard]] bool propagateDelays(GateLink* inputList, std::FILE* messages = stdout);

/// propagateDelays handing its list over to the labelled waves at the start
/// of wave `wave` (0: before the first) and nowhere else, so that tests can
/// hold the hand-over at every wave to the wave rule. A pass with fewer
/// waves never hands over.
[[nodiscard]] bool propagateDelaysHandingOverAt(GateLink* inputList, std::uint64_t wave,
                                                std::FILE* messages = stdout);

/// Prints both delays of `outputNode` and their paths, input node first.
void printDelayReport(Gate* outputNode, std::FILE* out = stdout);

/// Print the path ending at `gate`, one line per node, input node first. The
/// predecessor chain is turned around while printing and restored afterwards,
/// so a path of any length prints without recursion or extra memory.
void printLongestPath(Gate* gate, std::FILE* out = stdout);
void printShortestPath(Gate* gate, std::FILE* out = stdout);
