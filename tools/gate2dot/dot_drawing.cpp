// The DOT drawing of a timed circuit: the longest delay path in red, the
// shortest in blue, nodes and edges on both in purple, further long paths in
// orange; nodes carry their names and delays, cut flip-flop ports are
// dashed. A large circuit is cut down to the paths and the direct fan-ins of
// their nodes (the output node's other fan-ins left out).
#include "tools/gate2dot/dot_drawing.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/delay_analysis.h"
#include "tools/common/files.h"
#include "tools/gatepaths/path_engine.h"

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
  return std::string("\"").append(std::to_string(gate.id)).append("\"");
}

struct Paths {
  std::unordered_set<const Gate*> longest;
  std::unordered_set<const Gate*> shortest;
  // Longest paths 2 to K: per edge (from, to) the arrival along the first of
  // them that takes it; their nodes.
  std::unordered_map<const Gate*, std::unordered_map<const Gate*, std::int32_t>> otherEdges;
  std::unordered_set<const Gate*> others;

  bool onLongest(const Gate* gate) const { return longest.count(gate) != 0; }
  bool onShortest(const Gate* gate) const { return shortest.count(gate) != 0; }
  bool onOther(const Gate* gate) const { return others.count(gate) != 0; }
  bool onAny(const Gate* gate) const {
    return onLongest(gate) || onShortest(gate) || onOther(gate);
  }
  const std::int32_t* otherEdge(const Gate* from, const Gate* to) const {
    const auto row = otherEdges.find(from);
    if (row == otherEdges.end()) return nullptr;
    const auto found = row->second.find(to);
    return found == row->second.end() ? nullptr : &found->second;
  }
};

// The delay a node adds: its inputs and fan-outs, nothing for an input node.
std::int32_t nodeDelay(const Gate& gate) {
  return passedArrival(gate, 0);
}

const char* pathColor(bool longest, bool shortest) {
  if (longest && shortest) return "purple";
  return longest ? "red" : "blue";
}

