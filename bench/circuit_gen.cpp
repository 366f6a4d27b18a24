// Writes the large gate files the benchmark runs on: random layered DAGs,
// ripple-carry adders, array multipliers, a deep chain with gates that wait
// for its end, and one node with a huge fan-out. With --renumber every node
// keeps its place in the file but gets a number drawn from a random
// permutation: the same circuit and delays as numbered by another tool.
//
//   circuit_gen dag|adder|multiplier|chain|fanout GATES FILE [--renumber]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Buffered text output with its own number formatting: stdio's printf is the
// bottleneck at 10^7 lines.
class Writer {
 public:
  explicit Writer(std::FILE* file) : file_(file) {}
  ~Writer() { flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void text(const char* s) {
    const std::size_t n = std::strlen(s);
    reserve(n);
    std::memcpy(buffer_ + used_, s, n);
    used_ += n;
  }
  void number(std::int64_t value) {
    reserve(24);
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (count > 0) buffer_[used_++] = digits[--count];
  }
  void flush() {
    std::fwrite(buffer_, 1, used_, file_);
    used_ = 0;
  }

 private:
  void reserve(std::size_t n) {
    if (used_ + n > sizeof buffer_) flush();
  }
  std::FILE* file_;
  char buffer_[1 << 20];
  std::size_t used_ = 0;
};

struct Rng {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  std::int64_t below(std::int64_t n) {
    return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n));
  }
};

// Node numbers as written: the identity, or a random permutation of 1..n.
std::vector<std::uint32_t> renumbering;

std::int64_t numberOf(std::int64_t id) {
  return renumbering.empty() ? id : renumbering[static_cast<std::size_t>(id)];
}

// Numbers 1..count shuffled (Fisher-Yates); 0 stays the output node's.
void makeRenumbering(std::int64_t count) {
  renumbering.resize(static_cast<std::size_t>(count) + 1);
  for (std::int64_t i = 0; i <= count; ++i)
    renumbering[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
  Rng rng{0xD1B54A32D192ED03ull};
  for (std::int64_t i = count; i > 1; --i) {
    const std::int64_t j = 1 + rng.below(i);
    std::swap(renumbering[static_cast<std::size_t>(i)], renumbering[static_cast<std::size_t>(j)]);
  }
}

const char* const kTwoInputTypes[] = {"AND", "OR", "NAND", "NOR", "XOR", "XNOR"};

// Numbers on IN and OUT lines, 16 to a line to stay far below 255 characters.
void numberLines(Writer& out, const char* keyword, const std::vector<std::int64_t>& numbers) {
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i % 16 == 0) {
      if (i > 0) out.text("\n");
      out.text(keyword);
    }
    out.text(" ");
    out.number(numberOf(numbers[i]));
  }
  if (!numbers.empty()) out.text("\n");
}

void gate(Writer& out, std::int64_t id, const char* type, std::int64_t a, std::int64_t b = -1) {
  out.number(numberOf(id));
  out.text(" ");
  out.text(type);
  out.text(" ");
  out.number(numberOf(a));
  if (b >= 0) {
    out.text(" ");
    out.number(numberOf(b));
  }
  out.text("\n");
}

std::vector<std::int64_t> range(std::int64_t first, std::int64_t count) {
  std::vector<std::int64_t> numbers;
  for (std::int64_t i = 0; i < count; ++i) numbers.push_back(first + i);
  return numbers;
}

// Two inputs per gate, drawn from the previous 4096 nodes.
void randomDag(Writer& out, std::int64_t gates) {
  const std::int64_t inputs = 1024;
  const std::int64_t window = 4096;
  Rng rng{0x2545F4914F6CDD1Dull};
  numberLines(out, "IN", range(1, inputs));
  for (std::int64_t id = inputs + 1; id <= inputs + gates; ++id) {
    const std::int64_t span = id - 1 < window ? id - 1 : window;
    const std::int64_t a = id - 1 - rng.below(span);
    std::int64_t b = id - 1 - rng.below(span);
    if (b == a) b = a == id - 1 ? a - 1 : a + 1;
    gate(out, id, kTwoInputTypes[rng.below(6)], a, b);
  }
  const std::int64_t outputs = gates < 256 ? gates : 256;
  numberLines(out, "OUT", range(inputs + gates - outputs + 1, outputs));
}

// Five gates per bit: sum = a ^ b ^ c, carry = a & b | (a ^ b) & c.
void rippleAdder(Writer& out, std::int64_t gates) {
  const std::int64_t bits = gates / 5 > 0 ? gates / 5 : 1;
  numberLines(out, "IN", range(1, 2 * bits + 1));
  std::int64_t carry = 2 * bits + 1;
  std::int64_t id = 2 * bits + 2;
  std::vector<std::int64_t> outputs;
  for (std::int64_t i = 0; i < bits; ++i) {
    const std::int64_t a = 1 + i;
    const std::int64_t b = 1 + bits + i;
    const std::int64_t p = id++;
    gate(out, p, "XOR", a, b);
    const std::int64_t s = id++;
    gate(out, s, "XOR", p, carry);
    const std::int64_t g = id++;
    gate(out, g, "AND", a, b);
    const std::int64_t t = id++;
    gate(out, t, "AND", p, carry);
    carry = id++;
    gate(out, carry, "OR", g, t);
    outputs.push_back(s);
  }
  outputs.push_back(carry);
  numberLines(out, "OUT", outputs);
}

