// The gate index: a height-balanced search tree that stores and owns the
// circuit's Gate records by number.
#pragma once

#include "circuit/gate.h"
#include "memory/object_pool.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

/// One tree node. `bf` is the height of the left subtree minus that of the right.
/// `key` repeats the record's id in what would be padding, so that a walk
/// down the tree reads the nodes alone (PATHSPAN_WITHOUT_KEY_COPY reads the
/// record instead; the gain is in docs/speed_tricks.md).
struct AVLNode {
  std::int32_t bf = 0;
  std::uint32_t key = 0;
  AVLNode* left = nullptr;
  AVLNode* right = nullptr;
  Gate* gate = nullptr;
};
static_assert(sizeof(AVLNode) == 8 + 3 * sizeof(void*), "the key copy lives in padding");

/// Walks under way towards keys that will be inserted or looked up soon (see
/// AVLTree::prefetchPath); starts empty.
struct PathPrefetch {
  // Above the depth a walk needs to reach the bottom of a tree of 10^7
  // nodes in the lines a reader sees ahead; not tuned further.
  static constexpr int kWalks = 32;
  const AVLNode* node[kWalks] = {};
  std::uint32_t key[kWalks] = {};
  int next = 0;  // the slot the next walk takes
};

/// The nodes on the way from the root down the right links to the largest
/// key, kept by a caller that stores numbers mostly in ascending order (see
/// AVLTree::insert). Valid while the tree changes only through the inserts
/// that take it; starts, and after any other change must be reset, empty
/// (`RightEdge{}`).
struct RightEdge {
  static constexpr int kMaxDepth = 64;  // above the height of any tree of 2^32 nodes
  AVLNode* node[kMaxDepth];
  int depth = -1;  // -1: the way down must be taken again
  // The node of the largest key, once known. Inserts of smaller keys rotate
  // the way to it but never move it, so it stays known while they do.
  const AVLNode* largest = nullptr;
};

/// Records keyed by their `id`, compared as unsigned 32-bit values.
/// Owns every node, every stored Gate and every GateLink of those gates'
/// fan-out lists; all are released when the tree is destroyed.
class AVLTree {
 public:
  AVLTree() = default;
  /// Releases every node, stored record and fan-out cell.
  ~AVLTree();
  AVLTree(const AVLTree&) = delete;
  AVLTree& operator=(const AVLTree&) = delete;

  /// The stored record numbered `key`, or null.
  [[nodiscard]] Gate* find(std::uint32_t key) const;

  /// Stores `gate` under its id and takes ownership of it. Returns false, and
  /// leaves the record with the caller, when its number is already stored
  /// (silently) or when no node could be allocated (after printing
  /// "Memory Error in AVLTree!!" to `messages`). Given `edge`, a number above
  /// every stored one goes straight to the bottom of the right edge instead
  /// of walking down to it; the tree is the same either way.
  [[nodiscard]] bool insert(Gate* gate, std::FILE* messages = stdout, RightEdge* edge = nullptr);

  /// Takes the record numbered `key` out of the tree; returns whether it was
  /// stored. Only the tree node is released: the record and its fan-out list
  /// pass to the caller, who must already hold the record (from find) and
  /// now releases it:
  ///   Gate* gate = tree.find(key);
  ///   if (tree.remove(key)) { /* ...release gate's fan-out cells, then gate */ }
  bool remove(std::uint32_t key);

  /// Warms the cache for an insert or find of `key` some calls later: starts
  /// a walk towards it and takes one step on every walk under way, fetching
  /// the node it reaches. Changes nothing in the tree.
  void prefetchPath(std::uint32_t key, PathPrefetch& ahead) const;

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

  /// Calls `visit` on every stored record in descending key order.
  template <typename Visit>
  void forEachDescending(Visit visit) {
    visitSubtreeDescending(root, visit);
  }

  /// Calls `visit` on every stored record in no particular order: for a
  /// tree too large for the cache, the nodes are met in the order they lie
  /// in memory, with records and their first fan-out cells fetched ahead
  /// (PATHSPAN_WITHOUT_MEMORY_ORDER: in key order). `visit` must not change
  /// the tree.
  template <typename Visit>
  void forEachInTurn(Visit visit) {
    if (kMemoryOrder) {
      visitInMemoryOrder(visit);
    } else {
      forEach(visit);
    }
  }

