// The gate index: lookup, insertion and removal with rebalancing, the
// membership test, the dump, and teardown.
#include "index/avl_tree.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

RecordPool avlNodePool{sizeof(AVLNode)};

namespace {

// Runs as the program ends, after every tree had its chance to be destroyed.
struct ForgetSlabsOfLiveNodes {
  ~ForgetSlabsOfLiveNodes() { forgetSlabsIfLive(avlNodePool); }
} forgetSlabsOfLiveNodes;

std::uint32_t keyOf(const AVLNode* node) {
  return node->key;
}

// The child on the way to `key`. Both links are read and one is chosen
// by a mask, without a branch: on numbers in no order the way down is a coin
// toss that a branch would mispredict every other level.
template <typename Node>
Node* childTowards(Node* node, std::uint32_t key, std::uint32_t nodeKey) {
  const auto left = reinterpret_cast<std::uintptr_t>(node->left);
  const auto right = reinterpret_cast<std::uintptr_t>(node->right);
  const std::uintptr_t takeLeft = std::uintptr_t{0} - static_cast<std::uintptr_t>(key < nodeKey);
  return reinterpret_cast<Node*>((left & takeLeft) | (right & ~takeLeft));
}

// Trees in existence. While there is one, every live node is its own.
std::size_t treesAlive = 0;

#ifndef PATHSPAN_PLAIN_ALLOCATION
void markReleasedNodes() {
  forEachReleased(avlNodePool, [](void* slot) {
    void* mark = &avlNodePool;
    std::memcpy(static_cast<char*>(slot) + offsetof(AVLNode, left), &mark, sizeof mark);
  });
}

// Records and cells on their way to release during teardown. A record is
// fetched as its node is met and its first fan-out cell some nodes later;
// then the record is released and the cell joins a queue. Cells leave the
// queue in turn, each fetching the next cell of its list, which joins the
// queue's end: the cells of many lists are fetched at once instead of one
// list's cells one after another.
struct ReleaseLine {
  static constexpr unsigned kRecords = 16;
  static constexpr unsigned kFetchCell = 8;  // records ahead of release
  static constexpr unsigned kCells = 64;
  static constexpr unsigned kCellsWaiting = 32;
  Gate* gate[kRecords] = {};
  unsigned at = 0;
  GateLink* cell[kCells] = {};
  unsigned first = 0;  // the queue's first cell
  unsigned count = 0;

  void push(GateLink* entering) {
    cell[(first + count) & (kCells - 1)] = entering;
    ++count;
  }
  void releaseCell() {
    GateLink* leaving = cell[first];
    first = (first + 1) & (kCells - 1);
    --count;
    GateLink* next = leaving->next;
    delete leaving;
    if (next != nullptr) {
      __builtin_prefetch(next);
      push(next);
    }
  }
  void step(Gate* entering) {
    const unsigned mask = kRecords - 1;
    if (const Gate* fetched = gate[(at + kFetchCell) & mask]) {
      if (fetched->fanoutList != nullptr) __builtin_prefetch(fetched->fanoutList);
    }
    if (Gate* leaving = gate[at & mask]) {
      GateLink* list = leaving->fanoutList;
      delete leaving;
      if (list != nullptr) push(list);
      while (count > kCellsWaiting) releaseCell();
    }
    gate[at & mask] = entering;
    ++at;
  }
  void finish() {
    for (unsigned i = 0; i < kRecords; ++i) step(nullptr);
    while (count > 0) releaseCell();
  }
};

// Released cells are marked the same way, by a `next` link to their pool.
bool isReleasedCell(const void* slot) {
  void* next;
  std::memcpy(&next, static_cast<const char*>(slot) + offsetof(GateLink, next), sizeof next);
  return next == static_cast<void*>(&gateLinkPool);
}

// The cells of the records' fan-out lists, counted from the records.
std::size_t fanoutCellsOfLiveNodes() {
  std::size_t cells = 0;
  std::size_t remaining = avlNodePool.live;
  forEachSlot(avlNodePool, [&](void* slot) {
    if (isReleasedNode(slot)) return true;
    cells += static_cast<std::size_t>(static_cast<AVLNode*>(slot)->gate->fanouts);
    return --remaining != 0;
  });
  return cells;
}

// When the fan-out lists hold every live cell, the cells too are released
// in memory order, after the nodes and records, instead of list by list
// wherever each cell lies.
void releaseLiveCellsInMemoryOrder() {
  forEachReleased(gateLinkPool, [](void* slot) {
    void* mark = &gateLinkPool;
    std::memcpy(static_cast<char*>(slot) + offsetof(GateLink, next), &mark, sizeof mark);
  });
  std::size_t remaining = gateLinkPool.live;
  if (remaining == 0) return;
  forEachSlot(gateLinkPool, [&](void* slot) {
    if (isReleasedCell(slot)) return true;
    delete static_cast<GateLink*>(slot);
    return --remaining != 0;
  });
}

// Teardown of the only tree: its nodes are all the pool's live nodes, so
// they are met in the pool's memory order rather than down the tree's links
// (the tree goes away, its order does not matter), each released with its
// record and the record's fan-out cells.
void releaseLiveNodesInMemoryOrder() {
  std::size_t remaining = avlNodePool.live;
  if (fanoutCellsOfLiveNodes() == gateLinkPool.live) {
    forEachSlot(avlNodePool, [&](void* slot) {
      if (isReleasedNode(slot)) return true;
      auto* node = static_cast<AVLNode*>(slot);
      delete node->gate;
      delete node;
      return --remaining != 0;
    });
    releaseLiveCellsInMemoryOrder();
    return;
  }
  ReleaseLine line;
  forEachSlot(avlNodePool, [&](void* slot) {
    if (isReleasedNode(slot)) return true;
    auto* node = static_cast<AVLNode*>(slot);
    Gate* gate = node->gate;
    __builtin_prefetch(gate);
    line.step(gate);
    delete node;
    return --remaining != 0;
  });
  line.finish();
}
#endif

}  // namespace

