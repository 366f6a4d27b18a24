// The gate index: lookup, insertion and removal with rebalancing, the
// membership test, the dump, and teardown.
#include "index/avl_tree.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

std::uint32_t keyOf(const AVLNode* node) {
#if defined(PATHSPAN_WITHOUT_KEY_COPY)
  return static_cast<std::uint32_t>(node->gate->id);
#else
  return node->key;
#endif
}

// The child on the way to `key`.
template <typename Node>
Node* childTowards(Node* node, std::uint32_t key, std::uint32_t nodeKey) {
  return key < nodeKey ? node->left : node->right;
}

void releaseRecord(Gate& gate) {
  releaseList(gate.fanoutList);
  delete &gate;
}

}  // namespace

AVLNode* AVLTree::makeNode(Gate* gate, std::FILE* messages) {
  void* slot = takeObject(nodePool);
  if (slot == nullptr) {
    std::fputs("Memory Error in AVLTree!!\n", messages);
    return nullptr;
  }
  return new (slot) AVLNode{0, static_cast<std::uint32_t>(gate->id), nullptr, nullptr, gate};
}

void AVLTree::releaseNode(AVLNode* node) {
  giveObject(nodePool, node);
}

// A released node carries a `left` link to the pool itself, which no live
// node's link can hold (its first bytes keep the pool's list).
void AVLTree::markReleasedNodes() {
  void* mark = &nodePool;
  forEachReleased(nodePool, [&](void* slot) {
    std::memcpy(static_cast<char*>(slot) + offsetof(AVLNode, left), &mark, sizeof mark);
  });
}

bool AVLTree::isReleasedNode(const void* slot) const {
  const void* left;
  std::memcpy(&left, static_cast<const char*>(slot) + offsetof(AVLNode, left), sizeof left);
  return left == &nodePool;
}

// With its nodes in a pool of its own, the tree meets them in the order they
// lie in memory rather than down its links (the tree goes away, its order
// does not matter), releases each record with its fan-out cells, and then
// gives the pool's slabs back at once (PATHSPAN_WITHOUT_MEMORY_ORDER: the
// post-order walk down the links; the gain is in docs/speed_tricks.md). When
// the records and their fan-out lists are every live record and cell there
// is (the end of a run), their pools' slabs go back whole instead.
AVLTree::~AVLTree() {
  if (root == nullptr) return;
  if (kMemoryOrder) {
    std::size_t cells = 0;
    if (nodePool.live == gatePool.live)
      visitInMemoryOrder(
          [&](const Gate& gate) { cells += static_cast<std::size_t>(gate.fanouts); });
    if (nodePool.live == gatePool.live && cells == gateLinkPool.live) {
      dropSlabs(gatePool);
      dropSlabs(gateLinkPool);
    } else {
      visitInMemoryOrder(releaseRecord);
    }
    dropSlabs(nodePool);
  } else {
    freeSubtree(root);
  }
  root = nullptr;
}

// Post-order: both subtrees, then the record's fan-out cells from first to
// last, the record, and the node. The tree's height bounds the recursion.
void AVLTree::freeSubtree(AVLNode* N) {
  if (N->left != nullptr) freeSubtree(N->left);
  if (N->right != nullptr) freeSubtree(N->right);
  releaseRecord(*N->gate);
  releaseNode(N);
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

bool AVLTree::insert(Gate* gate, std::FILE* messages, RightEdge* edge) {
  if (edge != nullptr) {
    bool settled = false;
    if (insertOnEdge(gate, messages, *edge, settled)) return true;
    if (settled) return false;
  }
  const auto key = static_cast<std::uint32_t>(gate->id);
  if (root == nullptr) {
    root = makeNode(gate, messages);
    return root != nullptr;
  }

  // A: deepest node with a nonzero bf on the way down (where a rotation may
  // be needed); F: its parent; Q: the node last visited, so P's parent, and
  // at the end the node the new leaf hangs below.
  AVLNode* A = root;
  AVLNode* F = nullptr;
  AVLNode* Q = nullptr;
  for (AVLNode* P = root; P != nullptr;) {
    if (P->bf != 0) {
      A = P;
      F = Q;
    }
    Q = P;
    const std::uint32_t nodeKey = keyOf(P);
    if (key == nodeKey) return false;
    P = childTowards(P, key, nodeKey);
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

// A number above every stored one would go right at every node of the edge;
// the edge is kept from one such insert to the next, so the walk down is not
// taken again (the reader's PATHSPAN_WITHOUT_RIGHT_EDGE hands no edge in;
// the gain is in docs/speed_tricks.md).
bool AVLTree::insertOnEdge(Gate* gate, std::FILE* messages, RightEdge& edge, bool& settled) {
  settled = false;
  const auto key = static_cast<std::uint32_t>(gate->id);
  // Numbers in no order mostly fall below the largest: they need no edge.
  if (edge.largest != nullptr && key <= keyOf(edge.largest)) {
    // Rotations below the edge may change it: it is taken again when needed.
    edge.depth = -1;
    return false;
  }
  if (edge.depth < 0) {
    edge.depth = 0;
    for (AVLNode* node = root; node != nullptr; node = node->right) edge.node[edge.depth++] = node;
  }
  if (edge.depth == 0 || key <= keyOf(edge.node[edge.depth - 1])) {
    if (edge.depth > 0) edge.largest = edge.node[edge.depth - 1];
    edge.depth = -1;
    return false;
  }

  // A is the deepest node of the edge with a nonzero bf (else the root), F
  // the node above it, and the new leaf hangs below the last.
  AVLNode* Y = makeNode(gate, messages);
  if (Y == nullptr) {
    settled = true;
    return false;
  }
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
    releaseNode(N);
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
      releaseNode(N);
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
    releaseNode(N);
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
  ahead.next = ahead.next + 1 == PathPrefetch::kWalks ? 0 : ahead.next + 1;
  for (int i = 0; i < PathPrefetch::kWalks; ++i) {
    const AVLNode* node = ahead.node[i];
    if (node == nullptr) continue;
    const std::uint32_t nodeKey = keyOf(node);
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
