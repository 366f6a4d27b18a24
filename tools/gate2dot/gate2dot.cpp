// gate2dot: draws the circuit of one gate file as a Graphviz DOT graph, with
// the longest delay path in red, the shortest in blue and nodes on both in
// purple. It reads and times the circuit with pathspan's own reader and
// analysis, so the paths drawn are the paths pathspan reports.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/delay_analysis.h"
#include "circuit/gate.h"
#include "index/avl_tree.h"
#include "reader/gate_file_reader.h"

namespace {

// Reads one gate file, times its circuit and writes it out as DOT text. run() loads the file into
// an index, propagateDelays fills in the arrival times and predecessor links, pathNodes follows
// those links back from the output node, and drawGraph turns the records and the two path sets
// into one string. The links and times mean nothing before the propagation has run, and the string
// must be finished before the index that owns the records goes out of scope. The output file is
// opened last, so a gate file that fails to load leaves an existing Dot_file untouched.
constexpr const char* kUsage = "\aUsage: gate2dot Gate_file [Dot_file]\n";
constexpr const char* kHelp =
    "Usage: gate2dot Gate_file [Dot_file]\n"
    "Draw the circuit of a gate file as a Graphviz DOT graph.\n"
    "\n"
    "The longest delay path is drawn in red, the shortest in blue, nodes and\n"
    "edges on both in purple; path edges carry the arrival time passed along\n"
    "them. Circuits of more than 300 nodes are drawn as the two paths and the\n"
    "nodes that feed them. The graph goes to Dot_file, or to standard output.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// Above this many nodes a whole drawing is unreadable; only the paths are drawn.
constexpr std::size_t kFullGraphLimit = 300;

const char* typeName(const Gate& gate) {
  switch (gate.type) {
    case Input:
      return "Input";
    case Output:
      return "Output";
    case Inv:
      return "INV";
    case And:
      return "AND";
    case Or:
      return "OR";
    case Nand:
      return "NAND";
    case Nor:
      return "NOR";
    case Xor:
      return "XOR";
    case Xnor:
      return "XNOR";
    default:
      return "?";
  }
}

// The value a node passes along each fan-out edge, added in 32 bits with
// wrap-around as the analysis does.
std::int32_t passed(const Gate& gate, std::int32_t arrival) {
  // An input node passes 0 whatever its fan-out. Another node passes its arrival plus its input
  // and fan-out counts: arrival 5, 2 inputs and 3 fan-outs give 10.
  if (gate.type == Input) return 0;
  // Signed overflow is undefined in C++, so the sum is taken unsigned: 2147483647 + 2 + 1 comes
  // back from the cast as -2147483646.
  const auto sum = static_cast<std::uint32_t>(arrival) + static_cast<std::uint32_t>(gate.inputs) +
                   static_cast<std::uint32_t>(gate.fanouts);
  return static_cast<std::int32_t>(sum);
}

// Every stored record, in the index's order.
std::vector<Gate*> allRecords(const AVLTree& index) {
  std::vector<Gate*> records;
  std::vector<const AVLNode*> stack;
  // In-order walk with a stack kept by hand. Both conditions are needed: after a node without a
  // right child `node` is null while its ancestors still wait on the stack.
  for (const AVLNode* node = index.rootNode(); node != nullptr || !stack.empty();) {
    while (node != nullptr) {
      stack.push_back(node);
      node = node->left;
    }
    node = stack.back();
    stack.pop_back();
    records.push_back(node->gate);
    node = node->right;
  }
  return records;
}

// The nodes of one path, the output node included; a chain that comes back
// on itself (possible only through number 0) stops where it repeats.
std::unordered_set<const Gate*> pathNodes(const Gate* outputNode, Gate* Gate::*pred) {
  std::unordered_set<const Gate*> nodes;
  // An output node without a predecessor gives an empty set, so it is not coloured as a path of
  // one node.
  if (outputNode->*pred == nullptr) return nodes;
  for (const Gate* node = outputNode; node != nullptr && nodes.insert(node).second;) {
    node = node->*pred;
  }
  return nodes;
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += (c >= ' ' && c <= '~') ? c : '?';
  }
  return out;
}

