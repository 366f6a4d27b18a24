// The gate index: tree shapes and balance factors after insertion and
// removal, a randomised check against std::set, the membership test, the
// dump, teardown of records with fan-out cells, and the walks that fetch
// ahead or visit a large tree in turn.
#include "index/avl_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "reader/gate_file_reader.h"
#include "test_support.h"

namespace {

Gate* newGate(std::int32_t id) {
  Gate* gate = new Gate;
  gate->id = id;
  return gate;
}

// A record the tree no longer owns: its fan-out cells, then the record.
void releaseRecord(Gate* gate) {
  for (GateLink* cell = gate->fanoutList; cell != nullptr;) {
    GateLink* next = cell->next;
    delete cell;
    cell = next;
  }
  delete gate;
}

void insertAll(AVLTree& tree, std::initializer_list<std::int32_t> ids) {
  for (std::int32_t id : ids) {
    Gate* gate = newGate(id);
    ASSERT_TRUE(tree.insert(gate)) << "id " << id;
  }
}

// "key:bf" per node, "key:bf(left,right)" above a child, "-" for a missing one.
std::string shapeOf(const AVLNode* node) {
  if (node == nullptr) return "-";
  std::string text = std::to_string(node->gate->id) + ":" + std::to_string(node->bf);
  if (node->left == nullptr && node->right == nullptr) return text;
  return text + "(" + shapeOf(node->left) + "," + shapeOf(node->right) + ")";
}

std::string shapeOf(const AVLTree& tree) {
  return shapeOf(tree.rootNode());
}

std::string dumpOf(const AVLTree& tree) {
  std::FILE* sink = std::tmpfile();
  if (sink == nullptr) return "<no temporary file>";
  tree.dump(sink);
  std::rewind(sink);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) text.append(buffer, n);
  std::fclose(sink);
  return text;
}

// Reads a gate file from memory into `tree`; the input list is not needed.
::testing::AssertionResult load(const std::string& text, AVLTree& tree) {
  std::FILE* file = streamOf(text);
  if (file == nullptr) return ::testing::AssertionFailure() << "no temporary file";
  GateLink* inputList = nullptr;
  const bool ok = loadGateFile(file, inputList, tree);
  std::fclose(file);
  releaseList(inputList);
  if (!ok) return ::testing::AssertionFailure() << "loadGateFile failed on:\n" << text;
  return ::testing::AssertionSuccess();
}

// ---- Insertion -------------------------------------------------------------

struct ShapeCase {
  const char* name;
  std::vector<std::int32_t> ids;
  const char* shape;
};

TEST(AVLTreeInsert, ShapesAndBalanceFactors) {
  const ShapeCase cases[] = {
      /*
       *   2
       *  / \
       * 1   3
       */
      {"ascending three", {1, 2, 3}, "2:0(1:0,3:0)"},
      /*
       *       2
       *     /   \
       *   1(+1)  4
       *   /     / \
       *  0     3   5
       */
      {"ascending five then 0", {1, 2, 3, 4, 5, 0}, "2:0(1:1(0:0,-),4:0(3:0,5:0))"},
      /*
       * 3, 1, 2: double rotation of the left-heavy case.
       *   2
       *  / \
       * 1   3
       */
      {"left-right double rotation", {3, 1, 2}, "2:0(1:0,3:0)"},
      /*
       * 1, 3, 2: its mirror image, the same tree.
       *   2
       *  / \
       * 1   3
       */
      {"right-left double rotation", {1, 3, 2}, "2:0(1:0,3:0)"},
      /*
       * Unsigned order: 0 < 5 < INT32_MAX < INT32_MIN < -1.
       *            2147483647
       *           /          \
       *        5(+1)        -1(+1)
       *        /             /
       *       0       -2147483648
       */
      {"negative ids sort last",
       {5, -1, 2147483647, 0, -2147483647 - 1},
       "2147483647:0(5:1(0:0,-),-1:1(-2147483648:0,-))"},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    AVLTree tree;
    for (std::int32_t id : c.ids) {
      Gate* gate = newGate(id);
      ASSERT_TRUE(tree.insert(gate));
      EXPECT_EQ(tree.find(static_cast<std::uint32_t>(id)), gate);
    }
    EXPECT_EQ(shapeOf(tree), c.shape);
  }
}