std::string drawGraph(const std::vector<const Gate*>& records, const Gate& outputNode,
                      const Paths& paths, std::string_view fileName, const DrawOptions& options) {
  const bool whole = records.size() <= kFullGraphLimit && options.top <= 1;
  static const tools::GateFileNotes kNoNotes;
  const tools::GateFileNotes& notes = options.notes != nullptr ? *options.notes : kNoNotes;
  // Only the paths' nodes and the direct fan-ins of path nodes other than
  // the output node: every OUT entry feeds the output node.
  std::unordered_set<const Gate*> drawn;
  for (const Gate* gate : records) {
    if (whole || paths.onAny(gate)) {
      drawn.insert(gate);
      continue;
    }
    for (const GateLink* edge = gate->fanoutList; edge != nullptr; edge = edge->next) {
      if (edge->gate != &outputNode && paths.onAny(edge->gate)) {
        drawn.insert(gate);
        break;
      }
    }
  }
  const std::unordered_set<std::int32_t> cutInputs(notes.cutInputs.begin(), notes.cutInputs.end());
  std::unordered_map<std::int32_t, std::size_t> cutOutputs;  // per node, its last OUT entries
  for (std::int32_t id : notes.cutOutputs) cutOutputs[id]++;

  std::string label = escaped(tools::baseName(fileName)) + ": longest delay " +
                      std::to_string(outputNode.maxArrival) + " (red), shortest delay " +
                      std::to_string(outputNode.minArrival) + " (blue), purple on both";
  if (options.top > 1) label += ", next longest paths orange";
  if (!whole) {
    label +=
        "\\nonly the paths and the direct fan-ins of their nodes: " + std::to_string(drawn.size()) +
        " of " + std::to_string(records.size()) + " nodes";
  }
  std::string dot = "digraph circuit {\n";
  dot += "  label=\"" + label + "\";\n";
  dot += "  labelloc=t;\n  rankdir=LR;\n";
  dot += "  node [shape=box];\n  edge [color=gray60];\n";

  for (const Gate* gate : records) {
    if (drawn.count(gate) == 0) continue;
    const std::string* name = notes.nameOf(gate->id);
    std::string text = name != nullptr ? escaped(*name) : std::to_string(gate->id);
    text += std::string("\\n") + typeName(*gate);
    if (!isInputNode(*gate) && gate->type != typeCode(GateType::Output)) {
      text += ", delay " + std::to_string(nodeDelay(*gate));
    }
    dot += "  " + nodeId(*gate) + " [label=\"" + text + "\"";
    const bool cut = isInputNode(*gate) && cutInputs.count(gate->id) != 0;
    if (cut) {
      dot += ", shape=house";
    } else if (isInputNode(*gate)) {
      dot += ", shape=ellipse";
    }
    if (gate->type == typeCode(GateType::Output)) dot += ", shape=doubleoctagon";
    if (paths.onLongest(gate) || paths.onShortest(gate)) {
      dot += ", color=" + std::string(pathColor(paths.onLongest(gate), paths.onShortest(gate))) +
             ", penwidth=2";
    } else if (paths.onOther(gate)) {
      dot += ", color=orange, penwidth=2";
    }
    if (cut) dot += ", style=dashed";
    dot += "];\n";
  }

  // A path edge is the first cell from a node's predecessor to the node.
  std::unordered_set<const Gate*> longestEdgeDrawn;
  std::unordered_set<const Gate*> shortestEdgeDrawn;
  for (const Gate* gate : records) {
    if (drawn.count(gate) == 0) continue;
    std::size_t outEntries = 0;
    for (const GateLink* edge = gate->fanoutList; edge != nullptr; edge = edge->next) {
      outEntries += edge->gate == &outputNode ? 1 : 0;
    }
    const auto cutLeft = cutOutputs.find(gate->id);
    const std::size_t cutEntries = cutLeft == cutOutputs.end() ? 0 : cutLeft->second;
    std::size_t outSeen = 0;
    for (const GateLink* edge = gate->fanoutList; edge != nullptr; edge = edge->next) {
      const Gate* target = edge->gate;
      // The file's last OUT entries are the cut flip-flop inputs.
      const bool cutEdge =
          target == &outputNode && ++outSeen + cutEntries > outEntries && cutEntries > 0;
      if (!whole && !paths.onAny(target)) continue;
      if (!whole && target == &outputNode && !paths.onAny(gate)) continue;
      const bool longest = paths.onLongest(target) && target->longestPred == gate &&
                           paths.onLongest(gate) && longestEdgeDrawn.insert(target).second;
      const bool shortest = paths.onShortest(target) && target->shortestPred == gate &&
                            paths.onShortest(gate) && shortestEdgeDrawn.insert(target).second;
      const std::int32_t* other = longest || shortest ? nullptr : paths.otherEdge(gate, target);
      dot += "  " + nodeId(*gate) + " -> " + nodeId(*target);
      std::string attributes;
      if (longest || shortest) {
        std::string times;
        if (longest) times = std::to_string(passedArrival(*gate, gate->maxArrival));
        if (longest && shortest) times += " / ";
        if (shortest) times += std::to_string(passedArrival(*gate, gate->minArrival));
        const char* color = pathColor(longest, shortest);
        attributes =
            "label=\"" + times + "\", color=" + color + ", fontcolor=" + color + ", penwidth=2";
      } else if (other != nullptr) {
        attributes =
            "label=\"" + std::to_string(*other) + "\", color=orange, fontcolor=orange, penwidth=2";
      }
      if (cutEdge) attributes += std::string(attributes.empty() ? "" : ", ") + "style=dashed";
      if (!attributes.empty()) dot += " [" + attributes + "]";
      dot += ";\n";
    }
  }
  dot += "}\n";
  return dot;
}

}  // namespace

std::string drawCircuit(tools::LoadedCircuit& circuit, std::string_view fileName,
                        const DrawOptions& options) {
  const Gate* outputNode = circuit.outputNode();
  Paths paths;
  paths.longest = pathNodes(outputNode, &Gate::longestPred);
  paths.shortest = pathNodes(outputNode, &Gate::shortestPred);
  if (options.top > 1) {
    const gatepaths::ArrivalGraph graph(circuit.index(), outputNode);
    const std::vector<gatepaths::Path> longest =
        gatepaths::worstPaths(graph, gatepaths::Measure::Longest, options.top);
    for (std::size_t i = 1; i < longest.size(); ++i) {
      const gatepaths::Path& path = longest[i];
      for (std::size_t n = 0; n < path.nodes.size(); ++n) {
        const Gate* to = n + 1 < path.nodes.size() ? path.nodes[n + 1] : outputNode;
        paths.others.insert(path.nodes[n]);
        paths.otherEdges[path.nodes[n]].emplace(to, path.arrivals[n]);
      }
    }
  }
  return drawGraph(allRecords(circuit.index()), *outputNode, paths, fileName, options);
}

}  // namespace gate2dot
