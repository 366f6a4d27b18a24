// The command line the generators share, COUNT FILE: the count, and FILE
// opened for writing behind a large buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

/// FILE opened for writing and `count` set, or null (after printing `usage`
/// when the command line is not COUNT FILE with a positive COUNT).
inline std::FILE* openGenerated(int argc, char** argv, const char* usage, std::uint64_t& count) {
  if (argc != 3 || std::atoll(argv[1]) <= 0) {
    std::fputs(usage, stderr);
    return nullptr;
  }
  count = std::strtoull(argv[1], nullptr, 10);
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) return nullptr;
  static char buffer[1 << 20];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  return file;
}