TEST(AVLTreeInsert, DuplicateRefusedAndTreeUnchanged) {
  AVLTree tree;
  insertAll(tree, {1, 2, 3, 4, 5, 0});
  const std::string before = shapeOf(tree);
  for (std::int32_t id : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(id);
    Gate* stored = tree.find(static_cast<std::uint32_t>(id));
    Gate* duplicate = newGate(id);
    EXPECT_FALSE(tree.insert(duplicate));
    EXPECT_EQ(shapeOf(tree), before);
    EXPECT_EQ(tree.find(static_cast<std::uint32_t>(id)), stored);
    delete duplicate;  // refused, so still ours
  }
}

// The insert that keeps the right edge must build exactly the tree the
// plain insert builds, on runs that rotate at every depth of the edge and
// on orders that break the edge off and make it be taken again.
TEST(AVLTreeInsert, RightEdgeInsertBuildsTheSameTree) {
  struct Order {
    const char* name;
    std::vector<std::uint32_t> keys;
  };
  std::vector<Order> orders = {{"ascending", {}},
                               {"ascending from the unsigned top", {}},
                               {"descending", {}},
                               {"ascending runs between smaller keys", {}},
                               {"random", {}}};
  for (std::uint32_t k = 0; k < 3000; ++k) orders[0].keys.push_back(k);
  for (std::uint32_t k = 0; k < 300; ++k) orders[1].keys.push_back(0x7FFFFF00u + k);
  for (std::uint32_t k = 300; k > 0; --k) orders[2].keys.push_back(k);
  std::mt19937 rng(20261222u);  // fixed random start value: failures reproduce
  for (std::uint32_t k = 1; orders[3].keys.size() < 3000; ++k) {
    orders[3].keys.push_back(100000 + k);
    if (rng() % 7 == 0) orders[3].keys.push_back(static_cast<std::uint32_t>(rng() % 100000));
  }
  for (int i = 0; i < 3000; ++i) orders[4].keys.push_back(static_cast<std::uint32_t>(rng()));
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    AVLTree plain;
    AVLTree edged;
    RightEdge edge;
    for (std::uint32_t key : order.keys) {
      Gate* gate = newGate(static_cast<std::int32_t>(key));
      if (!plain.insert(gate)) delete gate;
      gate = newGate(static_cast<std::int32_t>(key));
      if (!edged.insert(gate, stdout, &edge)) delete gate;
    }
    ASSERT_EQ(shapeOf(edged), shapeOf(plain));
  }
}

TEST(AVLTreeInsert, FindOnEmptyTreeAndAbsentKeys) {
  AVLTree tree;
  EXPECT_EQ(tree.find(0), nullptr);
  insertAll(tree, {10, 20});
  EXPECT_EQ(tree.find(15), nullptr);
  EXPECT_EQ(tree.find(0xFFFFFFFFu), nullptr);
}

// ---- Removal ---------------------------------------------------------------

struct RemovalCase {
  const char* name;
  std::vector<std::int32_t> ids;
  const char* shapeBefore;
  std::uint32_t key;
  const char* shapeAfter;
};