AVLTree::AVLTree() {
  ++treesAlive;
}

bool AVLTree::holdsEveryLiveNode() const {
#ifdef PATHSPAN_PLAIN_ALLOCATION
  return false;
#else
  if (treesAlive != 1) return false;
  markReleasedNodes();
  return true;
#endif
}

AVLTree::~AVLTree() {
#ifndef PATHSPAN_PLAIN_ALLOCATION
  if (root != nullptr && holdsEveryLiveNode()) {
    releaseLiveNodesInMemoryOrder();
    root = nullptr;
  }
#endif
  if (root != nullptr) freeSubtree(root);
  root = nullptr;
  --treesAlive;
}

Gate* AVLTree::find(std::uint32_t key) const {
  const AVLNode* node = root;
  while (node != nullptr) {
    const std::uint32_t nodeKey = keyOf(node);
    if (key == nodeKey) return node->gate;
    node = childTowards(node, key, nodeKey);
  }
  return nullptr;
}

AVLNode* AVLTree::makeNode(Gate* gate, std::FILE* messages) {
  auto* node =
      new (std::nothrow) AVLNode{0, static_cast<std::uint32_t>(gate->id), nullptr, nullptr, gate};
  if (node == nullptr) std::fputs("Memory Error in AVLTree!!\n", messages);
  return node;
}

bool AVLTree::insert(Gate* gate, std::FILE* messages) {
  return insertAlong(gate, messages, nullptr, 0);
}

bool AVLTree::insertAlong(Gate* gate, std::FILE* messages, AVLNode* const* likely, int count) {
  const auto key = static_cast<std::uint32_t>(gate->id);
  if (root == nullptr) {
    root = makeNode(gate, messages);
    return root != nullptr;
  }

  // A: deepest node with a nonzero bf on the way down (where a rotation may
  // be needed); F: its parent; Q: the node the new leaf hangs below.
  AVLNode* A = root;
  AVLNode* F = nullptr;
  AVLNode* Q = nullptr;
  AVLNode* parent = nullptr;
  if (count == 0 || likely[0] != root) count = 0;
  int level = 0;
  for (AVLNode* P = root; P != nullptr;) {
    if (P->bf != 0) {
      A = P;
      F = parent;
    }
    Q = P;
    const std::uint32_t nodeKey = keyOf(P);
    if (key == nodeKey) return false;
    parent = P;
    P = childTowards(P, key, nodeKey);
    // While the guess holds, the next node comes from it rather than from
    // the link just read, so that its fields are read without waiting for
    // this node's: the branch is foreseen and the check trails behind.
    if (++level < count) {
      AVLNode* guess = likely[level];
      AVLNode* taken = guess;
      asm("" : "+r"(taken));  // the same value, which the compiler cannot know is P
      if (guess == P) {
        P = taken;
      } else {
        count = 0;
      }
    }
  }

  AVLNode* Y = makeNode(gate, messages);
  if (Y == nullptr) return false;
  if (key < keyOf(Q)) {
    Q->left = Y;
  } else {
    Q->right = Y;
  }

  AVLNode* P;
  if (key < keyOf(A)) {
    P = A->left;
    A->bf += 1;
  } else {
    P = A->right;
    A->bf -= 1;
  }
  // Every node between A and Y had bf 0 and now leans towards Y.
  while (P != Y) {
    if (key < keyOf(P)) {
      P->bf = 1;
      P = P->left;
    } else {
      P->bf = -1;
      P = P->right;
    }
  }

  if (A->bf > 1 || A->bf < -1) rebalance(A, F);
  return true;
}