// Partial products added row by row with ripple-carry rows.
void arrayMultiplier(Writer& out, std::int64_t gates) {
  auto n = static_cast<std::int64_t>(std::sqrt(static_cast<double>(gates) / 6.0));
  if (n < 2) n = 2;
  numberLines(out, "IN", range(1, 2 * n));
  std::int64_t id = 2 * n + 1;
  std::vector<std::int64_t> sum(static_cast<std::size_t>(2 * n), -1);
  for (std::int64_t row = 0; row < n; ++row) {
    std::int64_t carry = -1;
    for (std::int64_t j = 0; j < n; ++j) {
      const std::int64_t product = id++;
      gate(out, product, "AND", 1 + j, 1 + n + row);
      auto& slot = sum[static_cast<std::size_t>(row + j)];
      if (slot < 0 && carry < 0) {
        slot = product;
      } else if (slot < 0 || carry < 0) {
        const std::int64_t other = slot < 0 ? carry : slot;
        slot = id++;
        gate(out, slot, "XOR", other, product);
        carry = id++;
        gate(out, carry, "AND", other, product);
      } else {
        const std::int64_t p = id++;
        gate(out, p, "XOR", slot, product);
        const std::int64_t g = id++;
        gate(out, g, "AND", slot, product);
        const std::int64_t t = id++;
        gate(out, t, "AND", p, carry);
        slot = id++;
        gate(out, slot, "XOR", p, carry);
        carry = id++;
        gate(out, carry, "OR", g, t);
      }
    }
    if (carry >= 0) sum[static_cast<std::size_t>(row + n)] = carry;
  }
  std::vector<std::int64_t> outputs;
  for (std::int64_t bit : sum) {
    if (bit >= 0) outputs.push_back(bit);
  }
  numberLines(out, "OUT", outputs);
}

// A chain of GATES/2 inverters and GATES/2 gates that each need input 2,
// which reaches them at once, and the chain's end, which comes last.
void waitingChain(Writer& out, std::int64_t gates) {
  const std::int64_t length = gates / 2 > 0 ? gates / 2 : 1;
  out.text("IN 1 2\n");
  for (std::int64_t i = 0; i < length; ++i) gate(out, 3 + i, "INV", i == 0 ? 1 : 2 + i);
  const std::int64_t end = 2 + length;
  for (std::int64_t i = 0; i < length; ++i) gate(out, end + 1 + i, "AND", 2, end);
  numberLines(out, "OUT", range(end + 1, length));
}

// Input 1 drives every gate; each gate's other input is one of the 64 before it.
void hugeFanout(Writer& out, std::int64_t gates) {
  Rng rng{0x9E3779B97F4A7C15ull};
  out.text("IN 1 2\n");
  for (std::int64_t id = 3; id < 3 + gates; ++id) {
    const std::int64_t span = id - 2 < 64 ? id - 2 : 64;
    gate(out, id, "XOR", 1, id - 1 - rng.below(span));
  }
  const std::int64_t outputs = gates < 64 ? gates : 64;
  numberLines(out, "OUT", range(3 + gates - outputs, outputs));
}

}  // namespace

int main(int argc, char** argv) {
  const bool renumber = argc == 5 && std::strcmp(argv[4], "--renumber") == 0;
  if (argc != 4 && !renumber) {
    std::fputs("usage: circuit_gen dag|adder|multiplier|chain|fanout GATES FILE [--renumber]\n",
               stderr);
    return 2;
  }
  const std::string kind = argv[1];
  const std::int64_t gates = std::atoll(argv[2]);
  std::FILE* file = std::fopen(argv[3], "wb");
  if (file == nullptr || gates <= 0) {
    std::fprintf(stderr, "circuit_gen: cannot write %s\n", argv[3]);
    return 2;
  }
  // Every kind numbers its nodes below 2 * GATES + 1100.
  if (renumber) makeRenumbering(2 * gates + 1100);
  {
    Writer out(file);
    out.text("! generated by circuit_gen ");
    out.text(argv[1]);
    out.text(" ");
    out.text(argv[2]);
    out.text("\n");
    if (kind == "dag") {
      randomDag(out, gates);
    } else if (kind == "adder") {
      rippleAdder(out, gates);
    } else if (kind == "multiplier") {
      arrayMultiplier(out, gates);
    } else if (kind == "chain") {
      waitingChain(out, gates);
    } else if (kind == "fanout") {
      hugeFanout(out, gates);
    } else {
      std::fprintf(stderr, "circuit_gen: unknown kind %s\n", argv[1]);
      return 2;
    }
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
