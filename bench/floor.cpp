// A lower bound for pathspan: maps a gate file, parses its numbers into flat
// arrays and runs one longest and shortest pass in file order, checking
// nothing. On a valid file it finds the two delays pathspan reports; it
// times its reading and its pass apart, as pathspan_bench times pathspan's.
//
// With --waves the pass follows pathspan's wave rule instead, on the same
// flat arrays: the input nodes first, then wave by wave, a node that is not
// ready moved to the next list, the nodes reached for the first time
// appended in fan-out order, ties kept by the first. That is the bound for a
// pass held to the wave order, whatever its records look like. Its fan-out
// lists are built after reading (timed with it) and take OUT lines to come
// last, as in the generated files. Every wave visits every waiting node
// again, so --waves suits circuits where few nodes wait (the random DAGs),
// not a chain whose nodes wait for its end.
//
//   floor [--waves] FILE  ->  longest shortest read_s pass_s
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The file's nodes in the order they were declared: node i's fan-ins are
// fanin[first[i] .. first[i + 1]); an input node is one without fan-ins.
struct FlatCircuit {
  std::vector<std::uint32_t> fanin, first;
  std::vector<std::int32_t> fanouts;
  std::vector<std::uint32_t> outputs;  // fan-ins of the output node
};

FlatCircuit parse(const char* p, const char* const end) {
  FlatCircuit circuit;
  std::vector<std::uint32_t> place;  // node number -> 1 + node index, 0 while unknown
  auto skip = [&](auto blank) {
    while (p < end && blank(*p)) ++p;
  };
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto number = [&] {
    std::uint32_t n = 0;
    for (; p < end && isDigit(*p); ++p) n = n * 10 + static_cast<std::uint32_t>(*p - '0');
    return n;
  };
  auto numbers = [&](auto use) {
    for (skip(isBlank); p < end && isDigit(*p); skip(isBlank)) use(number());
  };
  auto declare = [&](std::uint32_t n) {
    if (n >= place.size()) place.resize(std::max<std::size_t>(n + 1, 2 * place.size()));
    place[n] = static_cast<std::uint32_t>(circuit.first.size() + 1);
    circuit.first.push_back(static_cast<std::uint32_t>(circuit.fanin.size()));
    circuit.fanouts.push_back(0);
  };
  auto fanIn = [&](std::vector<std::uint32_t>& into) {
    return [&](std::uint32_t n) {
      ++circuit.fanouts[place[n] - 1];
      into.push_back(place[n] - 1);
    };
  };
  for (skip(isBlank); p < end && *p != 'E'; skip(isBlank)) {
    if (isDigit(*p)) {
      declare(number());
      skip([](char c) { return c == ' ' || c == '\t' || (c >= 'A' && c <= 'Z'); });
      numbers(fanIn(circuit.fanin));
    } else if (end - p > 2 && p[0] == 'I' && p[1] == 'N') {
      p += 2;
      numbers(declare);
    } else if (end - p > 3 && p[0] == 'O') {
      p += 3;
      numbers(fanIn(circuit.outputs));
    }
    skip([](char c) { return c != '\n'; });
    ++p;
  }
  circuit.first.push_back(static_cast<std::uint32_t>(circuit.fanin.size()));
  return circuit;
}

// One pass in file order: every node's fan-ins come before it.
std::pair<std::int32_t, std::int32_t> fileOrderPass(const FlatCircuit& circuit) {
  const auto& [fanin, first, fanouts, outputs] = circuit;
  const std::size_t nodes = fanouts.size();
  std::vector<std::int32_t> passedMax(nodes), passedMin(nodes);  // what node i passes on
  for (std::size_t i = 0; i < nodes; ++i) {
    if (first[i] == first[i + 1]) continue;
    std::int32_t longest = INT32_MIN, shortest = INT32_MAX;
    for (std::uint32_t e = first[i]; e < first[i + 1]; ++e) {
      longest = std::max(longest, passedMax[fanin[e]]);
      shortest = std::min(shortest, passedMin[fanin[e]]);
    }
    const auto delay = static_cast<std::int32_t>(first[i + 1] - first[i]) + fanouts[i];
    passedMax[i] = longest + delay;
    passedMin[i] = shortest + delay;
  }
  std::int32_t longest = INT32_MIN, shortest = INT32_MAX;
  for (const std::uint32_t node : outputs) {
    longest = std::max(longest, passedMax[node]);
    shortest = std::min(shortest, passedMin[node]);
  }
  return {longest, shortest};
}

