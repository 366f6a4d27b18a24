// The DOT drawing of a timed circuit: the longest delay path in red, the
// shortest in blue, nodes and edges on both in purple, further long paths in
// orange; nodes carry their names, cells and delays, cut flip-flop ports are
// dashed. A large circuit is cut down to the paths and the direct fan-ins of
// their nodes (the output node's other fan-ins left out); past the most
// nodes allowed, the middle of each long stretch of the paths is folded into
// one node that says how many nodes it stands for.
#include "tools/gate2dot/dot_drawing.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/delay_analysis.h"
#include "tools/common/files.h"
#include "tools/common/text.h"
#include "tools/gatepaths/path_engine.h"
#include "tools/gatepaths/path_query.h"
#include "tools/gatepaths/query_names.h"
#include "tools/gatepaths/report_writer.h"

namespace gate2dot {

namespace {

using gatepaths::nodeDelay;
using gatepaths::typeName;

// Every stored record, in the index's order.
std::vector<const Gate*> allRecords(const AVLTree& index) {
  std::vector<const Gate*> records;
  index.forEach([&](const Gate& gate) { records.push_back(&gate); });
  return records;
}

// Outside text as the body of a DOT string: shown by the one rule (so no
// control byte, line feed included, reaches the file), then `"` and `\`
// escaped for DOT and `&` written as an entity, which Graphviz would
// otherwise read as the start of one (`&lt;`).
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : tools::printable(text)) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '&') {
      out += "&amp;";
      continue;
    }
    out += c;
  }
  return out;
}

std::string nodeId(const Gate& gate) {
  return std::string("\"").append(std::to_string(gate.id)).append("\"");
}

enum class PathKind { Longest, Shortest, Other };

// One path drawn, from its start to the output node (or to the node a
// query ends it at), with per node the arrival it passes on along it.
struct DrawnPath {
  PathKind kind;
  std::int32_t delay = 0;
  std::vector<const Gate*> nodes;
  std::vector<std::int32_t> arrivals;
};

// The chain of `pred` links that ends at the output node, from its start; a
// chain that comes back on itself (possible only through number 0) stops
// where it repeats.
DrawnPath predecessorChain(const Gate* outputNode, Gate* Gate::*pred, PathKind kind) {
  const bool longest = kind == PathKind::Longest;
  DrawnPath path{kind, longest ? outputNode->maxArrival : outputNode->minArrival, {}, {}};
  if (outputNode->*pred == nullptr) return path;
  std::unordered_set<const Gate*> seen;
  for (const Gate* node = outputNode; node != nullptr && seen.insert(node).second;) {
    path.nodes.push_back(node);
    path.arrivals.push_back(passedArrival(*node, longest ? node->maxArrival : node->minArrival));
    node = node->*pred;
  }
  std::reverse(path.nodes.begin(), path.nodes.end());
  std::reverse(path.arrivals.begin(), path.arrivals.end());
  return path;
}

// Which nodes and edges the drawn paths take, by kind, with the arrival
// each edge carries (along the first path of its kind that takes it).
struct Paths {
  using Edges = std::unordered_map<const Gate*, std::unordered_map<const Gate*, std::int32_t>>;
  std::unordered_set<const Gate*> longest;
  std::unordered_set<const Gate*> shortest;
  std::unordered_set<const Gate*> others;
  Edges longestEdges;
  Edges shortestEdges;
  Edges otherEdges;

