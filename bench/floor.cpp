// A lower bound for pathspan: maps a gate file, parses its numbers into flat
// arrays and runs one longest and shortest pass in file order, checking
// nothing. On a valid file it finds the two delays pathspan reports; it
// times its reading and its pass apart, as pathspan_bench times pathspan's.
//
//   floor FILE  ->  longest shortest read_s pass_s
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  struct stat info {};
  const int fd = argc == 2 ? open(argv[1], O_RDONLY) : -1;
  if (fd < 0 || fstat(fd, &info) != 0 || info.st_size == 0) return 2;
  const auto start = std::chrono::steady_clock::now();
  const auto* p = static_cast<const char*>(
      mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0));
  const char* const end = p + info.st_size;
  std::vector<std::uint32_t> place;         // node number -> 1 + node index, 0 while unknown
  std::vector<std::uint32_t> fanin, first;  // node i's fan-ins: fanin[first[i] .. first[i + 1])
  std::vector<std::int32_t> fanouts;        // an input node is one without fan-ins
  std::vector<std::uint32_t> outputs;       // fan-ins of the output node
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
    place[n] = static_cast<std::uint32_t>(first.size() + 1);
    first.push_back(static_cast<std::uint32_t>(fanin.size()));
    fanouts.push_back(0);
  };
  auto fanIn = [&](std::vector<std::uint32_t>& into) {
    return [&](std::uint32_t n) {
      ++fanouts[place[n] - 1];
      into.push_back(place[n] - 1);
    };
  };
  for (skip(isBlank); p < end && *p != 'E'; skip(isBlank)) {
    if (isDigit(*p)) {
      declare(number());
      skip([](char c) { return c == ' ' || c == '\t' || (c >= 'A' && c <= 'Z'); });
      numbers(fanIn(fanin));
    } else if (end - p > 2 && p[0] == 'I' && p[1] == 'N') {
      p += 2;
      numbers(declare);
    } else if (end - p > 3 && p[0] == 'O') {
      p += 3;
      numbers(fanIn(outputs));
    }
    skip([](char c) { return c != '\n'; });
    ++p;
  }
  first.push_back(static_cast<std::uint32_t>(fanin.size()));
  const auto passStart = std::chrono::steady_clock::now();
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
  const auto done = std::chrono::steady_clock::now();
  std::printf("%d %d %.6f %.6f\n", longest, shortest,
              std::chrono::duration<double>(passStart - start).count(),
              std::chrono::duration<double>(done - passStart).count());
}
