// Building the index on a second thread, behind the reading.
//
// On a file numbered in no order each insert is a walk down a tree far
// larger than the cache, and the reading would wait on it line by line. The
// reader can instead keep its own table of the numbers it stored
// (StoredNumbers), which answers its look-ups and the duplicate test in one
// fetch that it can start lines ahead, make each new node itself and hand it
// to a TreeBuilder thread, which links the nodes into the tree in the order
// they were read. The tree is the one the reader's own inserts would have
// built, every message is printed by the reader as before, and the reader
// never touches the tree until the builder has finished.
#pragma once

#include "index/avl_tree.h"

#include <cstddef>
#include <cstdint>

/// The numbers stored so far with their records: an open-addressing table of
/// 12-byte slots (a number, then its record's address), probed linearly from
/// a multiplicative hash. No number lies more than kMaxProbe slots past its
/// own, so a look-up that fails reads at most that many; a number that would
/// lie further is refused, and its reader goes back to the tree. At the
/// table's fullest (3/4) random numbers lie so far with a chance of about
/// 10^-17 each: only numbers chosen to collide are refused.
struct StoredNumbers {
  static constexpr std::size_t kSlotBytes = 12;
  static constexpr std::size_t kMaxProbe = 1024;
  unsigned char* slots = nullptr;  // owned; released by releaseStoredNumbers
  std::size_t bits = 0;            // 2^bits slots
  std::size_t count = 0;
};

/// The slot where a look-up of `key` starts in a table of 2^bits slots.
[[nodiscard]] std::size_t storedNumberHome(std::uint32_t key, std::size_t bits);

/// Makes `table` empty with room for `numbers` numbers before it grows;
/// false, with the table unchanged, when the memory could not be had.
[[nodiscard]] bool reserveStoredNumbers(StoredNumbers& table, std::size_t numbers);
void releaseStoredNumbers(StoredNumbers& table);

/// The record stored under `key`, or null.
[[nodiscard]] Gate* findStored(const StoredNumbers& table, std::uint32_t key);

/// Fetches the slot where a look-up of `key` starts, for a look-up soon.
void prefetchStored(const StoredNumbers& table, std::uint32_t key);

enum class NumberPlace { Free, Taken, Refused };

/// Whether `key` can be stored: Taken when it is, Refused when the table
/// could not grow or the number would lie too far from its slot (the table
/// then stays as it was), else Free. Grows the table when it is full enough.
[[nodiscard]] NumberPlace placeNumber(StoredNumbers& table, std::uint32_t key);

/// Stores `gate` under its number, which placeNumber just found Free.
void storeNumber(StoredNumbers& table, Gate* gate);

struct TreeBuilder;

/// A thread that links the nodes handed to it into `index`, or null when
/// no thread or memory could be had. Until finishTreeBuilder, only the
/// builder may touch `index`.
[[nodiscard]] TreeBuilder* startTreeBuilder(AVLTree& index);

/// Hands over a node from AVLTree::makeNode whose number is not stored yet;
/// it is linked after every node handed over before it. Waits while the
/// builder is far behind.
void handToTreeBuilder(TreeBuilder& builder, AVLNode* node);

/// Waits until every node handed over is linked, ends the thread and
/// releases `builder`.
void finishTreeBuilder(TreeBuilder* builder);