TEST(AVLTreeRemove, ShapesAndBalanceFactors) {
  const RemovalCase cases[] = {
      /*
       * Root with bf 0 and a left child takes its predecessor's record:
       *       2                    1(-1)
       *     /   \                 /    \
       *   1(+1)  4      ->       0      4
       *   /     / \                    / \
       *  0     3   5                  3   5
       */
      {"root takes predecessor",
       {1, 2, 3, 4, 5, 0},
       "2:0(1:1(0:0,-),4:0(3:0,5:0))",
       2,
       "1:-1(0:0,4:0(3:0,5:0))"},
      /*
       * Root with bf -1 takes its successor, whose right child moves up:
       *   2(-1)              3
       *  /    \             / \
       * 1     3(-1)   ->   1   4
       *          \
       *           4
       */
      {"root takes successor", {1, 2, 3, 4}, "2:-1(1:0,3:-1(-,4:0))", 2, "3:0(1:0,4:0)"},
      /*
       * The rotation meets a child with bf 0 and the height stays:
       *   2(-1)                4(+1)
       *  /    \               /    \
       * 1      4     ->     2(-1)   5
       *       / \             \
       *      3   5             3
       */
      {"rotation at bf 0 child",
       {2, 1, 4, 3, 5},
       "2:-1(1:0,4:0(3:0,5:0))",
       1,
       "4:1(2:-1(-,3:0),5:0)"},
      /*
       * Double rotation after removing a leaf:
       *   2(-1)
       *  /    \              3
       * 1     4(+1)   ->    / \
       *       /            2   4
       *      3
       */
      {"double rotation", {2, 1, 4, 3}, "2:-1(1:0,4:1(3:0,-))", 1, "3:0(2:0,4:0)"},
      /*
       * A right leaf goes and its parent leans left:
       *   2           2(+1)
       *  / \   ->    /
       * 1   3       1
       */
      {"right leaf", {1, 2, 3}, "2:0(1:0,3:0)", 3, "2:1(1:0,-)"},
      /*
       *   2         2(-1)
       *  / \   ->     \
       * 1   3          3
       */
      {"left leaf", {1, 2, 3}, "2:0(1:0,3:0)", 1, "2:-1(-,3:0)"},
      /*
       * The walk to the predecessor rotates at 30 (left child 20 with bf 0),
       * which keeps the height, so the root's bf stays 0:
       *            50                           40
       *         /      \                     /      \
       *      30(+1)    70(-1)             20(-1)    70(-1)
       *      /  \      /  \       ->      /  \      /  \
       *    20    40  60   80(-1)        10  30(+1) 60  80(-1)
       *   /  \               \              /            \
       *  10  25               90           25             90
       */
      {"rotation on the way to the predecessor",
       {50, 30, 70, 20, 40, 60, 80, 10, 25, 90},
       "50:0(30:1(20:0(10:0,25:0),40:0),70:-1(60:0,80:-1(-,90:0)))",
       50,
       "40:0(20:-1(10:0,30:1(25:0,-)),70:-1(60:0,80:-1(-,90:0)))"},
      /*
       * Removing 12 rotates at 11, which lowers that side, then at the root:
       *                8(+1)
       *           /         \
       *         5(+1)       11(+1)                       5
       *        /   \        /  \                     /       \
       *      3(+1) 7(+1)  10(+1) 12               3(+1)        8
       *      / \   /      /                       / \        /    \
       *   2(+1) 4 6      9             ->      2(+1) 4     7(+1)   10
       *    /                                    /          /      /  \
       *   1                                    1          6      9   11
       */
      {"rotations at two levels",
       {8, 5, 11, 3, 7, 10, 12, 2, 4, 6, 9, 1},
       "8:1(5:1(3:1(2:1(1:0,-),4:0),7:1(6:0,-)),11:1(10:1(9:0,-),12:0))",
       12,
       "5:0(3:1(2:1(1:0,-),4:0),8:0(7:1(6:0,-),10:0(9:0,11:0)))"},
  };
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE(c.name);
    AVLTree tree;
    for (std::int32_t id : c.ids) {
      Gate* gate = newGate(id);
      ASSERT_TRUE(tree.insert(gate));
    }
    ASSERT_EQ(shapeOf(tree), c.shapeBefore);
    Gate* removed = tree.find(c.key);
    ASSERT_NE(removed, nullptr);
    EXPECT_TRUE(tree.remove(c.key));
    EXPECT_EQ(shapeOf(tree), c.shapeAfter);
    EXPECT_EQ(tree.find(c.key), nullptr);
    EXPECT_EQ(removed->id, static_cast<std::int32_t>(c.key));
    releaseRecord(removed);
  }
}