  Paths(const std::vector<DrawnPath>& drawn, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const DrawnPath& path = drawn[i];
      const bool other = path.kind == PathKind::Other;
      auto& nodes = other ? others : path.kind == PathKind::Longest ? longest : shortest;
      Edges& edges = other                            ? otherEdges
                     : path.kind == PathKind::Longest ? longestEdges
                                                      : shortestEdges;
      for (std::size_t n = 0; n < path.nodes.size(); ++n) {
        // The output node ends every path: it is colored for the first two alone.
        if (!other || path.nodes[n]->id != kOutputNodeId || n + 1 < path.nodes.size()) {
          nodes.insert(path.nodes[n]);
        }
        if (n + 1 < path.nodes.size()) {
          edges[path.nodes[n]].emplace(path.nodes[n + 1], path.arrivals[n]);
        }
      }
    }
  }

  bool onLongest(const Gate* gate) const { return longest.count(gate) != 0; }
  bool onShortest(const Gate* gate) const { return shortest.count(gate) != 0; }
  bool onOther(const Gate* gate) const { return others.count(gate) != 0; }
  bool onAny(const Gate* gate) const {
    return onLongest(gate) || onShortest(gate) || onOther(gate);
  }
  static const std::int32_t* edgeOf(const Edges& edges, const Gate* from, const Gate* to) {
    const auto row = edges.find(from);
    if (row == edges.end()) return nullptr;
    const auto found = row->second.find(to);
    return found == row->second.end() ? nullptr : &found->second;
  }
  const std::int32_t* longestEdge(const Gate* from, const Gate* to) const {
    return edgeOf(longestEdges, from, to);
  }
  const std::int32_t* shortestEdge(const Gate* from, const Gate* to) const {
    return edgeOf(shortestEdges, from, to);
  }
  const std::int32_t* otherEdge(const Gate* from, const Gate* to) const {
    return edgeOf(otherEdges, from, to);
  }
};

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// How many ranks the edges of a drawing may pass over, per node allowed.
// With the large layout below, dot takes 0.7 s on EPFL sqrt at 10 (the
// slowest shared circuit; 450 nodes drawn) and 3.0 s at 20 (598 nodes).
constexpr std::size_t kPassedRanksPerNode = 10;

