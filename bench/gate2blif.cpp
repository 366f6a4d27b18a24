// Writes a gate file as BLIF, so that ABC can read the same circuit as a peer
// in the benchmark. Knows the clean gate files the benchmark uses (one
// statement per line, every name declared before use), not every odd byte
// the pathspan reader accepts.
//
//   gate2blif FILE.gate FILE.blif
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The cover of one gate type over `n` inputs, one row per line.
std::string cover(const std::string& type, std::size_t n) {
  std::string rows;
  auto row = [&](const std::string& bits) { rows += bits + " 1\n"; };
  if (type == "INV") {
    row("0");
  } else if (type == "AND") {
    row(std::string(n, '1'));
  } else if (type == "NOR") {
    row(std::string(n, '0'));
  } else if (type == "OR" || type == "NAND") {
    for (std::size_t i = 0; i < n; ++i) {
      std::string bits(n, '-');
      bits[i] = type == "OR" ? '1' : '0';
      row(bits);
    }
  } else {  // XOR, XNOR: the odd or even minterms
    const bool odd = type == "XOR";
    for (unsigned long m = 0; m < (1ul << n); ++m) {
      if ((__builtin_popcountl(m) % 2 == 1) != odd) continue;
      std::string bits;
      for (std::size_t i = 0; i < n; ++i) bits += (m >> i) & 1 ? '1' : '0';
      row(bits);
    }
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: gate2blif FILE.gate FILE.blif\n", stderr);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  std::FILE* out = std::fopen(argv[2], "wb");
  if (in == nullptr || out == nullptr) {
    std::fputs("gate2blif: cannot open the files\n", stderr);
    return 2;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  std::vector<std::string> inputs;
  std::set<std::string> inputSet;
  std::vector<std::string> outputs;
  std::set<std::string> outputSet;
  std::string body;  // the .names blocks, written after the interface lines
  char line[4096];
  std::fputs(".model circuit\n", out);
  while (std::fgets(line, sizeof line, in) != nullptr) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '!') continue;
    if (first == "END") break;
    std::string name;
    if (first == "IN") {
      while (words >> name) {
        if (inputSet.insert(name).second) inputs.push_back(name);
      }
    } else if (first == "OUT") {
      while (words >> name) {
        if (outputSet.insert(name).second) outputs.push_back(name);
      }
    } else {
      std::string type;
      words >> type;
      std::vector<std::string> fanin;
      while (words >> name) fanin.push_back(name);
      body += ".names";
      for (const std::string& f : fanin) body += " n" + f;
      body += " n" + first + "\n" + cover(type, fanin.size());
    }
  }
  std::fputs(".inputs", out);
  for (const std::string& name : inputs) std::fprintf(out, " n%s", name.c_str());
  std::fputs("\n.outputs", out);
  // An input named as an output goes through a buffer of its own.
  for (const std::string& name : outputs)
    std::fprintf(out, inputSet.count(name) ? " o%s" : " n%s", name.c_str());
  std::fputs("\n", out);
  std::fwrite(body.data(), 1, body.size(), out);
  for (const std::string& name : outputs) {
    if (inputSet.count(name))
      std::fprintf(out, ".names n%s o%s\n1 1\n", name.c_str(), name.c_str());
  }
  std::fputs(".end\n", out);
  std::fclose(in);
  return std::fclose(out) == 0 ? 0 : 1;
}
