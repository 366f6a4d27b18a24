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

#include "generated_file.h"

int main(int argc, char** argv) {
  std::uint64_t ands = 0;
  std::FILE* file = openGenerated(argc, argv, "usage: aig_gen ANDS FILE\n", ands);
  if (file == nullptr) return 2;
  const std::uint64_t inputs = 1024;
  const std::uint64_t outputs = 1024;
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
