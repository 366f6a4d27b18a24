// Truth tables of up to six inputs, prime cubes, a greedy cover, and the
// choice of the shortest written form.
#include "tools/netlist/expression.h"

#include <cstdint>

namespace netlist {

namespace {

using Table = std::uint64_t;

// Minterm m is bit m; input i is bit i of m.
constexpr Table kVariable[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull,
                                0xF0F0F0F0F0F0F0F0ull, 0xFF00FF00FF00FF00ull,
                                0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};

Table fullTable(std::size_t width) {
  return width == 6 ? ~Table{0} : (Table{1} << (Table{1} << width)) - 1;
}

struct Cube {
  unsigned care = 0;   // inputs named
  unsigned value = 0;  // their values
  Table minterms = 0;
};

std::string pin(std::size_t i) {
  return "i" + std::to_string(i);
}

std::string cubeText(const Cube& cube, std::size_t width) {
  std::string text;
  for (std::size_t i = 0; i < width; ++i) {
    if ((cube.care >> i & 1) == 0) continue;
    if (!text.empty()) text += '&';
    if ((cube.value >> i & 1) == 0) text += '!';
    text += pin(i);
  }
  return text;
}

// Every cube of `width` inputs inside `f` that no removal of a literal keeps
// inside, then a greedy cover of `f` by them (most new minterms first, then
// fewest literals).
std::string sumOfPrimes(Table f, std::size_t width) {
  const Table all = fullTable(width);
  if (f == 0) return "0";
  if (f == all) return "1";
  std::vector<Cube> implicants;
  unsigned count = 1;
  for (std::size_t i = 0; i < width; ++i) count *= 3;
  for (unsigned code = 0; code < count; ++code) {
    Cube cube;
    cube.minterms = all;
    unsigned rest = code;
    for (std::size_t i = 0; i < width; ++i, rest /= 3) {
      const unsigned digit = rest % 3;  // 0: absent, 1: negative, 2: positive
      if (digit == 0) continue;
      cube.care |= 1u << i;
      if (digit == 2) cube.value |= 1u << i;
      cube.minterms &= digit == 2 ? kVariable[i] : ~kVariable[i];
    }
    if ((cube.minterms & ~f) == 0) implicants.push_back(cube);
  }
  // A cube is prime when dropping any of its literals, which adds the
  // minterms mirrored in that input, leaves f.
  std::vector<Cube> primes;
  for (const Cube& cube : implicants) {
    bool prime = true;
    for (std::size_t i = 0; i < width && prime; ++i) {
      if ((cube.care >> i & 1) == 0) continue;
      const unsigned shift = 1u << i;
      const Table mirrored =
          ((cube.value >> i & 1) != 0 ? cube.minterms >> shift : cube.minterms << shift) & all;
      if ((mirrored & ~f) == 0) prime = false;
    }
    if (prime) primes.push_back(cube);
  }
  std::string text;
  Table uncovered = f;
  while (uncovered != 0) {
    const Cube* best = nullptr;
    int bestGain = -1;
    int bestLiterals = 0;
    for (const Cube& cube : primes) {
      const int gain = __builtin_popcountll(cube.minterms & uncovered);
      const int literals = __builtin_popcount(cube.care);
      if (gain > bestGain || (gain == bestGain && literals < bestLiterals)) {
        best = &cube;
        bestGain = gain;
        bestLiterals = literals;
      }
    }
    uncovered &= ~best->minterms;
    if (!text.empty()) text += '|';
    text += cubeText(*best, width);
  }
  return text;
}

bool isAtom(const std::string& text) {
  return text.find_first_of("&|^!") == std::string::npos ||
         (text[0] == '!' && text.find_first_of("&|^", 1) == std::string::npos && text[1] != '(');
}

std::string grouped(const std::string& text) {
  return isAtom(text) ? text : "(" + text + ")";
}

// Operands are grouped so that only `&` before `|` is relied on, never
// where `^` stands among them.
std::string andOperand(const std::string& text) {
  return text.find_first_of("|^") == std::string::npos ? text : "(" + text + ")";
}

std::string orOperand(const std::string& text) {
  return text.find('^') == std::string::npos ? text : "(" + text + ")";
}

std::string complemented(const std::string& text) {
  if (text == "0") return "1";
  if (text == "1") return "0";
  return "!" + grouped(text);
}

std::string shortest(Table f, std::size_t width);

// f = v ? f1 : f0 on the highest input that f depends on.
std::string split(Table f, std::size_t width) {
  const Table all = fullTable(width);
  std::size_t v = width;
  while (v-- > 0) {
    const unsigned shift = 1u << v;
    const Table f1 = f & kVariable[v];
    const Table f0 = f & ~kVariable[v];
    if ((f1 >> shift) != f0) break;
  }
  if (v >= width) return sumOfPrimes(f, width);
  const unsigned shift = 1u << v;
  // Cofactors spread over both halves, so that they no longer depend on v.
  const Table low = f & ~kVariable[v] & all;
  const Table high = (f & kVariable[v]) >> shift;
  const Table f0 = (low | (low << shift)) & all;
  const Table f1 = (high | (high << shift)) & all;
  const std::string x = pin(v);
  if (f1 == (~f0 & all)) return x + "^" + grouped(shortest(f0, width));
  const std::string e0 = shortest(f0, width);
  const std::string e1 = shortest(f1, width);
  if (f0 == 0) return x + "&" + andOperand(e1);
  if (f1 == 0) return "!" + x + "&" + andOperand(e0);
  if (f0 == all) return "!" + x + "|" + orOperand(e1);
  if (f1 == all) return x + "|" + orOperand(e0);
  return x + "&" + andOperand(e1) + "|!" + x + "&" + andOperand(e0);
}

std::string shortest(Table f, std::size_t width) {
  const Table all = fullTable(width);
  std::string best = sumOfPrimes(f, width);
  if (f == 0 || f == all) return best;
  const std::string inverse = complemented(sumOfPrimes(~f & all, width));
  if (inverse.size() < best.size()) best = inverse;
  const std::string shannon = split(f, width);
  if (shannon.size() < best.size()) best = shannon;
  return best;
}

}  // namespace

std::vector<std::string> positionalPins(std::size_t width) {
  std::vector<std::string> pins;
  for (std::size_t i = 0; i < width; ++i) pins.push_back(pin(i));
  return pins;
}

std::string coverExpression(std::size_t width, std::span<const std::string> rows, bool onSet) {
  if (width <= 6) {
    const Table all = fullTable(width);
    Table f = 0;
    for (const std::string& row : rows) {
      Table cube = all;
      for (std::size_t i = 0; i < width; ++i) {
        if (row[i] == '1') cube &= kVariable[i];
        if (row[i] == '0') cube &= ~kVariable[i];
      }
      f |= cube;
    }
    return shortest(onSet ? f : ~f & all, width);
  }
  std::string text;
  for (const std::string& row : rows) {
    if (!text.empty()) text += '|';
    std::string cube;
    for (std::size_t i = 0; i < width; ++i) {
      if (row[i] == '-') continue;
      if (!cube.empty()) cube += '&';
      if (row[i] == '0') cube += '!';
      cube += pin(i);
    }
    text += cube.empty() ? "1" : cube;
  }
  return onSet ? text : complemented(text);
}

}  // namespace netlist
