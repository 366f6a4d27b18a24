// The gate index: a height-balanced search tree that stores and owns the
// circuit's Gate records by number.
#pragma once

#include "circuit/gate.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

/// Whether a slot of the node pool is a released node, once the tree that
/// owns every live node has marked them: a released node carries a `left`
/// link to the pool itself, which no live node's link can hold (its first
/// bytes keep the pool's list).
inline bool isReleasedNode(const void* slot) {
  const void* left;
  std::memcpy(&left, static_cast<const char*>(slot) + offsetof(AVLNode, left), sizeof left);
  return left == &avlNodePool;
}

/// Walks under way towards keys that will be inserted or looked up soon (see
/// AVLTree::prefetchPath); starts empty.
struct PathPrefetch {
  static constexpr int kWalks = 32;
  static constexpr int kKept = 48;  // above the height of any tree of 2^32 nodes
  const AVLNode* node[kWalks] = {};
  std::uint32_t key[kWalks] = {};
  int depth[kWalks] = {};            // how many nodes of `met` each walk has filled
  AVLNode* met[kWalks][kKept] = {};  // the nodes each walk has met, from the root
  int next = 0;                      // the slot the next walk takes
};

/// The nodes on the way from the root down the right links to the largest
/// key, kept by a caller that stores numbers mostly in ascending order (see
/// AVLTree::insert). Valid while the tree changes only through the insert
/// that takes it; starts, and after any other change must be reset, empty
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
  AVLTree();
  /// Releases every node, stored record and fan-out cell; the only tree in
  /// existence meets its nodes in the order they lie in memory, and the
  /// cells too when its fan-out lists hold every live cell.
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
  /// The same insert, leaving the same tree; a number above every stored one
  /// goes straight to the bottom of `edge` instead of walking down to it.
  /// The nodes that a walk of `ahead` met on its way to the number, if
  /// any, are taken as the likely way down: each is read before the link
  /// to it, and checked against that link.
  [[nodiscard]] bool insert(Gate* gate, std::FILE* messages, RightEdge& edge,
                            const PathPrefetch* ahead = nullptr);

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

  /// Calls `visit` on every stored record in no particular order, with
  /// records and their first fan-out cells fetched ahead: for a tree too
  /// large for the cache. The only tree in existence meets its nodes in the
  /// order they lie in memory; otherwise several parts of the tree are taken
  /// in turn. `visit` must not change the tree.
  template <typename Visit>
  void forEachInTurn(Visit visit) {
    if (root == nullptr) return;
    if (holdsEveryLiveNode()) {
      visitInMemoryOrder(visit);
    } else {
      walkInTurn(root, visit, [](AVLNode*) {});
    }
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

  // Several walks, each down its own part of the tree, take one step each in
  // turn: what a step needs next is fetched while the other walks take
  // theirs, so that they do not wait on memory one node at a time. A record
  // moves along a short line of stages before `onRecord` gets it: fetched,
  // then its first fan-out cell, then the second. `onNode` gets every node
  // once its children are known (teardown releases it there). The top of
  // the tree is handled first, level by level, until every walk has a part.
  static constexpr int kWalksInTurn = 16;
  static constexpr int kWalkStack = 64;  // above the height of any tree of 2^32 nodes
  static constexpr int kStages = 4;
  struct Walk {
    AVLNode* stack[kWalkStack];
    int depth = 0;
    Gate* stage[kStages] = {};  // records on their way, newest first
  };

  template <typename OnRecord, typename OnNode>
  static bool stepWalk(Walk& walk, OnRecord& onRecord, OnNode& onNode) {
    Gate* entering = nullptr;
    if (walk.depth > 0) {
      AVLNode* node = walk.stack[--walk.depth];
      AVLNode* children[2] = {node->right, node->left};
      for (AVLNode* child : children) {
        if (child == nullptr) continue;
        __builtin_prefetch(child);
        walk.stack[walk.depth++] = child;
      }
      entering = node->gate;
      __builtin_prefetch(entering);
      onNode(node);
    }
    Gate* leaving = walk.stage[kStages - 1];
    for (int i = kStages - 1; i > 0; --i) walk.stage[i] = walk.stage[i - 1];
    walk.stage[0] = entering;
    if (const Gate* fetched = walk.stage[1]) {
      if (fetched->fanoutList != nullptr) __builtin_prefetch(fetched->fanoutList);
    }
    if (const Gate* fetched = walk.stage[2]) {
      const GateLink* first = fetched->fanoutList;
      if (first != nullptr && first->next != nullptr) __builtin_prefetch(first->next);
    }
    if (leaving != nullptr) onRecord(*leaving);
    if (walk.depth > 0) return true;
    for (const Gate* gate : walk.stage) {
      if (gate != nullptr) return true;
    }
    return false;
  }

  template <typename OnRecord, typename OnNode>
  static void walkInTurn(AVLNode* top, OnRecord onRecord, OnNode onNode) {
    Walk walks[kWalksInTurn];
    AVLNode* level[2 * kWalksInTurn];
    int count = 1;
    level[0] = top;
    while (count > 0 && count <= kWalksInTurn) {
      AVLNode* below[2 * kWalksInTurn];
      int next = 0;
      for (int i = 0; i < count; ++i) {
        AVLNode* node = level[i];
        if (node->left != nullptr) below[next++] = node->left;
        if (node->right != nullptr) below[next++] = node->right;
        Gate* gate = node->gate;
        onNode(node);
        onRecord(*gate);
      }
      if (next > kWalksInTurn) {
        // More parts than walks: some walks take two, one after the other.
        for (int i = 0; i < next; ++i) {
          Walk& walk = walks[i % kWalksInTurn];
          walk.stack[walk.depth++] = below[i];
        }
        count = 0;
        break;
      }
      for (int i = 0; i < next; ++i) level[i] = below[i];
      count = next;
    }
    for (int i = 0; i < count; ++i) walks[i].stack[walks[i].depth++] = level[i];
    bool busy[kWalksInTurn];
    int active = kWalksInTurn;
    for (bool& b : busy) b = true;
    while (active > 0) {
      for (int i = 0; i < kWalksInTurn; ++i) {
        if (busy[i] && !stepWalk(walks[i], onRecord, onNode)) {
          busy[i] = false;
          --active;
        }
      }
    }
  }
  static void freeSubtree(AVLNode* N);
  /// insert, guessing that the way down passes `likely[0..count)`.
  bool insertAlong(Gate* gate, std::FILE* messages, AVLNode* const* likely, int count);
  /// A new node for `gate`; null, after printing the memory message, when
  /// none could be allocated.
  static AVLNode* makeNode(Gate* gate, std::FILE* messages);

  /// Whether every live node of the pool is this tree's (never with plain
  /// allocation); if so, its released slots are marked (isReleasedNode).
  bool holdsEveryLiveNode() const;

  // The pool's slots in memory order; a record is fetched when its node is
  // met, its first fan-out cell half-way along a short line, and it is
  // visited at the line's end.
  template <typename Visit>
  static void visitInMemoryOrder(Visit& visit) {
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
    std::size_t remaining = avlNodePool.live;
    forEachSlot(avlNodePool, [&](void* slot) {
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
};