std::string baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Node statements and edges both take their identifier from here; they have to match, or Graphviz
// would create a second node for an edge's end.
std::string nodeId(const Gate& gate) {
  return "\"" + std::to_string(gate.id) + "\"";
}

// Membership is per node. Two neighbours on a path may also be joined by an edge that is not part
// of it, so drawGraph checks the predecessor link as well.
struct Paths {
  std::unordered_set<const Gate*> longest;
  std::unordered_set<const Gate*> shortest;

  bool onLongest(const Gate* gate) const { return longest.count(gate) != 0; }
  bool onShortest(const Gate* gate) const { return shortest.count(gate) != 0; }
  bool onAny(const Gate* gate) const { return onLongest(gate) || onShortest(gate); }
};

// Callers make sure at least one flag is true; with neither the answer would be "blue".
const char* pathColor(bool longest, bool shortest) {
  if (longest && shortest) return "purple";
  return longest ? "red" : "blue";
}

std::string drawGraph(const std::vector<Gate*>& records, const Gate& outputNode, const Paths& paths,
                      std::string_view fileName) {
  const bool whole = records.size() <= kFullGraphLimit;
  std::unordered_set<const Gate*> drawn;
  for (const Gate* gate : records) {
    if (whole || paths.onAny(gate)) {
      drawn.insert(gate);
      continue;
    }
    // In a cut-down drawing a node off the paths stays when one of its edges leads to a path node,
    // which makes it a direct fan-in.
    for (const GateLink* edge = gate->fanoutList; edge != nullptr; edge = edge->next) {
      if (paths.onAny(edge->gate)) {
        drawn.insert(gate);
        break;
      }
    }
  }

  std::string label = escaped(baseName(fileName)) + ": longest delay " +
                      std::to_string(outputNode.maxArrival) + " (red), shortest delay " +
                      std::to_string(outputNode.minArrival) + " (blue), purple on both";
  if (!whole) {
    // The line break is added after escaped() has run on the file name; escaping it too would
    // print a backslash and an n in the title.
    label += "\\nonly the two paths and the nodes feeding them: " + std::to_string(drawn.size()) +
             " of " + std::to_string(records.size()) + " nodes";
  }
  std::string dot = "digraph circuit {\n";
  dot += "  label=\"" + label + "\";\n";
  dot += "  labelloc=t;\n  rankdir=LR;\n";
  dot += "  node [shape=box];\n  edge [color=gray60];\n";

  for (const Gate* gate : records) {
    if (drawn.count(gate) == 0) continue;
    dot += "  " + nodeId(*gate) + " [label=\"" + std::to_string(gate->id) + "\\n" +
           typeName(*gate) + "\"";
    if (gate->type == Input) dot += ", shape=ellipse";
    if (gate->type == Output) dot += ", shape=doubleoctagon";
    if (paths.onAny(gate)) {
      dot += ", color=" + std::string(pathColor(paths.onLongest(gate), paths.onShortest(gate))) +
             ", penwidth=2";
    }
    dot += "];\n";
  }

  // A path edge is the first cell from a node's predecessor to the node.
  std::unordered_set<const Gate*> longestEdgeDrawn;
  std::unordered_set<const Gate*> shortestEdgeDrawn;
  for (const Gate* gate : records) {
    if (drawn.count(gate) == 0) continue;
    for (const GateLink* edge = gate->fanoutList; edge != nullptr; edge = edge->next) {
      const Gate* target = edge->gate;
      // In a cut-down drawing edges between mere fan-ins are dropped. A path target is itself
      // drawn, so no edge names a node without a statement above.
      if (!whole && !paths.onAny(target)) continue;
      // The insert comes last so that the target is noted only when the other tests hold. When a
      // gate names the same input twice, its predecessor has two cells to it: the first is
      // coloured, the second stays gray.
      const bool longest = paths.onLongest(target) && target->longestPred == gate &&
                           paths.onLongest(gate) && longestEdgeDrawn.insert(target).second;
      const bool shortest = paths.onShortest(target) && target->shortestPred == gate &&
                            paths.onShortest(gate) && shortestEdgeDrawn.insert(target).second;
      dot += "  " + nodeId(*gate) + " -> " + nodeId(*target);
      if (longest || shortest) {
        std::string times;
        if (longest) times = std::to_string(passed(*gate, gate->maxArrival));
        // An edge on both paths shows the longest time first, as in "12 / 7".
        if (longest && shortest) times += " / ";
        if (shortest) times += std::to_string(passed(*gate, gate->minArrival));
        const char* color = pathColor(longest, shortest);
        dot +=
            " [label=\"" + times + "\", color=" + color + ", fontcolor=" + color + ", penwidth=2]";
      }
      dot += ";\n";
    }
  }
  dot += "}\n";
  return dot;
}

