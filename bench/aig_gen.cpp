// Writes a random binary AIGER file for the conversion benchmark: INPUTS
// inputs, ANDS AND nodes each fed by two earlier nodes close behind it, either
// complemented at random, and the last OUTPUTS nodes as outputs.
//
//   aig_gen ANDS FILE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3 || std::atoll(argv[1]) <= 0) {
    std::fputs("usage: aig_gen ANDS FILE\n", stderr);
    return 2;
  }
  const std::uint64_t ands = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t inputs = 1024;
  const std::uint64_t outputs = 1024;
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) return 2;
  static char buffer[1 << 20];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  std::fprintf(file, "aig %llu %llu 0 %llu %llu\n", static_cast<unsigned long long>(inputs + ands),
               static_cast<unsigned long long>(inputs), static_cast<unsigned long long>(outputs),
               static_cast<unsigned long long>(ands));
  const std::uint64_t last = inputs + ands;
  for (std::uint64_t k = 0; k < outputs; ++k) {
    std::fprintf(file, "%llu\n", static_cast<unsigned long long>(2 * (last - k)));
  }
  std::mt19937_64 rng(20261222);
  auto varint = [&](std::uint64_t x) {
    while (x >= 0x80) {
      std::fputc(static_cast<int>((x & 0x7f) | 0x80), file);
      x >>= 7;
    }
    std::fputc(static_cast<int>(x), file);
  };
  for (std::uint64_t k = 0; k < ands; ++k) {
    const std::uint64_t var = inputs + k + 1;
    const std::uint64_t window = var - 1 < 2000 ? var - 1 : 2000;
    std::uint64_t a = 2 * (var - 1 - rng() % window) + (rng() & 1);
    std::uint64_t b = 2 * (var - 1 - rng() % window) + (rng() & 1);
    if (a < b) std::swap(a, b);
    varint(2 * var - a);
    varint(a - b);
  }
  std::fputs("c\naig_gen\n", file);
  return std::fclose(file) == 0 ? 0 : 1;
}