// Where each path node stands among the paths, for folding. A node is kept
// when it is a branch (a path starts or ends there, or the paths through it
// come from or go to more than one node) or lies within `reach` nodes of an
// end of a path that holds it; the rest form stretches with one way in and
// one way out, each drawn as one node. Every cycle runs through the output
// node, which is a branch, so the stretches are simple.
class Folding {
 public:
  Folding(const std::vector<DrawnPath>& drawn, std::size_t count,
          const std::vector<const Gate*>& records, const Gate& outputNode) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::vector<const Gate*>& nodes = drawn[i].nodes;
      for (std::size_t n = 0; n < nodes.size(); ++n) {
        Node& node = nodes_[nodes[n]];
        node.ends = std::min(node.ends, std::min(n, nodes.size() - 1 - n));
        if (n > 0) link(node.pred, node.preds, nodes[n - 1]);
        if (n + 1 < nodes.size()) link(node.succ, node.succs, nodes[n + 1]);
      }
    }
    for (auto& [gate, node] : nodes_) {
      const bool branch = gate == &outputNode || node.preds != 1 || node.succs != 1;
      node.threshold = branch ? 0 : node.ends + 1;
    }
    // A node off the paths is drawn as a direct fan-in of the first path
    // node it feeds that is kept (the output node's fan-ins are not drawn).
    for (const Gate* gate : records) {
      if (nodes_.count(gate) != 0) continue;
      std::size_t threshold = kAll;
      for (const GateLink* edge = gate->fanoutList; edge != nullptr; edge = edge->next) {
        if (edge->gate == &outputNode) continue;
        const auto found = nodes_.find(edge->gate);
        if (found != nodes_.end()) threshold = std::min(threshold, found->second.threshold);
      }
      if (threshold != kAll) feeders_.emplace(gate, threshold);
    }
  }

  [[nodiscard]] bool onPath(const Gate* gate) const { return nodes_.count(gate) != 0; }
  [[nodiscard]] bool kept(const Gate* gate, std::size_t reach) const {
    const auto found = nodes_.find(gate);
    return found != nodes_.end() && found->second.threshold <= reach;
  }
  [[nodiscard]] bool folded(const Gate* gate, std::size_t reach) const {
    const auto found = nodes_.find(gate);
    return found != nodes_.end() && found->second.threshold > reach;
  }
  [[nodiscard]] bool feederDrawn(const Gate* gate, std::size_t reach) const {
    const auto found = feeders_.find(gate);
    return found != feeders_.end() && found->second <= reach;
  }
  // The one node before and after a node that is not a branch.
  [[nodiscard]] const Gate* predOf(const Gate* gate) const { return nodes_.at(gate).pred; }
  [[nodiscard]] const Gate* succOf(const Gate* gate) const { return nodes_.at(gate).succ; }

  // The nodes drawn: kept path nodes, one per folded stretch, and the fan-ins.
  [[nodiscard]] std::size_t count(std::size_t reach, bool feeders) const {
    std::size_t drawn = 0;
    for (const auto& [gate, node] : nodes_) {
      if (node.threshold <= reach) {
        ++drawn;
      } else if (nodes_.at(node.pred).threshold <= reach) {
        ++drawn;  // the first node of a folded stretch
      }
    }
    if (!feeders) return drawn;
    for (const auto& [gate, threshold] : feeders_) drawn += threshold <= reach ? 1 : 0;
    return drawn;
  }

  // How many ranks the drawing's edges pass over, as dot ranks it: each
  // node one rank past the latest node that feeds it, a node fed by none
  // just before the earliest node it feeds. dot lays out a node of its own
  // on every rank an edge passes, so this, beside the nodes, is what its
  // time grows with.
  [[nodiscard]] std::size_t passedRanks(std::size_t reach, bool feeders,
                                        const Gate& outputNode) const {
    std::unordered_map<const Gate*, std::size_t> index;  // drawn record -> its number
    const auto add = [&](const Gate* gate) { index.emplace(gate, index.size()); };
    for (const auto& [gate, node] : nodes_) {
      if (node.threshold <= reach) add(gate);
    }
    if (feeders) {
      for (const auto& [gate, threshold] : feeders_) {
        if (threshold <= reach) add(gate);
      }
    }
    std::vector<std::vector<std::size_t>> targets(index.size());
    std::vector<std::size_t> inputs(index.size(), 0);
    const auto edge = [&](std::size_t from, std::size_t to) {
      targets[from].push_back(to);
      ++inputs[to];
    };
    for (const auto& [gate, from] : index) {
      const bool onPaths = onPath(gate);
      for (const GateLink* link = gate->fanoutList; link != nullptr; link = link->next) {
        if (!kept(link->gate, reach) || (link->gate == &outputNode && !onPaths)) continue;
        edge(from, index.at(link->gate));
      }
    }
    for (const auto& [gate, node] : nodes_) {
      if (node.threshold <= reach || nodes_.at(node.pred).threshold > reach) continue;
      const Gate* last = gate;
      while (nodes_.at(nodes_.at(last).succ).threshold > reach) last = nodes_.at(last).succ;
      const std::size_t fold = targets.size();
      targets.emplace_back();
      inputs.push_back(0);
      edge(index.at(node.pred), fold);
      edge(fold, index.at(nodes_.at(last).succ));
    }
    // Longest-path ranks in topological order; nodes on a cycle (through
    // number 0) keep rank 0.
    const std::size_t count = targets.size();
    std::vector<std::size_t> rank(count, 0);
    std::vector<std::size_t> waiting = inputs;
    std::vector<std::size_t> ready;
    for (std::size_t v = 0; v < count; ++v) {
      if (waiting[v] == 0) ready.push_back(v);
    }
    while (!ready.empty()) {
      const std::size_t v = ready.back();
      ready.pop_back();
      for (const std::size_t t : targets[v]) {
        rank[t] = std::max(rank[t], rank[v] + 1);
        if (--waiting[t] == 0) ready.push_back(t);
      }
    }
    std::size_t passed = 0;
    for (std::size_t v = 0; v < count; ++v) {
      if (targets[v].empty()) continue;
      std::size_t from = rank[v];
      if (inputs[v] == 0) {
        from = kAll;
        for (const std::size_t t : targets[v]) from = std::min(from, rank[t]);
        from = from == 0 ? 0 : from - 1;
      }
      for (const std::size_t t : targets[v]) passed += rank[t] > from + 1 ? rank[t] - from - 1 : 0;
    }
    return passed;
  }

  // Whether the drawing at `reach` has at most `most` nodes and its edges
  // pass at most kPassedRanksPerNode times as many ranks, counting no more
  // nodes than the default allows: a larger bound buys nodes, not ranks.
  [[nodiscard]] bool fits(std::size_t reach, bool feeders, std::size_t most,
                          const Gate& outputNode) const {
    return count(reach, feeders) <= most &&
           passedRanks(reach, feeders, outputNode) <=
               std::min(most, kDefaultMaxNodes) * kPassedRanksPerNode;
  }

  // The largest reach of at least `least` whose drawing fits; kAll when
  // nothing need be folded, 0 when no reach will do.
  [[nodiscard]] std::size_t reachFor(std::size_t most, bool feeders, std::size_t least,
                                     const Gate& outputNode) const {
    if (fits(kAll, feeders, most, outputNode)) return kAll;
    if (!fits(least, feeders, most, outputNode)) return 0;
    std::size_t good = least;
    std::size_t bad = nodes_.size() + 1;  // every node kept
    while (bad - good > 1) {
      const std::size_t middle = good + (bad - good) / 2;
      (fits(middle, feeders, most, outputNode) ? good : bad) = middle;
    }
    return good;
  }

 private:
  struct Node {
    std::size_t ends = kAll;  // the fewest nodes between it and an end of a path
    const Gate* pred = nullptr;
    const Gate* succ = nullptr;
    std::uint8_t preds = 0;  // distinct nodes before it on the paths, up to 2
    std::uint8_t succs = 0;
    std::size_t threshold = 0;  // kept when the reach is at least this
  };

  static void link(const Gate*& neighbour, std::uint8_t& count, const Gate* other) {
    if (count == 0) {
      neighbour = other;
      count = 1;
    } else if (neighbour != other) {
      count = 2;
    }
  }

  std::unordered_map<const Gate*, Node> nodes_;
  std::unordered_map<const Gate*, std::size_t> feeders_;  // fan-in -> its threshold
};

