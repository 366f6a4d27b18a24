// Truth tables of up to six inputs, prime cubes, a greedy cover, and the
// choice of the shortest written form.
#include "tools/netlist/expression.h"

#include <cstdint>
#include <unordered_map>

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
  // Cubes over the inputs that f depends on only.
  std::size_t support[6];
  std::size_t used = 0;
  for (std::size_t i = 0; i < width; ++i) {
    if (((f & kVariable[i]) >> (1u << i)) != (f & ~kVariable[i] & all)) support[used++] = i;
  }
  // Cubes in the order of a count in base 3 over the support (the first
  // input the fastest digit: 0 absent, 1 negative, 2 positive), less those
  // that cannot be prime: where a cube fixed in its later inputs misses f,
  // no cube inside it meets f; where it lies inside f, only itself can be
  // prime. The same primes in the same order as counting all 3^n cubes.
  std::vector<Cube> implicants;
  struct Step {
    Cube cube;
    std::size_t next;  // support inputs still to decide: support[0 .. next)
  };
  Step stack[2 * 6 + 1];  // each step below pushes three and pops one
  std::size_t depth = 0;
  stack[depth++] = {Cube{0, 0, all}, used};
  while (depth > 0) {
    const Step step = stack[--depth];
    if ((step.cube.minterms & f) == 0) continue;
    const bool inside = (step.cube.minterms & ~f) == 0;
    if (inside || step.next == 0) {
      if (inside) implicants.push_back(step.cube);
      continue;
    }
    const std::size_t i = support[step.next - 1];
    Cube positive = step.cube;
    positive.care |= 1u << i;
    positive.value |= 1u << i;
    positive.minterms &= kVariable[i];
    Cube negative = step.cube;
    negative.care |= 1u << i;
    negative.minterms &= ~kVariable[i];
    // Last in, first out: absent first, then negative, then positive.
    stack[depth++] = {positive, step.next - 1};
    stack[depth++] = {negative, step.next - 1};
    stack[depth++] = {step.cube, step.next - 1};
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

// The shortest form found for each function met: a split explores every
// input, and the cofactors repeat, so the search stays small.
class Writer {
 public:
  // `decomposed` also tries the forms that drop a guard or split by XOR:
  // shorter for some functions, but twice the search, so kept for those the
  // plain forms write too long. `canonical`, when given, holds the forms of
  // functions of few inputs across searches.
  Writer(std::size_t width, bool decomposed, CanonicalForms* canonical = nullptr)
      : width_(width), all_(fullTable(width)), decomposed_(decomposed), canonical_(canonical) {}

  const std::string& shortest(Table f) {
    const auto found = memo_.find(f);
    if (found != memo_.end()) return found->second;
    if (canonical_ != nullptr && f != 0 && f != all_) {
      std::size_t support[6];
      std::size_t used = 0;
      for (std::size_t i = 0; i < width_; ++i) {
        if (((f & kVariable[i]) >> (1u << i)) != (f & ~kVariable[i] & all_)) support[used++] = i;
      }
      if (used < width_ && used <= kCanonicalWidth) {
        return memo_.emplace(f, canonicalForm(f, support, used)).first->second;
      }
    }
    std::string best = sumOfPrimes(f, width_);
    if (f != 0 && f != all_) {
      const std::string inverse = complemented(sumOfPrimes(~f & all_, width_));
      if (inverse.size() < best.size()) best = inverse;
      for (std::size_t v = 0; v < width_; ++v) {
        const std::string shannon = split(f, v);
        if (!shannon.empty() && shannon.size() < best.size()) best = shannon;
      }
    }
    return memo_.emplace(f, std::move(best)).first->second;
  }

 private:
  // The form of `f`, which depends on the `used` inputs `support` only: the
  // form of its table over them alone, its pins renamed in order. The
  // search picks by length and in input order, so it finds the same form.
  std::string canonicalForm(Table f, const std::size_t* support, std::size_t used) {
    Table compact = 0;
    for (unsigned m = 0; m < (1u << used); ++m) {
      unsigned minterm = 0;
      for (std::size_t k = 0; k < used; ++k) minterm |= ((m >> k) & 1u) << support[k];
      compact |= ((f >> minterm) & 1u) << m;
    }
    auto& forms = canonical_->byTable[decomposed_ ? 1 : 0][used];
    auto found = forms.find(compact);
    if (found == forms.end()) {
      std::string form = Writer(used, decomposed_, canonical_).shortest(compact);
      found = forms.emplace(compact, std::move(form)).first;
    }
    std::string renamed = found->second;
    for (std::size_t at = 0; at + 1 < renamed.size(); ++at) {
      if (renamed[at] == 'i')
        renamed[at + 1] = static_cast<char>('0' + support[renamed[at + 1] - '0']);
    }
    return renamed;
  }

  // f = v ? f1 : f0, or "" when f does not depend on v.
  std::string split(Table f, std::size_t v) {
    const unsigned shift = 1u << v;
    const Table low = f & ~kVariable[v] & all_;
    const Table high = (f & kVariable[v]) >> shift;
    if (low == high) return "";
    // Cofactors spread over both halves, so that they no longer depend on v.
    const Table f0 = (low | (low << shift)) & all_;
    const Table f1 = (high | (high << shift)) & all_;
    const std::string x = pin(v);
    if (f1 == (~f0 & all_)) return x + "^" + grouped(shortest(f0));
    const std::string e0 = shortest(f0);
    const std::string e1 = shortest(f1);
    if (f0 == 0) return x + "&" + andOperand(e1);
    if (f1 == 0) return "!" + x + "&" + andOperand(e0);
    if (f0 == all_) return "!" + x + "|" + orOperand(e1);
    if (f1 == all_) return x + "|" + orOperand(e0);
    std::string best = x + "&" + andOperand(e1) + "|!" + x + "&" + andOperand(e0);
    if (!decomposed_) return best;
    const auto keep = [&best](std::string form) {
      if (form.size() < best.size()) best = std::move(form);
    };
    // Where one cofactor implies the other, the weaker needs no guard.
    if ((f0 & ~f1) == 0) keep(x + "&" + andOperand(e1) + "|" + orOperand(e0));
    if ((f1 & ~f0) == 0) keep("!" + x + "&" + andOperand(e0) + "|" + orOperand(e1));
    // f = f0 ^ (v & (f0 ^ f1)) = f1 ^ (!v & (f0 ^ f1)).
    const std::string change = shortest(f0 ^ f1);
    keep(grouped(e0) + "^(" + x + "&" + andOperand(change) + ")");
    keep(grouped(e1) + "^(!" + x + "&" + andOperand(change) + ")");
    return best;
  }

  std::size_t width_;
  Table all_;
  bool decomposed_;
  CanonicalForms* canonical_;
  std::unordered_map<Table, std::string> memo_;
};

}  // namespace

