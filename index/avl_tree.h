// The gate index: a height-balanced search tree that stores and owns the
// circuit's Gate records by number.
#pragma once

#include "circuit/gate.h"

#include <cstdint>
#include <cstdio>

/// Where AVLNode objects come from (circuit/record_pool.h).
extern RecordPool avlNodePool;

/// One tree node. `bf` is the height of the left subtree minus that of the right.
/// `key` repeats the record's id in what would be padding, so that a walk
/// down the tree reads the nodes alone.
struct AVLNode {
  std::int32_t bf = 0;
  std::uint32_t key = 0;
  AVLNode* left = nullptr;
  AVLNode* right = nullptr;
  Gate* gate = nullptr;

  static void* operator new(std::size_t) { return takeRecordOrEnd(avlNodePool); }
  static void* operator new(std::size_t, const std::nothrow_t&) noexcept {
    return takeRecord(avlNodePool);
  }
  static void operator delete(void* node) noexcept { giveRecord(avlNodePool, node); }
};
static_assert(sizeof(AVLNode) == 8 + 3 * sizeof(void*), "the key copy lives in padding");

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
  /// "Memory Error in AVLTree!!" to `messages`).
  [[nodiscard]] bool insert(Gate* gate, std::FILE* messages = stdout);

  /// Takes the record numbered `key` out of the tree; returns whether it was
  /// stored. Only the tree node is released: the record and its fan-out list
  /// pass to the caller, who must already hold the record (from find) and
  /// now releases it:
  ///   Gate* gate = tree.find(key);
  ///   if (tree.remove(key)) { /* ...release gate's fan-out cells, then gate */ }
  bool remove(std::uint32_t key);

  /// Whether a record numbered `key` is stored.
  [[nodiscard]] bool contains(std::uint32_t key) const;

  /// Prints every record in ascending key order, each with its fan-out edges
  /// and its node's bf, indented by depth. Prints nothing for an empty tree.
  /// Follows every fan-out cell, so only for a circuit that was read in full.
  void dump(std::FILE* out = stdout) const;

  /// Calls `visit` on every stored record in ascending key order.
  template <typename Visit>
  void forEach(Visit visit) const {
    visitSubtree<const AVLNode, const Gate>(root, visit);
  }
  template <typename Visit>
  void forEach(Visit visit) {
    visitSubtree<AVLNode, Gate>(root, visit);
  }

  /// The top of the tree, for tests of its shape; null when empty.
  [[nodiscard]] const AVLNode* rootNode() const { return root; }

 private:
  /// Restores balance at A (bf +2 or -2) whose parent is F (null at the root).
  /// Returns true when the subtree A headed has become one level lower.
  bool rebalance(AVLNode* A, AVLNode* F);
  /// Removal below N (whose parent is `parent`, null at the root); sets
  /// `found` when the key is met. Returns true when N's subtree became lower.
  bool removeNode(bool& found, std::uint32_t key, AVLNode* N, AVLNode* parent);
  /// Detaches and releases the largest (direction > 0) or smallest node of the
  /// subtree at N, handing its record back. Returns true when it became lower.
  bool removeExtreme(Gate*& replacement, AVLNode* N, AVLNode* parent, int direction);
  static void dumpSubtree(const AVLNode* N, int depth, std::FILE* out);
  static void freeSubtree(AVLNode* N);
  // The tree's height bounds the recursion.
  template <typename Node, typename Record, typename Visit>
  static void visitSubtree(Node* N, Visit& visit) {
    if (N == nullptr) return;
    visitSubtree<Node, Record>(N->left, visit);
    visit(static_cast<Record&>(*N->gate));
    visitSubtree<Node, Record>(N->right, visit);
  }

  AVLNode* root = nullptr;
};