bool AVLTree::insert(Gate* gate, std::FILE* messages, RightEdge& edge, const PathPrefetch* ahead) {
  const auto key = static_cast<std::uint32_t>(gate->id);
  // Numbers in no order mostly fall below the largest: they need no edge.
  if (edge.largest != nullptr && key <= keyOf(edge.largest)) {
    // Rotations below the edge may change it: it is taken again when needed.
    edge.depth = -1;
    if (ahead != nullptr) {
      for (int i = 0; i < PathPrefetch::kWalks; ++i) {
        if (ahead->key[i] == key && ahead->depth[i] > 0)
          return insertAlong(gate, messages, ahead->met[i], ahead->depth[i]);
      }
    }
    return insertAlong(gate, messages, nullptr, 0);
  }
  if (edge.depth < 0) {
    edge.depth = 0;
    for (AVLNode* node = root; node != nullptr; node = node->right) edge.node[edge.depth++] = node;
  }
  if (edge.depth == 0) {
    edge.depth = -1;
    return insertAlong(gate, messages, nullptr, 0);
  }
  edge.largest = edge.node[edge.depth - 1];
  if (key <= keyOf(edge.largest)) {
    edge.depth = -1;
    return insertAlong(gate, messages, nullptr, 0);
  }

  // The walk down would go right at every node of the edge: A is the deepest
  // of them with a nonzero bf (else the root), F the node above it, and the
  // new leaf hangs below the last.
  AVLNode* Y = makeNode(gate, messages);
  if (Y == nullptr) return false;
  int a = edge.depth - 1;
  while (a > 0 && edge.node[a]->bf == 0) --a;
  AVLNode* A = edge.node[a];
  edge.node[edge.depth - 1]->right = Y;
  A->bf -= 1;
  for (int i = a + 1; i < edge.depth; ++i) edge.node[i]->bf = -1;
  edge.node[edge.depth++] = Y;
  edge.largest = Y;
  if (A->bf < -1) {
    // A single rotation: A's right child takes its place and A leaves the edge.
    rebalance(A, a > 0 ? edge.node[a - 1] : nullptr);
    for (int i = a; i + 1 < edge.depth; ++i) edge.node[i] = edge.node[i + 1];
    --edge.depth;
  }
  return true;
}

bool AVLTree::remove(std::uint32_t key) {
  bool found = false;
  if (root != nullptr) removeNode(found, key, root, nullptr);
  return found;
}

// Recursion depth is the tree height, about 1.44 log2 n at most.
bool AVLTree::removeNode(bool& found, std::uint32_t key, AVLNode* N, AVLNode* parent) {
  if (N == nullptr) return false;
  const std::uint32_t nodeKey = keyOf(N);
  bool lower = false;
  if (key < nodeKey) {
    if (removeNode(found, key, N->left, N)) {
      N->bf -= 1;
      lower = N->bf == 0;
    }
  } else if (key > nodeKey) {
    if (removeNode(found, key, N->right, N)) {
      N->bf += 1;
      lower = N->bf == 0;
    }
  } else {
    found = true;
    // N keeps its place and takes over a neighbour's record from the higher
    // side (the left on a tie), so N's own bf stays within -1..+1.
    Gate* replacement = nullptr;
    if (N->bf < 0) {
      if (removeExtreme(replacement, N->right, N, -1)) {
        N->bf += 1;
        lower = N->bf == 0;
      }
      N->gate = replacement;
      N->key = static_cast<std::uint32_t>(replacement->id);
      return lower;
    }
    if (N->left != nullptr) {
      if (removeExtreme(replacement, N->left, N, +1)) {
        N->bf -= 1;
        lower = N->bf == 0;
      }
      N->gate = replacement;
      N->key = static_cast<std::uint32_t>(replacement->id);
      return lower;
    }
    if (parent == nullptr) {
      root = nullptr;
    } else if (parent->right == N) {
      parent->right = nullptr;
    } else if (parent->left == N) {
      parent->left = nullptr;
    }
    delete N;
    return true;
  }

  if (N->bf > 1 || N->bf < -1) lower = rebalance(N, parent);
  return lower;
}

bool AVLTree::removeExtreme(Gate*& replacement, AVLNode* N, AVLNode* parent, int direction) {
  if (direction > 0) {
    if (N->right == nullptr) {
      replacement = N->gate;
      if (parent->right == N) {
        parent->right = N->left;
      } else {
        parent->left = N->left;
      }
      delete N;
      return true;
    }
    if (!removeExtreme(replacement, N->right, N, direction)) return false;
    N->bf += 1;
    if (N->bf > 1) return rebalance(N, parent);
    return N->bf == 0;
  }

  if (N->left == nullptr) {
    replacement = N->gate;
    if (parent->left == N) {
      parent->left = N->right;
    } else {
      parent->right = N->right;
    }
    delete N;
    return true;
  }
  if (!removeExtreme(replacement, N->left, N, direction)) return false;
  N->bf -= 1;
  if (N->bf < -1) return rebalance(N, parent);
  return N->bf == 0;
}