// What a cut-down drawing shows: the first `paths` paths; their nodes
// within `reach` of an end of each (kAll: every node); the fan-ins or not.
struct Plan {
  std::size_t paths = 0;
  std::size_t reach = kAll;
  bool feeders = true;
};

// Layout for a drawing of many nodes, whose long paths put hundreds of
// ranks between the nodes that feed them and their targets. Straight edges
// and a short search for the nodes' positions: on the default drawing of
// EPFL sqrt (450 nodes) dot takes 0.7 s with both and 106 s with neither;
// on a smaller one (310 nodes) 0.3 s with both, 5.5 s with neither, 7.2 s
// with straight edges alone and 26 s with the short search alone. A shorter
// search for fewer crossings (mclimit, remincross) gained nothing.
constexpr char kLargeLayout[] = "  splines=false;\n  nslimit=0.2;\n  nslimit1=0.2;\n";

// Ends kept on each path when folding: the start and the node after it,
// the output node and the last gate before it, so that a folded stretch
// lies between two gates.
constexpr std::size_t kLeastReach = 2;

Plan planDrawing(const std::vector<DrawnPath>& drawn, const std::vector<const Gate*>& records,
                 const Gate& outputNode, std::size_t most) {
  // Fewer paths draw fewer nodes; the largest count that fits is found by
  // halving, each step with the fan-ins if they fit, else without.
  const auto fit = [&](std::size_t paths, Plan& plan) {
    const Folding folding(drawn, paths, records, outputNode);
    plan.paths = paths;
    for (const bool feeders : {true, false}) {
      plan.feeders = feeders;
      plan.reach = folding.reachFor(most, feeders, kLeastReach, outputNode);
      if (plan.reach != 0) return true;
    }
    return false;
  };
  Plan plan;
  if (drawn.empty() || fit(drawn.size(), plan)) return plan;
  std::size_t good = 1;
  std::size_t bad = drawn.size();
  while (bad - good > 1) {
    const std::size_t middle = good + (bad - good) / 2;
    Plan tried;
    (fit(middle, tried) ? good : bad) = middle;
  }
  if (!fit(good, plan)) plan.reach = kLeastReach;  // the longest path alone always fits
  return plan;
}