// Returns the exit status: 0 when the text asked for was written in full, 1 otherwise.
int run(int argc, char** argv) {
  std::vector<const char*> operands;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After "--" an argument that starts with '-' counts as an operand, so such file names can be
    // given.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--help") {
      std::fputs(kHelp, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    } else if (!optionsEnded && arg == "--version") {
      std::fputs("gate2dot (pathspan) " PATHSPAN_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      std::fputs(kUsage, stderr);
      return 1;
    } else {
      operands.push_back(argv[i]);
    }
  }
  if (operands.empty() || operands.size() > 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  std::FILE* file = openGateFile(operands[0]);
  if (file == nullptr) {
    std::fprintf(stderr, "\aWrong Filename %s.\n", operands[0]);
    return 1;
  }

  // Declared outside the block so that the drawing outlives the index, whose memory is freed
  // before the output is written.
  std::string dot;
  {
    AVLTree index;                  // owns every record and fan-out cell
    GateLink* inputList = nullptr;  // ours until the propagation takes it
    const bool loaded = loadGateFile(file, inputList, index, stderr);
    std::fclose(file);
    if (!loaded) {
      std::fputs("Error on reading file !!\n", stderr);
      // Before the propagation the input list still belongs to this function, so each early return
      // up to there releases it.
      releaseList(inputList);
      return 1;
    }
    Gate* outputNode = index.find(kOutputNodeId);
    if (outputNode == nullptr) {
      std::fputs("No output node!!\n", stderr);
      releaseList(inputList);
      return 1;
    }
    if (!propagateDelays(inputList)) return 1;
    Paths paths;
    paths.longest = pathNodes(outputNode, &Gate::longestPred);
    paths.shortest = pathNodes(outputNode, &Gate::shortestPred);
    dot = drawGraph(allRecords(index), *outputNode, paths, operands[0]);
  }

  const bool toStdout = operands.size() == 1;
  std::FILE* out = toStdout ? stdout : std::fopen(operands[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "gate2dot: cannot open '%s': %s\n", operands[1], std::strerror(errno));
    return 1;
  }
  // The three results are taken one after the other, not in one condition, so the file is closed
  // even after a failed write. A full disk may show up only at the flush or the close, because
  // fwrite can succeed into the buffer.
  const bool written = std::fwrite(dot.data(), 1, dot.size(), out) == dot.size();
  const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
  const bool closed = toStdout || std::fclose(out) == 0;
  if (!written || !flushed || !closed) {
    std::fprintf(stderr, "gate2dot: cannot write %s\n", toStdout ? "standard output" : operands[1]);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception and must be caught first. Its message is fixed text,
    // so printing it builds no string.
    std::fputs("Out of memory !!\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gate2dot: %s\n", error.what());
  }
  return 1;
}
