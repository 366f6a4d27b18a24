// The one dependency ordering of the netlist front ends and the writer: an
// iterative depth-first search (no recursion, so a chain of a million gates
// is safe) that puts every node after the nodes it depends on and otherwise
// keeps the order of its roots, and names a loop along the loop.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace netlist {

inline constexpr std::uint32_t kNoNode = UINT32_MAX;

/// Orders nodes 0 .. count-1, visited from `roots` in turn: `degree(n)` is
/// the number of n's dependencies and `source(n, k)` its k-th, a node or
/// kNoNode (not ordered, such as an input). False when a dependency is met
/// again while still open: `loop` then holds the nodes of that loop in
/// signal order, from the node met again through each node it feeds back
/// to itself.
template <typename Degree, typename Source>
[[nodiscard]] bool topologicalOrder(std::size_t count, std::span<const std::uint32_t> roots,
                                    Degree degree, Source source, std::vector<std::uint32_t>& order,
                                    std::vector<std::uint32_t>& loop) {
  enum Mark : unsigned char { Fresh, Open, Done };
  std::vector<Mark> mark(count, Fresh);
  struct Frame {
    std::uint32_t node;
    std::uint32_t next;
  };
  std::vector<Frame> stack;
  order.reserve(order.size() + roots.size());
  for (const std::uint32_t root : roots) {
    if (mark[root] != Fresh) continue;
    mark[root] = Open;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next == degree(frame.node)) {
        mark[frame.node] = Done;
        order.push_back(frame.node);
        stack.pop_back();
        continue;
      }
      const std::uint32_t input = source(frame.node, frame.next++);
      if (input == kNoNode || mark[input] == Done) continue;
      if (mark[input] == Open) {
        // `input` feeds the top frame, and each frame the one below it.
        loop.assign(1, input);
        for (std::size_t i = stack.size(); i-- > 0;) {
          loop.push_back(stack[i].node);
          if (stack[i].node == input) break;
        }
        return false;
      }
      mark[input] = Open;
      stack.push_back({input, 0});
    }
  }
  return true;
}

/// "a -> b -> a" for a loop from topologicalOrder, naming each node by
/// `name(node)`, with at most eight steps before " -> ...".
template <typename Name>
[[nodiscard]] std::string loopText(const std::vector<std::uint32_t>& loop, Name name) {
  std::string text = name(loop.front());
  for (std::size_t i = 1; i < loop.size(); ++i) {
    if (i > 8) return text + " -> ...";
    text += " -> " + name(loop[i]);
  }
  return text;
}

}  // namespace netlist
