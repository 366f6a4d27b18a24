// Propagation of arrival times in waves, and the delay report.
#include "analysis/delay_analysis.h"

#include <cstdint>
#include <new>

namespace {

// Arrival times add in 32 bits with wrap-around, like the numbers they come from.
std::int32_t addDelay(std::int32_t arrival, const Gate* gate) {
  const auto sum = static_cast<std::uint32_t>(arrival) + static_cast<std::uint32_t>(gate->inputs) +
                   static_cast<std::uint32_t>(gate->fanouts);
  return static_cast<std::int32_t>(sum);
}

void releaseCells(GateLink* list) {
  while (list != nullptr) {
    GateLink* next = list->next;
    delete list;
    list = next;
  }
}

void printPathLine(const Gate* gate, std::FILE* out) {
  if (gate->type == Input) {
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

bool propagateDelays(GateLink* inputList) {
  GateLink* current = inputList;
  while (current != nullptr) {
    GateLink* next = nullptr;
    GateLink** nextTail = &next;
    bool anyReady = false;
    while (current != nullptr) {
      GateLink* cell = current;
      current = cell->next;
      cell->next = nullptr;
      Gate* gate = cell->gate;
      if (gate->arrived < gate->inputs) {
        *nextTail = cell;
        nextTail = &cell->next;
        continue;
      }
      anyReady = true;
      const bool isInput = gate->type == Input;
      const std::int32_t passedMax = isInput ? 0 : addDelay(gate->maxArrival, gate);
      const std::int32_t passedMin = isInput ? 0 : addDelay(gate->minArrival, gate);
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
            releaseCells(current);
            releaseCells(next);
            std::fputs("Out of memory !!\n", stdout);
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
    // Nothing was ready: only a cycle through number 0 leaves cells waiting,
    // and no later wave could differ from this one.
    if (!anyReady) {
      releaseCells(next);
      break;
    }
    current = next;
  }
  return true;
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