const char* pathColor(bool longest, bool shortest) {
  if (longest && shortest) return "purple";
  return longest ? "red" : "blue";
}

// The second line of a node's label: its cell where the file gives one,
// else its type; a gate's delay.
std::string nodeKind(const Gate& gate, const tools::GateFileNotes& notes) {
  std::string text;
  const tools::NodeInstance* cell = notes.cellOf(gate.id);
  if (cell != nullptr && gate.type != typeCode(GateType::Output)) {
    text = escaped(cell->instance) + ":" + escaped(cell->cell);
  } else {
    text = typeName(gate);
  }
  if (!isInputNode(gate) && gate.type != typeCode(GateType::Output)) {
    text += ", delay " + std::to_string(nodeDelay(gate));
  }
  return text;
}

// What the drawing leaves out, for its label.
struct Shown {
  bool whole;
  bool feeders;
  std::size_t drawn;
  std::size_t nodes;
  std::size_t foldedNodes;
  std::size_t stretches;
  std::size_t paths;     // drawn
  std::size_t allPaths;  // asked for
};

std::string graphLabel(std::string_view fileName, const Gate& outputNode,
                       const std::vector<DrawnPath>& drawnPaths, const DrawOptions& options,
                       bool chosen, const Shown& shown) {
  std::string label = escaped(tools::baseName(fileName)) + ": ";
  if (!chosen) {
    label += "longest delay " + std::to_string(outputNode.maxArrival) + " (red), shortest delay " +
             std::to_string(outputNode.minArrival) + " (blue), purple on both";
  } else if (drawnPaths.empty()) {
    label += "no path is chosen";
  } else {
    const auto delayOf = [&](PathKind kind) {
      for (const DrawnPath& path : drawnPaths) {
        if (path.kind == kind) return std::to_string(path.delay);
      }
      return std::string("-");
    };
    label += "of the paths chosen, longest delay " + delayOf(PathKind::Longest) +
             " (red), shortest delay " + delayOf(PathKind::Shortest) + " (blue), purple on both";
  }
  if (options.top > 1) label += ", next longest paths orange";
  if (!shown.whole) {
    label += shown.feeders ? "\\nonly the paths and the direct fan-ins of their nodes: "
                           : "\\nonly the paths: ";
    label += std::to_string(shown.drawn) + " of " + std::to_string(shown.nodes) + " nodes";
    if (shown.stretches != 0) {
      label += ", " + std::to_string(shown.foldedNodes) + " more path nodes folded into " +
               std::to_string(shown.stretches) + " (dashed)";
    }
    if (shown.paths < shown.allPaths) {
      label += ", the last " + std::to_string(shown.allPaths - shown.paths) + " of " +
               std::to_string(shown.allPaths) + " paths left out";
    }
  }
  return label;
}

std::string pathStyle(const Paths& paths, const Gate* gate) {
  if (paths.onLongest(gate) || paths.onShortest(gate)) {
    return ", color=" + std::string(pathColor(paths.onLongest(gate), paths.onShortest(gate))) +
           ", penwidth=2";
  }
  return paths.onOther(gate) ? ", color=orange, penwidth=2" : "";
}

