// The gate index: lookup, insertion and removal with rebalancing, the
// membership test, the dump, and teardown.
#include "index/avl_tree.h"

#include <cstdio>
#include <initializer_list>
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

}  // namespace

AVLTree::~AVLTree() {
  if (root != nullptr) freeSubtree(root);
  root = nullptr;
}

Gate* AVLTree::find(std::uint32_t key) const {
  const AVLNode* node = root;
  while (node != nullptr) {
    const std::uint32_t nodeKey = keyOf(node);
    if (key == nodeKey) return node->gate;
    node = key < nodeKey ? node->left : node->right;
  }
  return nullptr;
}

bool AVLTree::insert(Gate* gate, std::FILE* messages) {
  const auto key = static_cast<std::uint32_t>(gate->id);
  if (root == nullptr) {
    root = new (std::nothrow) AVLNode{0, key, nullptr, nullptr, gate};
    if (root == nullptr) {
      std::fputs("Memory Error in AVLTree!!\n", messages);
      return false;
    }
    return true;
  }

  // A: deepest node with a nonzero bf on the way down (where a rotation may
  // be needed); F: its parent; Q: the node the new leaf hangs below.
  AVLNode* A = root;
  AVLNode* F = nullptr;
  AVLNode* Q = nullptr;
  AVLNode* parent = nullptr;
  for (AVLNode* P = root; P != nullptr;) {
    if (P->bf != 0) {
      A = P;
      F = parent;
    }
    Q = P;
    const std::uint32_t nodeKey = keyOf(P);
    if (key == nodeKey) return false;
    parent = P;
    P = key < nodeKey ? P->left : P->right;
  }

  AVLNode* Y = new (std::nothrow) AVLNode{0, key, nullptr, nullptr, gate};
  if (Y == nullptr) {
    std::fputs("Memory Error in AVLTree!!\n", messages);
    return false;
  }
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

bool AVLTree::contains(std::uint32_t key) const {
  const AVLNode* node = root;
  while (node != nullptr) {
    const std::uint32_t nodeKey = keyOf(node);
    if (key == nodeKey) return true;
    node = key < nodeKey ? node->left : node->right;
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

namespace {

// Teardown runs several walks at once, each down its own part of the tree,
// and takes one step of each in turn: what a step will need next is fetched
// while the other walks take theirs, so that the walks do not wait on memory
// one node at a time. A step releases a node and moves its record along a
// short line of stages: the record is fetched, then its first fan-out cell,
// then the second, then the record and its cells are released.
constexpr int kWalks = 16;
constexpr int kStackCells = 64;  // above the height of any tree of 2^32 nodes
constexpr int kStages = 4;

struct TeardownWalk {
  AVLNode* stack[kStackCells];
  int depth = 0;
  Gate* stage[kStages] = {};  // records on their way to release, newest first
};

void releaseRecord(Gate* gate) {
  releaseList(gate->fanoutList);
  delete gate;
}

// One step: the next node's record enters the stages, the oldest leaves.
// False when the walk has nothing left, neither nodes nor records.
bool stepWalk(TeardownWalk& walk) {
  Gate* entering = nullptr;
  if (walk.depth > 0) {
    AVLNode* node = walk.stack[--walk.depth];
    for (AVLNode* child : {node->right, node->left}) {
      if (child == nullptr) continue;
      __builtin_prefetch(child);
      walk.stack[walk.depth++] = child;
    }
    entering = node->gate;
    __builtin_prefetch(entering);
    delete node;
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
  if (leaving != nullptr) releaseRecord(leaving);
  if (walk.depth > 0) return true;
  for (Gate* gate : walk.stage) {
    if (gate != nullptr) return true;
  }
  return false;
}

}  // namespace

// Releases every node below and at N, every record and every fan-out cell,
// without recursion. The top of the tree is released first, level by level,
// until there are enough subtrees to give each walk its own.
void AVLTree::freeSubtree(AVLNode* N) {
  TeardownWalk walks[kWalks];
  AVLNode* level[2 * kWalks];
  int count = 1;
  level[0] = N;
  while (count > 0 && count <= kWalks) {
    AVLNode* below[2 * kWalks];
    int next = 0;
    for (int i = 0; i < count; ++i) {
      AVLNode* node = level[i];
      if (node->left != nullptr) below[next++] = node->left;
      if (node->right != nullptr) below[next++] = node->right;
      releaseRecord(node->gate);
      delete node;
    }
    if (next > kWalks) {
      // Two subtrees for some walks: each walk's stack takes them in turn.
      for (int i = 0; i < next; ++i) {
        TeardownWalk& walk = walks[i % kWalks];
        walk.stack[walk.depth++] = below[i];
      }
      count = 0;
      break;
    }
    for (int i = 0; i < next; ++i) level[i] = below[i];
    count = next;
  }
  for (int i = 0; i < count; ++i) walks[i].stack[walks[i].depth++] = level[i];

  int active = kWalks;
  bool busy[kWalks];
  for (bool& b : busy) b = true;
  while (active > 0) {
    for (int i = 0; i < kWalks; ++i) {
      if (busy[i] && !stepWalk(walks[i])) {
        busy[i] = false;
        --active;
      }
    }
  }
}