// A walk that starts now has taken PathPrefetch::kWalks steps when the walk
// slot is taken again, each step fetched one call before it is taken, so
// that many walks wait on memory at once instead of one insert after another.
void AVLTree::prefetchPath(std::uint32_t key, PathPrefetch& ahead) const {
  ahead.node[ahead.next] = root;
  ahead.key[ahead.next] = key;
  ahead.depth[ahead.next] = 0;
  ahead.next = ahead.next + 1 == PathPrefetch::kWalks ? 0 : ahead.next + 1;
  for (int i = 0; i < PathPrefetch::kWalks; ++i) {
    const AVLNode* node = ahead.node[i];
    if (node == nullptr) continue;
    if (ahead.depth[i] < PathPrefetch::kKept)
      ahead.met[i][ahead.depth[i]++] = const_cast<AVLNode*>(node);
    const std::uint32_t nodeKey = node->key;
    node = nodeKey == ahead.key[i] ? nullptr : childTowards(node, ahead.key[i], nodeKey);
    if (node != nullptr) __builtin_prefetch(node);
    ahead.node[i] = node;
  }
}

bool AVLTree::contains(std::uint32_t key) const {
  const AVLNode* node = root;
  while (node != nullptr) {
    const std::uint32_t nodeKey = keyOf(node);
    if (key == nodeKey) return true;
    node = childTowards(node, key, nodeKey);
  }
  return false;
}

void AVLTree::dump(std::FILE* out) const {
  if (root != nullptr) dumpSubtree(root, 0, out);
}

void AVLTree::dumpSubtree(const AVLNode* N, int depth, std::FILE* out) {
  if (N->left != nullptr) dumpSubtree(N->left, depth + 1, out);
  const Gate* gate = N->gate;
  std::fprintf(out, "%*sGate %d, Type %d, Inputs %d, Fanouts %d (bf=%d)\n", depth, "", gate->id,
               gate->type, gate->inputs, gate->fanouts, N->bf);
  for (const GateLink* cell = gate->fanoutList; cell != nullptr; cell = cell->next)
    std::fprintf(out, "%*s--> Gate %d\n", depth, "", cell->gate->id);
  if (N->right != nullptr) dumpSubtree(N->right, depth + 1, out);
}

bool AVLTree::rebalance(AVLNode* A, AVLNode* F) {
  AVLNode* newTop;
  bool lower = true;
  if (A->bf > 1) {
    AVLNode* B = A->left;
    if (B->bf == 1) {
      A->left = B->right;
      B->right = A;
      A->bf = 0;
      B->bf = 0;
      newTop = B;
    } else if (B->bf == 0) {
      // Only removal gets here; the height stays as it was.
      A->left = B->right;
      B->right = A;
      A->bf = 1;
      B->bf = -1;
      newTop = B;
      lower = false;
    } else {
      AVLNode* D = B->right;
      B->right = D->left;
      A->left = D->right;
      D->left = B;
      D->right = A;
      if (D->bf == -1) {
        B->bf = 1;
        A->bf = 0;
      } else if (D->bf == 0) {
        A->bf = 0;
        B->bf = 0;
      } else {
        A->bf = -1;
        B->bf = 0;
      }
      D->bf = 0;
      newTop = D;
    }
  } else {
    AVLNode* B = A->right;
    if (B->bf == -1) {
      A->right = B->left;
      B->left = A;
      A->bf = 0;
      B->bf = 0;
      newTop = B;
    } else if (B->bf == 0) {
      A->right = B->left;
      B->left = A;
      A->bf = -1;
      B->bf = 1;
      newTop = B;
      lower = false;
    } else {
      AVLNode* D = B->left;
      B->left = D->right;
      A->right = D->left;
      D->right = B;
      D->left = A;
      if (D->bf == -1) {
        A->bf = 1;
        B->bf = 0;
      } else if (D->bf == 0) {
        A->bf = 0;
        B->bf = 0;
      } else {
        B->bf = -1;
        A->bf = 0;
      }
      D->bf = 0;
      newTop = D;
    }
  }

  if (F == nullptr) {
    root = newTop;
  } else if (F->left == A) {
    F->left = newTop;
  } else if (F->right == A) {
    F->right = newTop;
  }
  return lower;
}

// Releases every node below and at N, every record and every fan-out cell,
// without recursion.
void AVLTree::freeSubtree(AVLNode* N) {
  walkInTurn(
      N,
      [](Gate& gate) {
        releaseList(gate.fanoutList);
        delete &gate;
      },
      [](AVLNode* node) { delete node; });
}