void drawNodes(std::string& dot, const std::vector<const Gate*>& records,
               const std::unordered_set<const Gate*>& drawn, const tools::GateFileNotes& notes,
               const Paths& paths) {
  const std::unordered_set<std::int32_t> cutInputs(notes.cutInputs.begin(), notes.cutInputs.end());
  for (const Gate* gate : records) {
    if (drawn.count(gate) == 0) continue;
    const std::string* name = notes.nameOf(gate->id);
    std::string text = name != nullptr ? escaped(*name) : std::to_string(gate->id);
    text += "\\n" + nodeKind(*gate, notes);
    dot += "  " + nodeId(*gate) + " [label=\"" + text + "\"";
    const bool cut = isInputNode(*gate) && cutInputs.count(gate->id) != 0;
    if (cut) {
      dot += ", shape=house";
    } else if (isInputNode(*gate)) {
      dot += ", shape=ellipse";
    }
    if (gate->type == typeCode(GateType::Output)) dot += ", shape=doubleoctagon";
    dot += pathStyle(paths, gate);
    if (cut) dot += ", style=dashed";
    dot += "];\n";
  }
}

// An edge's attributes: a path edge is the first cell from a node's
// predecessor to the node, drawn with its time once.
class EdgeStyles {
 public:
  explicit EdgeStyles(const Paths& paths) : paths_(paths) {}

  std::string operator()(const Gate* gate, const Gate* target) {
    const std::int32_t* longestTime = paths_.longestEdge(gate, target);
    const std::int32_t* shortestTime = paths_.shortestEdge(gate, target);
    const bool longest = longestTime != nullptr && longestEdgeDrawn_.insert(target).second;
    const bool shortest = shortestTime != nullptr && shortestEdgeDrawn_.insert(target).second;
    const std::int32_t* other = longest || shortest ? nullptr : paths_.otherEdge(gate, target);
    if (longest || shortest) {
      std::string times;
      if (longest) times = std::to_string(*longestTime);
      if (longest && shortest) times += " / ";
      if (shortest) times += std::to_string(*shortestTime);
      const char* color = pathColor(longest, shortest);
      return "label=\"" + times + "\", color=" + color + ", fontcolor=" + color + ", penwidth=2";
    }
    if (other != nullptr) {
      return "label=\"" + std::to_string(*other) + "\", color=orange, fontcolor=orange, penwidth=2";
    }
    return "";
  }

 private:
  const Paths& paths_;
  std::unordered_set<const Gate*> longestEdgeDrawn_;
  std::unordered_set<const Gate*> shortestEdgeDrawn_;
};

void drawEdges(std::string& dot, const std::vector<const Gate*>& records, const Gate& outputNode,
               const std::unordered_set<const Gate*>& drawn, bool whole,
               const tools::GateFileNotes& notes, const Paths& paths, EdgeStyles& edgeAttributes) {
  std::unordered_map<std::int32_t, std::size_t> cutOutputs;  // per node, its last OUT entries
  for (std::int32_t id : notes.cutOutputs) cutOutputs[id]++;
  // Each OUT entry's own name, a port's or a register pin's, at the head of its edge.
  std::unordered_map<std::int32_t, std::vector<const std::string*>> entryNames[2];
  for (int cut = 0; cut < 2; ++cut) {
    for (const tools::NamedEntry& entry : cut == 1 ? notes.cutPins : notes.outputPorts) {
      entryNames[cut][entry.id].push_back(&entry.name);
    }
    for (auto& [id, names] : entryNames[cut]) std::reverse(names.begin(), names.end());
  }
  const auto entryLabel = [&](const Gate& gate, bool cut) {
    auto found = entryNames[cut ? 1 : 0].find(gate.id);
    if (found == entryNames[cut ? 1 : 0].end() || found->second.empty()) return std::string();
    const std::string* name = found->second.back();
    found->second.pop_back();
    const std::string* own = notes.nameOf(gate.id);
    return own != nullptr && *own == *name ? std::string() : "headlabel=\"" + escaped(*name) + "\"";
  };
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
      const std::string label = target == &outputNode ? entryLabel(*gate, cutEdge) : "";
      if (!whole && !paths.onAny(target)) continue;
      if (!whole && target == &outputNode && !paths.onAny(gate)) continue;
      if (drawn.count(target) == 0) continue;
      dot += "  " + nodeId(*gate) + " -> " + nodeId(*target);
      std::string attributes = edgeAttributes(gate, target);
      if (cutEdge) attributes += std::string(attributes.empty() ? "" : ", ") + "style=dashed";
      if (!label.empty()) attributes += std::string(attributes.empty() ? "" : ", ") + label;
      if (!attributes.empty()) dot += " [" + attributes + "]";
      dot += ";\n";
    }
  }
}

