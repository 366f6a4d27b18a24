// What the reader does ahead of the line it reads, to wait less on memory:
// a table of recent records that answers most look-ups of a gate's inputs
// without a walk down the index, and walks down the index started lines
// before the numbers they lead to are inserted or looked up. Nothing here
// changes what is read: these are hints and a cache of stored records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "circuit/gate.h"
#include "index/avl_tree.h"

namespace look_ahead {

/// A slot of the recent records: a record and its number, so that a miss
/// is told without fetching the record.
struct RecentSlot {
  std::int32_t id;
  Gate* gate;
};

/// The inputs of a gate line seen ahead, the first few.
struct InputsAhead {
  static constexpr int kMax = 4;
  std::int32_t number[kMax];
  int count;
};

struct LookAhead {
  static constexpr int kLines = 24;  // lines seen ahead of the one being read
  RecentSlot* recent = nullptr;      // owned (endLookAhead); null without the table
  PathPrefetch walks{};
  const char* seenEnd = nullptr;  // where the lines seen ahead end
  int linesAhead = 0;
  // The largest number stored, as unsigned (0 while nothing is): a number
  // above it goes down the right edge and needs no walk.
  std::uint32_t largest = 0;
  // The inputs of the lines seen ahead: all lines seen, and those whose
  // inputs were checked.
  InputsAhead inputs[kLines]{};
  std::size_t linesSeen = 0;
  std::size_t linesChecked = 0;
};

/// Takes the recent records' table, if it can be had.
void startLookAhead(LookAhead& ahead);
/// Releases what startLookAhead took.
void endLookAhead(LookAhead& ahead);

/// The stored record numbered `number`, or null: from the recent records
/// when one of them is it, else from the index.
[[nodiscard]] Gate* findRecord(LookAhead& ahead, const AVLTree& index, std::int32_t number);

/// Notes a record the index just took.
void noteStored(LookAhead& ahead, Gate* gate);

/// Called once per piece, before the piece is read: sees lines ahead up to
/// `windowEnd` (the bytes the reader holds; `next` is where the piece after
/// this one starts) and starts or steps the walks for them.
void lookAhead(LookAhead& ahead, const AVLTree& index, const char* next, const char* windowEnd);

/// The reader moved the bytes it holds from `from` on to `to`.
void moveWindow(LookAhead& ahead, const char* from, const char* to);

}  // namespace look_ahead