TEST(AVLTreeRemove, ReplacementRecordMovesIntoTheRemovedNode) {
  // The node that held 2 stays at the root and now holds record 1; the node
  // that held 1 is the one released.
  AVLTree tree;
  insertAll(tree, {1, 2, 3, 4, 5, 0});
  const AVLNode* rootBefore = tree.rootNode();
  Gate* one = tree.find(1);
  Gate* two = tree.find(2);
  ASSERT_TRUE(tree.remove(2));
  EXPECT_EQ(tree.rootNode(), rootBefore);
  EXPECT_EQ(tree.rootNode()->gate, one);
  EXPECT_EQ(tree.rootNode()->left->gate, tree.find(0));
  EXPECT_EQ(tree.rootNode()->bf, -1);
  delete two;
}

TEST(AVLTreeRemove, EmptyAbsentAndOnlyNode) {
  AVLTree tree;
  EXPECT_FALSE(tree.remove(0));

  insertAll(tree, {1, 2, 3, 4, 5, 0});
  const std::string before = shapeOf(tree);
  for (std::uint32_t key : {6u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(tree.remove(key));
    EXPECT_EQ(shapeOf(tree), before);
  }

  AVLTree single;
  Gate* only = newGate(-1);
  ASSERT_TRUE(single.insert(only));
  EXPECT_TRUE(single.remove(0xFFFFFFFFu));
  EXPECT_EQ(single.rootNode(), nullptr);
  EXPECT_FALSE(single.contains(0xFFFFFFFFu));
  EXPECT_FALSE(single.remove(0xFFFFFFFFu));
  delete only;
}

TEST(AVLTreeRemove, RemovedRecordKeepsItsFanoutCells) {
  AVLTree tree;
  ASSERT_TRUE(load("IN 1 2\n3 INV 1\n4 AND 3 2\n5 OR 4 1\nOUT 5\n", tree));
  Gate* one = tree.find(1);
  ASSERT_NE(one, nullptr);
  ASSERT_TRUE(tree.remove(1));
  EXPECT_FALSE(tree.contains(1));
  EXPECT_EQ(one->id, 1);
  EXPECT_EQ(one->type, typeCode(GateType::Input));
  EXPECT_EQ(one->inputs, 0);
  EXPECT_EQ(one->fanouts, 2);
  ASSERT_NE(one->fanoutList, nullptr);
  EXPECT_EQ(one->fanoutList->gate, tree.find(3));
  ASSERT_NE(one->fanoutList->next, nullptr);
  EXPECT_EQ(one->fanoutList->next->gate, tree.find(5));
  EXPECT_EQ(one->fanoutList->next->next, nullptr);
  releaseRecord(one);  // ours now; the tree releases the rest
}

// ---- Randomised check against std::set ---------------------------------------

// Height of the subtree at `node`, or -1 after the first fault, described in `fault`.
int checkedHeight(const AVLNode* node, std::vector<std::uint32_t>& keys, std::string& fault) {
  if (node == nullptr) return 0;
  const int left = checkedHeight(node->left, keys, fault);
  keys.push_back(static_cast<std::uint32_t>(node->gate->id));
  const int right = checkedHeight(node->right, keys, fault);
  if (left < 0 || right < 0) return -1;
  if (node->key != static_cast<std::uint32_t>(node->gate->id)) {
    fault = "node " + std::to_string(node->gate->id) + " has key " + std::to_string(node->key);
    return -1;
  }
  if (node->bf != left - right || node->bf < -1 || node->bf > 1) {
    fault = "node " + std::to_string(node->gate->id) + " has bf " + std::to_string(node->bf) +
            " over heights " + std::to_string(left) + " and " + std::to_string(right);
    return -1;
  }
  return 1 + (left > right ? left : right);
}

::testing::AssertionResult matchesModel(const AVLTree& tree, const std::set<std::uint32_t>& model) {
  std::vector<std::uint32_t> keys;
  std::string fault;
  if (checkedHeight(tree.rootNode(), keys, fault) < 0)
    return ::testing::AssertionFailure() << fault;
  if (keys != std::vector<std::uint32_t>(model.begin(), model.end()))
    return ::testing::AssertionFailure() << "in-order keys differ from the model";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult lookupsAgree(const AVLTree& tree, const std::set<std::uint32_t>& model,
                                        std::uint32_t key) {
  const bool stored = model.count(key) == 1;
  const Gate* gate = tree.find(key);
  if (tree.contains(key) != stored || (gate != nullptr) != stored)
    return ::testing::AssertionFailure() << "contains/find disagree on key " << key;
  if (gate != nullptr && static_cast<std::uint32_t>(gate->id) != key)
    return ::testing::AssertionFailure() << "find(" << key << ") gave id " << gate->id;
  return ::testing::AssertionSuccess();
}

TEST(AVLTreeRandom, InterleavedInsertAndRemoveMatchStdSet) {
  std::mt19937 rng(20240611u);  // fixed random start value: failures reproduce
  // A small pool of keys, so that removals often hit and inserts often
  // collide; the edges of the signed and unsigned ranges are always in it.
  std::vector<std::uint32_t> pool = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  while (pool.size() < 600) pool.push_back(static_cast<std::uint32_t>(rng()));
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);

  AVLTree tree;
  std::set<std::uint32_t> model;
  // Phases that mostly grow and mostly shrink the tree in turn.
  for (int step = 0; step < 24000; ++step) {
    const bool growing = (step / 3000) % 2 == 0;
    const std::uint32_t key = pool[pick(rng)];
    if (percent(rng) < (growing ? 70 : 25)) {
      Gate* gate = newGate(static_cast<std::int32_t>(key));
      const bool stored = tree.insert(gate);
      ASSERT_EQ(stored, model.insert(key).second) << "insert " << key << " at step " << step;
      if (!stored) delete gate;
    } else {
      Gate* gate = tree.find(key);
      const bool removed = tree.remove(key);
      ASSERT_EQ(removed, model.erase(key) == 1) << "remove " << key << " at step " << step;
      ASSERT_EQ(removed, gate != nullptr);
      if (gate != nullptr) {
        EXPECT_EQ(static_cast<std::uint32_t>(gate->id), key);
        delete gate;
      }
    }
    ASSERT_TRUE(matchesModel(tree, model)) << "at step " << step;
    ASSERT_TRUE(lookupsAgree(tree, model, key)) << "at step " << step;
    ASSERT_TRUE(lookupsAgree(tree, model, pool[pick(rng)])) << "at step " << step;
  }
  for (std::uint32_t key : pool) ASSERT_TRUE(lookupsAgree(tree, model, key));

  // Drain to empty in pool order.
  for (std::uint32_t key : pool) {
    Gate* gate = tree.find(key);
    ASSERT_EQ(tree.remove(key), model.erase(key) == 1) << "draining " << key;
    delete gate;
    ASSERT_TRUE(matchesModel(tree, model)) << "draining " << key;
  }
  EXPECT_EQ(tree.rootNode(), nullptr);
}

// ---- Membership test ---------------------------------------------------------

TEST(AVLTreeContains, EmptyStoredAndAbsent) {
  AVLTree tree;
  EXPECT_FALSE(tree.contains(0));
  ASSERT_TRUE(load("IN 4294967295 2\n3 AND 4294967295 2\nOUT 3\n", tree));
  const std::string before = shapeOf(tree);
  for (std::uint32_t key : {0u, 2u, 3u, 0xFFFFFFFFu}) EXPECT_TRUE(tree.contains(key)) << key;
  for (std::uint32_t key : {1u, 4u, 0x7FFFFFFFu, 0xFFFFFFFEu})
    EXPECT_FALSE(tree.contains(key)) << key;
  EXPECT_EQ(shapeOf(tree), before);
}

// ---- Dump --------------------------------------------------------------------

struct DumpCase {
  const char* name;
  const char* gateFile;
  const char* dump;
};

TEST(AVLTreeDump, GateFilesDumpByteForByte) {
  const DumpCase cases[] = {
      /*
       * Inserted 1, 2, 3, 4, 5, 0:
       *       2
       *     /   \
       *   1(+1)  4
       *   /     / \
       *  0     3   5
       */
      {"worked example", "IN 1 2\n3 INV 1\n4 AND 3 2\n5 OR 4 1\nOUT 5\n",
       "  Gate 0, Type 2, Inputs 1, Fanouts 0 (bf=0)\n"
       " Gate 1, Type 1, Inputs 0, Fanouts 2 (bf=1)\n"
       " --> Gate 3\n"
       " --> Gate 5\n"
       "Gate 2, Type 1, Inputs 0, Fanouts 1 (bf=0)\n"
       "--> Gate 4\n"
       "  Gate 3, Type 3, Inputs 1, Fanouts 1 (bf=0)\n"
       "  --> Gate 4\n"
       " Gate 4, Type 4, Inputs 2, Fanouts 1 (bf=0)\n"
       " --> Gate 5\n"
       "  Gate 5, Type 5, Inputs 2, Fanouts 1 (bf=0)\n"
       "  --> Gate 0\n"},
      /*
       * 4294967295 reads as -1, which sorts and prints after every other number.
       *        7(+1)
       *       /    \
       *    3(+1)    -1
       *     /
       *    0
       */
      {"negative number last", "IN 4294967295 7\n3 AND 4294967295 7\nOUT 3\n",
       "  Gate 0, Type 2, Inputs 1, Fanouts 0 (bf=0)\n"
       " Gate 3, Type 4, Inputs 2, Fanouts 1 (bf=1)\n"
       " --> Gate 0\n"
       "Gate 7, Type 1, Inputs 0, Fanouts 1 (bf=1)\n"
       "--> Gate 3\n"
       " Gate -1, Type 1, Inputs 0, Fanouts 1 (bf=0)\n"
       " --> Gate 3\n"},
      /*
       *   1
       *  / \
       * 0   2
       */
      {"input named twice", "IN 1\n2 AND 1 1\nOUT 2\n",
       " Gate 0, Type 2, Inputs 1, Fanouts 0 (bf=0)\n"
       "Gate 1, Type 1, Inputs 0, Fanouts 2 (bf=0)\n"
       "--> Gate 2\n"
       "--> Gate 2\n"
       " Gate 2, Type 4, Inputs 2, Fanouts 1 (bf=0)\n"
       " --> Gate 0\n"},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    AVLTree tree;
    ASSERT_TRUE(load(c.gateFile, tree));
    const std::string before = shapeOf(tree);
    EXPECT_EQ(dumpOf(tree), c.dump);
    EXPECT_EQ(shapeOf(tree), before);
  }
}

TEST(AVLTreeDump, EmptyTreePrintsNothing) {
  AVLTree tree;
  EXPECT_EQ(dumpOf(tree), "");
  EXPECT_EQ(captureStdout([&] { tree.dump(); }), "");
}

TEST(AVLTreeDump, DefaultsToStandardOutput) {
  AVLTree tree;
  ASSERT_TRUE(load("IN 1\n2 INV 1\nOUT 2\n", tree));
  EXPECT_EQ(captureStdout([&] { tree.dump(); }), dumpOf(tree));
}

// ---- Teardown ----------------------------------------------------------------

TEST(AVLTreeTeardown, ReleasesRecordsAndFanoutCellsOnce) {
  { AVLTree empty; }
  // Cells that point back at their own record, at a record released earlier
  // in post-order and twice at the same target: teardown must release each
  // cell and each record once and never follow a cell (ASan checks this).
  AVLTree tree;
  Gate* gates[6];
  for (std::int32_t id = 0; id < 6; ++id) {
    gates[id] = newGate(id);
    ASSERT_TRUE(tree.insert(gates[id]));
  }
  auto link = [&](int from, int to) {
    GateLink** end = &gates[from]->fanoutList;
    while (*end != nullptr) end = &(*end)->next;
    *end = new GateLink{gates[to], nullptr};
    gates[from]->fanouts += 1;
    gates[to]->inputs += 1;
  };
  link(0, 0);
  link(1, 3);
  link(1, 3);
  link(3, 0);
  link(5, 1);
  link(4, 2);
}

// Far more nodes than the walks that tear a tree down or visit it in turn
// take at once, numbered in no order, each linked to the next: walks towards
// any key change nothing, the visit in turn meets each record once, and
// teardown gives every record, node and cell back to its pool.
TEST(AVLTreeTeardown, LargeTreeVisitedInTurnAndReleasedInFull) {
  [[maybe_unused]] const std::size_t gatesBefore = gatePool.live;
  [[maybe_unused]] const std::size_t cellsBefore = gateLinkPool.live;
  {
    AVLTree tree;
    std::mt19937 rng(5081u);
    std::multiset<std::uint32_t> stored;
    Gate* previous = nullptr;
    while (stored.size() < 5000) {
      const auto key = static_cast<std::uint32_t>(rng());
      if (stored.count(key) != 0) continue;
      stored.insert(key);
      Gate* gate = newGate(static_cast<std::int32_t>(key));
      ASSERT_TRUE(tree.insert(gate));
      if (previous != nullptr) {
        previous->fanoutList = new GateLink{gate, previous->fanoutList};
        previous->fanouts += 1;
      }
      previous = gate;
    }
    const std::string shape = shapeOf(tree.rootNode());
    PathPrefetch ahead;
    for (std::uint32_t key : stored) tree.prefetchPath(key, ahead);
    for (int i = 0; i < 100; ++i) tree.prefetchPath(static_cast<std::uint32_t>(rng()), ahead);
    EXPECT_EQ(shapeOf(tree.rootNode()), shape);

    // Removed nodes wait in the pool for reuse: the visit passes over them.
    std::size_t cells = 4999;
    for (int i = 0; i < 500; ++i) {
      const std::uint32_t key =
          *std::next(stored.begin(), static_cast<long>(rng() % stored.size()));
      Gate* gate = tree.find(key);
      ASSERT_TRUE(tree.remove(key));
      stored.erase(key);
      cells -= static_cast<std::size_t>(gate->fanouts);
      releaseList(gate->fanoutList);
      delete gate;
    }
    const auto visitAll = [&] {
      std::multiset<std::uint32_t> visited;
      tree.forEachInTurn([&](Gate& gate) { visited.insert(static_cast<std::uint32_t>(gate.id)); });
      return visited;
    };
    EXPECT_EQ(visitAll(), stored);
#ifndef PATHSPAN_WITHOUT_POOLS
    EXPECT_EQ(gatePool.live, gatesBefore + 4500);
    EXPECT_EQ(gateLinkPool.live, cellsBefore + cells);
#endif
    // Beside another tree the pool's nodes are not all this one's.
    AVLTree other;
    ASSERT_TRUE(other.insert(newGate(7)));
    EXPECT_EQ(visitAll(), stored);
  }
#ifndef PATHSPAN_WITHOUT_POOLS
  EXPECT_EQ(gatePool.live, gatesBefore);
  EXPECT_EQ(gateLinkPool.live, cellsBefore);
#endif
}

// Teardown after removals, whose nodes wait in the pool for reuse, with
// fan-out lists of 0 to 5 cells, alone or beside another tree that must
// keep every node, record and cell: each case gives back exactly what the
// torn-down tree owned.
// Cells that no record's list holds (an input list, say) are not the
// tree's: teardown releases the fan-out cells and leaves those alone.
TEST(AVLTreeTeardown, CellsOutsideTheListsOutliveTheTree) {
  [[maybe_unused]] const std::size_t cellsBefore = gateLinkPool.live;
  GateLink* held = nullptr;
  Gate* outside = newGate(7);
  for (int i = 0; i < 3; ++i) held = new GateLink{outside, held};
  {
    AVLTree tree;
    Gate* previous = nullptr;
    for (std::int32_t id = 1; id <= 2000; ++id) {
      Gate* gate = newGate(id);
      ASSERT_TRUE(tree.insert(gate));
      if (previous != nullptr) {
        previous->fanoutList = new GateLink{gate, previous->fanoutList};
        previous->fanouts += 1;
      }
      previous = gate;
    }
  }
#ifndef PATHSPAN_WITHOUT_POOLS
  EXPECT_EQ(gateLinkPool.live, cellsBefore + 3);
#endif
  int count = 0;
  for (GateLink* cell = held; cell != nullptr; cell = cell->next) {
    EXPECT_EQ(cell->gate, outside);
    ++count;
  }
  EXPECT_EQ(count, 3);
  releaseList(held);
  delete outside;
}

TEST(AVLTreeTeardown, AfterRemovalsAndBesideAnotherTree) {
  struct Case {
    int removeEvery;  // 0: no removals
    bool besideAnother;
  };
  for (const Case& c : {Case{0, false}, Case{7, false}, Case{2, false}, Case{7, true}}) {
    SCOPED_TRACE(testing::Message() << "every " << c.removeEvery << ", beside " << c.besideAnother);
    [[maybe_unused]] const std::size_t gatesBefore = gatePool.live;
    [[maybe_unused]] const std::size_t cellsBefore = gateLinkPool.live;
    AVLTree* other = nullptr;
    if (c.besideAnother) {
      other = new AVLTree;
      ASSERT_TRUE(load("IN 1 2\n3 AND 1 2\n4 OR 3 1\nOUT 4 3\n", *other));
    }
    const std::string otherDump = other != nullptr ? dumpOf(*other) : "";
    {
      AVLTree tree;
      std::mt19937 rng(77u);
      std::vector<Gate*> gates;
      std::set<std::uint32_t> keys;
      while (gates.size() < 6000) {
        const auto key = static_cast<std::uint32_t>(rng());
        if (!keys.insert(key).second) continue;
        Gate* gate = newGate(static_cast<std::int32_t>(key));
        ASSERT_TRUE(tree.insert(gate));
        for (std::uint32_t n = rng() % 6; n > 0 && !gates.empty(); --n) {
          gate->fanoutList = new GateLink{gates[rng() % gates.size()], gate->fanoutList};
          gate->fanouts += 1;
        }
        gates.push_back(gate);
      }
      if (c.removeEvery > 0) {
        for (std::size_t i = 0; i < gates.size(); i += static_cast<std::size_t>(c.removeEvery)) {
          Gate* gate = gates[i];
          ASSERT_TRUE(tree.remove(static_cast<std::uint32_t>(gate->id)));
          releaseRecord(gate);
        }
      }
    }
#ifndef PATHSPAN_WITHOUT_POOLS
    EXPECT_EQ(gatePool.live, gatesBefore + (other != nullptr ? 5 : 0));
    EXPECT_EQ(gateLinkPool.live, cellsBefore + (other != nullptr ? 6 : 0));
#endif
    if (other != nullptr) {
      EXPECT_EQ(dumpOf(*other), otherDump);
      delete other;
    }
#ifndef PATHSPAN_WITHOUT_POOLS
    EXPECT_EQ(gatePool.live, gatesBefore);
    EXPECT_EQ(gateLinkPool.live, cellsBefore);
#endif
  }
}

}  // namespace