// The folded stretches' nodes; their last nodes go to `lasts`.
void drawStretches(std::string& dot, const std::vector<const Gate*>& stretches,
                   const Folding& folding, std::size_t reach, const Paths& paths,
                   std::vector<const Gate*>& lasts) {
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const Gate* last = stretches[i];
    std::size_t length = 1;
    while (folding.folded(folding.succOf(last), reach)) {
      last = folding.succOf(last);
      ++length;
    }
    lasts.push_back(last);
    dot += "  \"fold" + std::to_string(i + 1) + "\" [label=\"" + std::to_string(length) +
           " nodes folded\", style=dashed" + pathStyle(paths, stretches[i]) + "];\n";
  }
}

std::string drawGraph(const std::vector<const Gate*>& records, const Gate& outputNode,
                      const std::vector<DrawnPath>& drawnPaths, std::string_view fileName,
                      const DrawOptions& options, bool chosen) {
  const std::size_t most = std::max(options.maxNodes, kLeastMaxNodes);
  const bool whole =
      records.size() <= std::min(kFullGraphLimit, most) && options.top <= 1 && !chosen;
  static const tools::GateFileNotes kNoNotes;
  const tools::GateFileNotes& notes = options.notes != nullptr ? *options.notes : kNoNotes;
  Plan plan;
  plan.paths = drawnPaths.size();
  if (!whole) plan = planDrawing(drawnPaths, records, outputNode, most);
  const Paths paths(drawnPaths, plan.paths);
  const Folding folding(drawnPaths, plan.paths, records, outputNode);
  const std::size_t reach = plan.reach;
  // Only the paths' nodes and the direct fan-ins of path nodes other than
  // the output node: every OUT entry feeds the output node.
  std::unordered_set<const Gate*> drawn;
  for (const Gate* gate : records) {
    if (whole || folding.kept(gate, reach) || (plan.feeders && folding.feederDrawn(gate, reach))) {
      drawn.insert(gate);
    }
  }
  // The folded stretches, by their first node in the index's order.
  std::vector<const Gate*> stretches;
  std::size_t foldedNodes = 0;
  if (reach != kAll) {
    for (const Gate* gate : records) {
      if (!folding.folded(gate, reach)) continue;
      ++foldedNodes;
      if (folding.folded(folding.predOf(gate), reach)) continue;
      stretches.push_back(gate);
    }
  }
  const Shown shown = {whole,       plan.feeders,     drawn.size(), records.size(),
                       foldedNodes, stretches.size(), plan.paths,   drawnPaths.size()};
  std::string dot = "digraph circuit {\n";
  dot +=
      "  label=\"" + graphLabel(fileName, outputNode, drawnPaths, options, chosen, shown) + "\";\n";
  dot += "  labelloc=t;\n  rankdir=LR;\n";
  dot += "  node [shape=box];\n  edge [color=gray60];\n";
  if (drawn.size() + stretches.size() > kFullGraphLimit) dot += kLargeLayout;

  drawNodes(dot, records, drawn, notes, paths);
  std::vector<const Gate*> lasts;
  drawStretches(dot, stretches, folding, reach, paths, lasts);
  EdgeStyles edgeAttributes(paths);
  drawEdges(dot, records, outputNode, drawn, whole, notes, paths, edgeAttributes);
  // Into each folded stretch from the node before it, and out of it to the
  // node after it, with the times those edges of the path carry.
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const std::string fold = "\"fold" + std::to_string(i + 1) + "\"";
    const Gate* first = stretches[i];
    const Gate* last = lasts[i];
    const Gate* before = folding.predOf(first);
    const Gate* after = folding.succOf(last);
    dot += "  " + nodeId(*before) + " -> " + fold + " [" + edgeAttributes(before, first) + "];\n";
    dot += "  " + fold + " -> " + nodeId(*after) + " [" + edgeAttributes(last, after) + "];\n";
  }
  dot += "}\n";
  return dot;
}

}  // namespace