// The circuit as the wave rule walks it: node i's fan-out targets are
// target[firstOut[i] .. firstOut[i + 1]) in the order their edges were read,
// `need` its fan-in count, `delay` what it adds (-1: an input node, which
// passes 0). The output is the last node.
struct FanoutCircuit {
  std::vector<std::uint32_t> firstOut, target;
  std::vector<std::int32_t> need, delay;
  std::vector<std::uint32_t> inputList;
  std::uint32_t output = 0;
};

FanoutCircuit fanoutsOf(const FlatCircuit& circuit) {
  const auto& [fanin, first, fanouts, outputs] = circuit;
  const std::size_t nodes = fanouts.size();
  FanoutCircuit out;
  out.output = static_cast<std::uint32_t>(nodes);
  out.firstOut.assign(nodes + 2, 0);
  for (const std::uint32_t source : fanin) ++out.firstOut[source + 1];
  for (const std::uint32_t source : outputs) ++out.firstOut[source + 1];
  for (std::size_t i = 1; i < out.firstOut.size(); ++i) out.firstOut[i] += out.firstOut[i - 1];
  out.target.resize(out.firstOut.back());
  std::vector<std::uint32_t> place(out.firstOut.begin(), out.firstOut.end() - 1);
  out.need.resize(nodes + 1);
  out.delay.assign(nodes + 1, 0);
  for (std::uint32_t i = 0; i < nodes; ++i) {
    out.need[i] = static_cast<std::int32_t>(first[i + 1] - first[i]);
    out.delay[i] = out.need[i] == 0 ? -1 : out.need[i] + fanouts[i];
    if (out.need[i] == 0) out.inputList.push_back(i);
    for (std::uint32_t e = first[i]; e < first[i + 1]; ++e) out.target[place[fanin[e]]++] = i;
  }
  for (const std::uint32_t source : outputs) out.target[place[source]++] = out.output;
  out.need[nodes] = static_cast<std::int32_t>(outputs.size());
  return out;
}

struct Reached {
  std::int32_t arrived = 0;
  std::int32_t maxArrival = 0;
  std::int32_t minArrival = 0;
  bool reached = false;
};

// The wave rule: returns the output's longest and shortest arrival.
std::pair<std::int32_t, std::int32_t> wavePass(const FanoutCircuit& circuit) {
  const auto& [firstOut, target, need, delay, inputList, output] = circuit;
  std::vector<Reached> at(need.size());
  std::vector<std::uint32_t> current = inputList;
  std::vector<std::uint32_t> next;
  next.reserve(current.size());
  while (!current.empty()) {
    next.clear();
    bool anyReady = false;
    for (const std::uint32_t node : current) {
      Reached& here = at[node];
      if (here.arrived < need[node]) {
        next.push_back(node);
        continue;
      }
      anyReady = true;
      const std::int32_t passedMax = delay[node] < 0 ? 0 : here.maxArrival + delay[node];
      const std::int32_t passedMin = delay[node] < 0 ? 0 : here.minArrival + delay[node];
      for (std::uint32_t e = firstOut[node]; e < firstOut[node + 1]; ++e) {
        Reached& there = at[target[e]];
        ++there.arrived;
        if (!there.reached) {
          there = {there.arrived, passedMax, passedMin, true};
          next.push_back(target[e]);
          continue;
        }
        there.maxArrival = std::max(there.maxArrival, passedMax);
        there.minArrival = std::min(there.minArrival, passedMin);
      }
    }
    if (!anyReady) break;
    current.swap(next);
  }
  return {at[output].maxArrival, at[output].minArrival};
}

}  // namespace

int main(int argc, char** argv) {
  const bool waves = argc == 3 && std::string_view(argv[1]) == "--waves";
  const char* path = argc == 2 ? argv[1] : waves ? argv[2] : nullptr;
  struct stat info {};
  const int fd = path != nullptr ? open(path, O_RDONLY) : -1;
  if (fd < 0 || fstat(fd, &info) != 0 || info.st_size == 0) return 2;
  const auto start = Clock::now();
  const auto* bytes = static_cast<const char*>(
      mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0));
  const FlatCircuit circuit = parse(bytes, bytes + info.st_size);
  FanoutCircuit fanoutCircuit;
  if (waves) fanoutCircuit = fanoutsOf(circuit);
  const auto passStart = Clock::now();
  const auto [longest, shortest] = waves ? wavePass(fanoutCircuit) : fileOrderPass(circuit);
  const auto done = Clock::now();
  std::printf("%d %d %.6f %.6f\n", longest, shortest,
              std::chrono::duration<double>(passStart - start).count(),
              std::chrono::duration<double>(done - passStart).count());
}