std::vector<std::string> positionalPins(std::size_t width) {
  std::vector<std::string> pins;
  for (std::size_t i = 0; i < width; ++i) pins.push_back(pin(i));
  return pins;
}

namespace {

// The function of a cover of up to six inputs as its truth table.
Table tableOf(std::size_t width, std::span<const std::string> rows, bool onSet) {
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
  return onSet ? f : ~f & all;
}

}  // namespace

namespace {

std::string shortestForm(std::size_t width, Table f, std::size_t fits,
                         CanonicalForms* canonical = nullptr) {
  std::string plain = Writer(width, false, canonical).shortest(f);
  if (plain.size() <= fits) return plain;
  std::string decomposed = Writer(width, true, canonical).shortest(f);
  return decomposed.size() < plain.size() ? decomposed : plain;
}

}  // namespace

std::string ExpressionCache::expression(std::size_t width, std::span<const std::string> rows,
                                        bool onSet, std::size_t fits) {
  if (width > 6) return coverExpression(width, rows, onSet);
  const Table f = tableOf(width, rows, onSet);
  auto [found, fresh] = byTable_[width].try_emplace(f);
  if (fresh) found->second = shortestForm(width, f, fits, &canonical_);
  return found->second;
}

std::string coverExpression(std::size_t width, std::span<const std::string> rows, bool onSet,
                            std::size_t fits) {
  if (width <= 6) return shortestForm(width, tableOf(width, rows, onSet), fits);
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