  /// The top of the tree, for tests of its shape; null when empty.
  [[nodiscard]] const AVLNode* rootNode() const { return root; }

 private:
#if defined(PATHSPAN_WITHOUT_MEMORY_ORDER)
  static constexpr bool kMemoryOrder = false;
#else
  static constexpr bool kMemoryOrder = kPooledObjects;
#endif

  /// A new node for `gate`; null, after printing the memory message, when
  /// none could be allocated.
  AVLNode* makeNode(Gate* gate, std::FILE* messages);
  void releaseNode(AVLNode* node);
  /// Restores balance at A (bf +2 or -2) whose parent is F (null at the root).
  /// Returns true when the subtree A headed has become one level lower.
  bool rebalance(AVLNode* A, AVLNode* F);
  /// The insert of a number above every stored one, down `edge`; false when
  /// the number is not above them (nothing changed; the plain insert is
  /// to follow) or no node could be had (`settled`: the insert is over).
  bool insertOnEdge(Gate* gate, std::FILE* messages, RightEdge& edge, bool& settled);
  /// Removal below N (whose parent is `parent`, null at the root); sets
  /// `found` when the key is met. Returns true when N's subtree became lower.
  bool removeNode(bool& found, std::uint32_t key, AVLNode* N, AVLNode* parent);
  /// Detaches and releases the largest (direction > 0) or smallest node of the
  /// subtree at N, handing its record back. Returns true when it became lower.
  bool removeExtreme(Gate*& replacement, AVLNode* N, AVLNode* parent, int direction);
  static void dumpSubtree(const AVLNode* N, int depth, std::FILE* out);
  void freeSubtree(AVLNode* N);
  /// Marks the pool's released slots, which visitInMemoryOrder passes over.
  void markReleasedNodes();
  [[nodiscard]] bool isReleasedNode(const void* slot) const;

  // The pool's slots in memory order; a record is fetched when its node is
  // met, its first fan-out cell half-way along a short line, and it is
  // visited at the line's end. The line's length was not tuned.
  template <typename Visit>
  void visitInMemoryOrder(Visit visit) {
    if (root == nullptr) return;
    markReleasedNodes();
    constexpr unsigned kLine = 16;
    Gate* line[kLine] = {};
    unsigned at = 0;
    auto step = [&](Gate* entering) {
      if (const Gate* fetched = line[(at + kLine / 2) & (kLine - 1)]) {
        if (fetched->fanoutList != nullptr) __builtin_prefetch(fetched->fanoutList);
      }
      if (Gate* leaving = line[at & (kLine - 1)]) visit(*leaving);
      line[at & (kLine - 1)] = entering;
      ++at;
    };
    std::size_t remaining = nodePool.live;
    forEachSlot(nodePool, [&](void* slot) {
      if (isReleasedNode(slot)) return true;
      Gate* gate = static_cast<AVLNode*>(slot)->gate;
      __builtin_prefetch(gate);
      step(gate);
      return --remaining != 0;
    });
    for (unsigned i = 0; i < kLine; ++i) step(nullptr);
  }
  // The tree's height bounds the recursion.
  template <typename Node, typename Record, typename Visit>
  static void visitSubtree(Node* N, Visit& visit) {
    if (N == nullptr) return;
    visitSubtree<Node, Record>(N->left, visit);
    visit(static_cast<Record&>(*N->gate));
    visitSubtree<Node, Record>(N->right, visit);
  }

  template <typename Visit>
  static void visitSubtreeDescending(AVLNode* N, Visit& visit) {
    if (N == nullptr) return;
    visitSubtreeDescending(N->right, visit);
    visit(*N->gate);
    visitSubtreeDescending(N->left, visit);
  }

  AVLNode* root = nullptr;
  /// Where this tree's nodes come from, and nobody else's: an allocation
  /// strategy only; the tree releases each node it removes and drops the
  /// pool's slabs with the last.
  ObjectPool nodePool{sizeof(AVLNode)};
};
