// The in-memory circuit: one Gate record per node, GateLink cells for fan-out
// lists, the input list and work lists, and the gate type codes with their
// words in the gate file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "memory/object_pool.h"

struct GateLink;

/// Where Gate and GateLink objects come from (memory/object_pool.h). A pool is
/// an allocation strategy only: each record and cell is still taken and
/// released one at a time by its owner (the index, the reader, the analysis).
extern ObjectPool gatePool;
extern ObjectPool gateLinkPool;

/// Codes held in Gate::type. 0 means "not yet known" while a gate line is read.
enum class GateType : std::int32_t {
  Input = 1,
  Output = 2,
  Inv = 3,
  And = 4,
  Or = 5,
  Nand = 6,
  Nor = 7,
  Xor = 8,
  Xnor = 9,
};

/// The code of `type` as Gate::type holds it.
constexpr std::int32_t typeCode(GateType type) {
  return static_cast<std::int32_t>(type);
}

/// One node of the circuit: an input node, a logic gate or the output node (number 0).
/// Fields from `arrived` on are written only by the delay analysis.
struct Gate {
  std::int32_t id = 0;
  std::int32_t type = 0;     ///< a GateType code
  std::int32_t inputs = 0;   ///< edges ending here
  std::int32_t fanouts = 0;  ///< cells in fanoutList
  GateLink* fanoutList = nullptr;
  std::int32_t arrived = 0;  ///< incoming edges already propagated
  std::int32_t maxArrival = 0;
  std::int32_t minArrival = 0;
  Gate* longestPred = nullptr;
  Gate* shortestPred = nullptr;

  static void* operator new(std::size_t) { return takeObjectOrEnd(gatePool); }
  static void* operator new(std::size_t, const std::nothrow_t&) noexcept {
    return takeObject(gatePool);
  }
  static void operator delete(void* gate) noexcept { giveObject(gatePool, gate); }
};

/// A list cell: an edge's target in a fan-out list, or a listed node elsewhere.
struct GateLink {
  Gate* gate = nullptr;
  GateLink* next = nullptr;

  static void* operator new(std::size_t) { return takeObjectOrEnd(gateLinkPool); }
  static void* operator new(std::size_t, const std::nothrow_t&) noexcept {
    return takeObject(gateLinkPool);
  }
  static void operator delete(void* cell) noexcept { giveObject(gateLinkPool, cell); }
};

/// Number of the output node.
inline constexpr std::int32_t kOutputNodeId = 0;

inline bool isInputNode(const Gate& gate) {
  return gate.type == typeCode(GateType::Input);
}

/// The gate file's word for a logic gate type ("INV" ... "XNOR"), or null for
/// any other code (input node, output node, unknown).
[[nodiscard]] const char* gateTypeWord(std::int32_t type);

/// The logic gate type whose word is the `length` characters at `word`, or 0.
/// Exact comparison: upper case as the gate file writes it.
[[nodiscard]] std::int32_t gateTypeOfWord(const char* word, std::size_t length);

/// Releases every cell of a list (not the records it names) and sets it to null.
void releaseList(GateLink*& list);
