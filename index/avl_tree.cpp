// Lookup, insertion with rebalancing, and teardown of the gate index.
#include "index/avl_tree.h"

#include <cstdio>
#include <new>

namespace {

std::uint32_t keyOf(const AVLNode* node) {
  return static_cast<std::uint32_t>(node->gate->id);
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

bool AVLTree::insert(Gate* gate) {
  const auto key = static_cast<std::uint32_t>(gate->id);
  if (root == nullptr) {
    root = new (std::nothrow) AVLNode{0, nullptr, nullptr, gate};
    if (root == nullptr) {
      std::fputs("Memory Error in AVLTree!!\n", stdout);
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

  AVLNode* Y = new (std::nothrow) AVLNode{0, nullptr, nullptr, gate};
  if (Y == nullptr) {
    std::fputs("Memory Error in AVLTree!!\n", stdout);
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

// Recursion depth is the tree height, about 1.44 log2 n at most.
void AVLTree::freeSubtree(AVLNode* N) {
  if (N->left != nullptr) freeSubtree(N->left);
  if (N->right != nullptr) freeSubtree(N->right);
  GateLink* cell = N->gate->fanoutList;
  while (cell != nullptr) {
    GateLink* next = cell->next;
    delete cell;
    cell = next;
  }
  delete N->gate;
  delete N;
}
