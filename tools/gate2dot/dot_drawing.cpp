// The DOT drawing of a timed circuit: the longest delay path in red, the
// shortest in blue, nodes and edges on both in purple; a large circuit is
// cut down to the two paths and the nodes that feed them.
#include "tools/gate2dot/dot_drawing.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/delay_analysis.h"
#include "tools/common/command_line.h"

namespace gate2dot {

namespace {

const char* typeName(const Gate& gate) {
  if (isInputNode(gate)) return "Input";
  if (gate.type == typeCode(GateType::Output)) return "Output";
  const char* word = gateTypeWord(gate.type);
  return word != nullptr ? word : "?";
}

// Every stored record, in the index's order.
std::vector<const Gate*> allRecords(const AVLTree& index) {
  std::vector<const Gate*> records;
  index.forEach([&](const Gate& gate) { records.push_back(&gate); });
  return records;
}

// The nodes of one path, the output node included; a chain that comes back
// on itself (possible only through number 0) stops where it repeats.
std::unordered_set<const Gate*> pathNodes(const Gate* outputNode, Gate* Gate::*pred) {
  std::unordered_set<const Gate*> nodes;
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

std::string nodeId(const Gate& gate) {
  return "\"" + std::to_string(gate.id) + "\"";
}

struct Paths {
  std::unordered_set<const Gate*> longest;
  std::unordered_set<const Gate*> shortest;

  bool onLongest(const Gate* gate) const { return longest.count(gate) != 0; }
  bool onShortest(const Gate* gate) const { return shortest.count(gate) != 0; }
  bool onAny(const Gate* gate) const { return onLongest(gate) || onShortest(gate); }
};

const char* pathColor(bool longest, bool shortest) {
  if (longest && shortest) return "purple";
  return longest ? "red" : "blue";
}

std::string drawGraph(const std::vector<const Gate*>& records, const Gate& outputNode,
                      const Paths& paths, std::string_view fileName) {
  const bool whole = records.size() <= kFullGraphLimit;
  std::unordered_set<const Gate*> drawn;
  for (const Gate* gate : records) {
    if (whole || paths.onAny(gate)) {
      drawn.insert(gate);
      continue;
    }
    for (const GateLink* edge = gate->fanoutList; edge != nullptr; edge = edge->next) {
      if (paths.onAny(edge->gate)) {
        drawn.insert(gate);
        break;
      }
    }
  }

  std::string label = escaped(tools::baseName(fileName)) + ": longest delay " +
                      std::to_string(outputNode.maxArrival) + " (red), shortest delay " +
                      std::to_string(outputNode.minArrival) + " (blue), purple on both";
  if (!whole) {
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
    if (isInputNode(*gate)) dot += ", shape=ellipse";
    if (gate->type == typeCode(GateType::Output)) dot += ", shape=doubleoctagon";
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
      if (!whole && !paths.onAny(target)) continue;
      const bool longest = paths.onLongest(target) && target->longestPred == gate &&
                           paths.onLongest(gate) && longestEdgeDrawn.insert(target).second;
      const bool shortest = paths.onShortest(target) && target->shortestPred == gate &&
                            paths.onShortest(gate) && shortestEdgeDrawn.insert(target).second;
      dot += "  " + nodeId(*gate) + " -> " + nodeId(*target);
      if (longest || shortest) {
        std::string times;
        if (longest) times = std::to_string(passedArrival(*gate, gate->maxArrival));
        if (longest && shortest) times += " / ";
        if (shortest) times += std::to_string(passedArrival(*gate, gate->minArrival));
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

}  // namespace

std::string drawCircuit(const tools::LoadedCircuit& circuit, std::string_view fileName) {
  const Gate* outputNode = circuit.outputNode();
  Paths paths;
  paths.longest = pathNodes(outputNode, &Gate::longestPred);
  paths.shortest = pathNodes(outputNode, &Gate::shortestPred);
  return drawGraph(allRecords(circuit.index()), *outputNode, paths, fileName);
}

}  // namespace gate2dot