namespace {

DrawnPath drawnPath(gatepaths::Path&& path, PathKind kind, const Gate* outputNode, bool toOutput) {
  if (toOutput) path.nodes.push_back(outputNode);
  return {kind, path.delay, std::move(path.nodes), std::move(path.arrivals)};
}

// The paths a query allows: its K longest, the first in red, and its
// shortest; they end at the output node unless the query says where.
std::vector<DrawnPath> chosenPaths(const tools::LoadedCircuit& circuit,
                                   const gatepaths::ArrivalGraph& graph,
                                   const gatepaths::PathQuery& query, std::size_t top) {
  const Gate* outputNode = circuit.outputNode();
  const gatepaths::QueryGraph chosen(graph, query);
  const bool toOutput = query.to.empty();
  std::vector<DrawnPath> paths;
  std::vector<gatepaths::Path> longest =
      gatepaths::worstPaths(chosen, gatepaths::Measure::Longest, top);
  std::vector<gatepaths::Path> shortest =
      gatepaths::worstPaths(chosen, gatepaths::Measure::Shortest, 1);
  if (!longest.empty()) {
    paths.push_back(drawnPath(std::move(longest[0]), PathKind::Longest, outputNode, toOutput));
  }
  if (!shortest.empty()) {
    paths.push_back(drawnPath(std::move(shortest[0]), PathKind::Shortest, outputNode, toOutput));
  }
  for (std::size_t i = 1; i < longest.size(); ++i) {
    paths.push_back(drawnPath(std::move(longest[i]), PathKind::Other, outputNode, toOutput));
  }
  return paths;
}

std::string drawPaths(tools::LoadedCircuit& circuit, std::string_view fileName,
                      const DrawOptions& options, const gatepaths::ArrivalGraph* graph,
                      const gatepaths::PathQuery* query) {
  const Gate* outputNode = circuit.outputNode();
  std::vector<DrawnPath> paths;
  if (query != nullptr) {
    paths = chosenPaths(circuit, *graph, *query, options.top);
  } else {
    for (const auto& [pred, kind] : {std::pair{&Gate::longestPred, PathKind::Longest},
                                     std::pair{&Gate::shortestPred, PathKind::Shortest}}) {
      DrawnPath path = predecessorChain(outputNode, pred, kind);
      if (!path.nodes.empty()) paths.push_back(std::move(path));
    }
  }
  if (query == nullptr && options.top > 1) {
    const gatepaths::ArrivalGraph whole(circuit.index(), outputNode);
    std::vector<gatepaths::Path> longest =
        gatepaths::worstPaths(whole, gatepaths::Measure::Longest, options.top);
    for (std::size_t i = 1; i < longest.size(); ++i) {
      paths.push_back(drawnPath(std::move(longest[i]), PathKind::Other, outputNode, true));
    }
  }
  return drawGraph(allRecords(circuit.index()), *outputNode, paths, fileName, options,
                   query != nullptr);
}

}  // namespace

std::string drawCircuit(tools::LoadedCircuit& circuit, std::string_view fileName,
                        const DrawOptions& options) {
  return drawPaths(circuit, fileName, options, nullptr, nullptr);
}

bool drawChosenPaths(tools::LoadedCircuit& circuit, std::string_view fileName,
                     const DrawOptions& options, const gatepaths::QueryPatterns& patterns,
                     std::string& dot, gatepaths::QueryError& error) {
  static const tools::GateFileNotes kNoNotes;
  const gatepaths::ArrivalGraph graph(circuit.index(), circuit.outputNode());
  const std::optional<gatepaths::PathQuery> query = gatepaths::resolveQuery(
      graph, options.notes != nullptr ? *options.notes : kNoNotes, patterns, &error);
  if (!query) return false;
  dot = drawPaths(circuit, fileName, options, &graph, &*query);
  return true;
}

}  // namespace gate2dot
