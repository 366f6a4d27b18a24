// The gate index: a height-balanced search tree that stores and owns the
// circuit's Gate records by number.
#pragma once

#include <cstdint>

#include "circuit/gate.h"

/// One tree node. `bf` is the height of the left subtree minus that of the right.
struct AVLNode {
  std::int32_t bf = 0;
  AVLNode* left = nullptr;
  AVLNode* right = nullptr;
  Gate* gate = nullptr;
};

/// Records keyed by their `id`, compared as unsigned 32-bit values.
/// Owns every node, every stored Gate and every GateLink of those gates'
/// fan-out lists; all are released when the tree is destroyed.
class AVLTree {
 public:
  AVLTree() = default;
  ~AVLTree();
  AVLTree(const AVLTree&) = delete;
  AVLTree& operator=(const AVLTree&) = delete;

  /// The stored record numbered `key`, or null.
  [[nodiscard]] Gate* find(std::uint32_t key) const;

  /// Stores `gate` under its id and takes ownership of it. Returns false, and
  /// leaves the record with the caller, when its number is already stored
  /// (silently) or when no node could be allocated (after printing
  /// "Memory Error in AVLTree!!").
  [[nodiscard]] bool insert(Gate* gate);

  /// The top of the tree, for read-only walks; null when empty.
  [[nodiscard]] const AVLNode* rootNode() const { return root; }

 private:
  /// Restores balance at A (bf +2 or -2) whose parent is F (null at the root).
  /// Returns true when the subtree A headed has become one level lower.
  bool rebalance(AVLNode* A, AVLNode* F);
  static void freeSubtree(AVLNode* N);

  AVLNode* root = nullptr;
};
