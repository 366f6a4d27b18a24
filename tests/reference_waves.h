// The wave rule replayed literally, one work-list cell per waiting node and
// wave, for the tests that hold the analysis to it. Quadratic on deep circuits.
#pragma once

#include <cstdint>
#include <new>

#include "analysis/delay_analysis.h"
#include "circuit/gate.h"

namespace reference {

/// Same contract as propagateDelays; also counts the cells visited, and tells
/// whether the pass stalled on a cycle through 0 (a wave with nothing ready).
inline bool propagateWaves(GateLink* inputList, std::uint64_t* visits = nullptr,
                           bool* stalled = nullptr) {
  if (stalled != nullptr) *stalled = false;
  GateLink* current = inputList;
  while (current != nullptr) {
    GateLink* next = nullptr;
    GateLink** nextTail = &next;
    bool anyReady = false;
    while (current != nullptr) {
      GateLink* cell = current;
      current = cell->next;
      cell->next = nullptr;
      if (visits != nullptr) ++*visits;
      Gate* gate = cell->gate;
      if (gate->arrived < gate->inputs) {
        *nextTail = cell;
        nextTail = &cell->next;
        continue;
      }
      anyReady = true;
      const std::int32_t passedMax = passedArrival(*gate, gate->maxArrival);
      const std::int32_t passedMin = passedArrival(*gate, gate->minArrival);
      for (GateLink* edge = gate->fanoutList; edge != nullptr; edge = edge->next) {
        Gate* target = edge->gate;
        target->arrived += 1;
        if (target->longestPred == nullptr || target->shortestPred == nullptr) {
          target->maxArrival = passedMax;
          target->minArrival = passedMin;
          target->longestPred = gate;
          target->shortestPred = gate;
          auto* reached = new (std::nothrow) GateLink{target, nullptr};
          if (reached == nullptr) {
            delete cell;
            releaseList(current);
            releaseList(next);
            return false;
          }
          *nextTail = reached;
          nextTail = &reached->next;
          continue;
        }
        if (passedMax > target->maxArrival) {
          target->maxArrival = passedMax;
          target->longestPred = gate;
        }
        if (passedMin < target->minArrival) {
          target->minArrival = passedMin;
          target->shortestPred = gate;
        }
      }
      delete cell;
    }
    // A wave with nothing ready repeats for ever: the pass ends there.
    if (!anyReady) {
      releaseList(next);
      if (stalled != nullptr) *stalled = true;
      break;
    }
    current = next;
  }
  return true;
}

}  // namespace reference
