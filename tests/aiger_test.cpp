// AIGER into gate files: a table of small ASCII inputs with their gate files
// or messages, binary files encoded here, and proofs with ABC that converted
// circuits (our own, the EPFL suite, ISCAS-85 .bench) are their sources.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gate_conversion.h"
#include "netlist_proof.h"
#include "test_support.h"
#include "tools/netlist/aiger_reader.h"
#include "tools/netlist/gate_file_writer.h"

namespace {

// Gate file or messages of one in-process conversion; "f" is the file name.
std::string convert(const std::string& bytes, bool binary) {
  netlist::Netlist n;
  netlist::Diagnostics diagnostics("f", "t", nullptr);
  const bool read = binary ? netlist::readAigerBinary(bytes, n, diagnostics)
                           : netlist::readAigerAscii(bytes, n, diagnostics);
  netlist::WriteOptions options;
  options.flipFlopOne = "latch";
  options.flipFlopMany = "latches";
  return writtenOrFailed(read, n, diagnostics, options);
}

struct Case {
  const char* aag;
  const char* result;  // messages, then the gate file or "failed"
};

const Case kAscii[] = {
    // One AND, symbols, a comment section.
    {"aag 3 2 0 1 1\n2\n4\n6\n6 2 4\ni0 a\ni1 b\no0 y\nc\nanything\n",
     "! t from f: 2 inputs, 1 gate, 1 output\n! names: a=1 b=2 y=3\nIN 1 2\n3 AND 1 2\nOUT 3\n"},
    // ANDs in any order; one INV per complemented literal, shared; unnamed ports.
    {"aag 4 2 0 2 2\n2\n4\n9\n7\n8 7 3\n6 2 4\n",
     "! t from f: 2 inputs, 5 gates, 2 outputs\n! names: i0=1 i1=2 o0=7 o1=5\nIN 1 2\n"
     "3 AND 1 2\n4 INV 1\n5 INV 3\n6 AND 4 5\n7 INV 6\nOUT 7 5\n"},
    // Constants fold: AND with 1 is the other operand, with 0 is 0; constant
    // outputs are left out and listed; two outputs on one literal share a node.
    {"aag 4 1 0 4 3\n2\n6\n8\n8\n1\n4 2 1\n6 4 0\n8 3 1\n",
     "f:3: warning: output 'o0' is constant 0; left out\n"
     "f:6: warning: output 'o3' is constant 1; left out\n"
     "! t from f: 1 input, 1 gate, 2 outputs\n! names: i0=1 o1=2 o2=2\n"
     "! constant outputs: o0=0 o3=1\n! output ports: o1=2 o2=2\nIN 1\n2 INV 1\nOUT 2 2\n"},
    // Latches are cut, with or without reset; B entries are outputs; C, J, F ignored.
    {"aag 4 1 2 0 1 1 1 1 1\n2\n4 9 0\n6 4 6\n9\n3\n1\n8\n9\n8 2 6\nl0 q\nb0 bad\n",
     "f:6: warning: 1 invariant constraint ignored\n"
     "f:7: warning: 1 justice property ignored\n"
     "f:9: warning: 1 fairness constraint ignored\n"
     "! t from f: 1 input, 2 gates, 1 output; 2 latches cut\n"
     "! names: i0=1 q=2 l1=3 bad=5\n! cut inputs: 2 3\n! cut outputs: 5 2\n"
     "IN 1 2 3\n4 AND 1 3\n5 INV 4\nOUT 5 5 2\n"},
    // A latch whose next state is constant is an input node and a constant output.
    {"aag 1 0 1 1 0\n2 0\n2\n",
     "f:2: warning: latch 'l0' has the constant next state 0; its output is an input node\n"
     "! t from f: 1 input, 0 gates, 1 output\n! names: l0=1 o0=1\n! constant outputs: l0=0\n"
     "! output ports: o0=1\nIN 1\nOUT 1\n"},
    // Errors.
    {"aig 1 1 0 0 0\n2\n", "f:1: expected the header 'aag M I L O A'\nfailed\n"},
    {"aag 1 1 0\n2\n",
     "f:1: expected the header counts M I L O A [B C J F] (5 to 9 numbers), found 3\nfailed\n"},
    {"aag 2 2 1 0 0\n", "f:1: header: M = 2 is less than I + L + A = 3\nfailed\n"},
    {"aag 1 1 0 1 0\n2\n", "f:3: file ends where an output literal was expected\nfailed\n"},
    {"aag 1 1 0 0 0\n3\n", "f:2: input literal 3 must be even and not 0\nfailed\n"},
    {"aag 1 1 0 0 0\n0\n", "f:2: input literal 0 must be even and not 0\nfailed\n"},
    {"aag 1 1 0 1 0\n2\n4\n", "f:3: output literal 4 out of range (M = 1)\nfailed\n"},
    {"aag 2 2 0 0 0\n2\n2\n", "f:3: variable 1 (literal 2) defined twice\nfailed\n"},
    {"aag 2 1 0 0 1\n2\n2 4 4\n", "f:3: variable 1 (literal 2) defined twice\nfailed\n"},
    {"aag 3 1 0 1 1\n2\n6\n6 2 4\n",
     "f:4: literal 4 uses variable 2, which nothing defines\nfailed\n"},
    {"aag 3 1 0 1 2\n2\n4\n4 6 2\n6 4 2\n",
     "f:4: combinational loop through ANDs 4 -> 6 -> 4\nfailed\n"},
    {"aag 2 1 1 0 0\n2\n4 2 3\n", "f:3: latch reset value 3 is not 0, 1 or the latch 4\nfailed\n"},
    {"aag 1 1 0 0 0\n2\ni1 x\n", "f:3: symbol i1 beyond the 1 declared\nfailed\n"},
    {"aag 1 1 0 0 0\n2\ni0 x\ni0 y\n", "f:4: symbol i0 given twice\nfailed\n"},
    {"aag 1 1 0 0 0\n2\nx0 y\n",
     "f:3: expected a symbol (i, l, o, b, c, j or f and a position) or 'c'\nfailed\n"},
    {"aag 1 1 0 0 0\n2 x\n", "f:2: expected an input literal, found 'x'\nfailed\n"},
    {"aag 99999999 0 0 0 0\n", "f:1: header: M = 99999999 too large for the file\nfailed\n"},
};

TEST(Aiger, AsciiTable) {
  for (const Case& row : kAscii) {
    SCOPED_TRACE(row.aag);
    EXPECT_EQ(convert(row.aag, false), row.result);
  }
  // A symbol fits on a comment line with its number.
  EXPECT_EQ(convert("aag 1 1 0 0 0\n2\ni0 " + std::string(171, 'n') + "\n", false),
            "f:3: symbol longer than 170 characters\nfailed\n");
  const std::string longest(170, 'n');
  EXPECT_NE(convert("aag 1 0 1 1 0\n2 0\n2\nl0 " + longest + "\n", false)
                .find("\n! constant outputs: " + longest + "=0\n"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Binary files.

struct And {
  std::uint32_t rhs0, rhs1;  // rhs0 >= rhs1
};

void varint(std::string& out, std::uint32_t x) {
  while (x >= 0x80) {
    out += static_cast<char>((x & 0x7f) | 0x80);
    x >>= 7;
  }
  out += static_cast<char>(x);
}

// An aig file: I inputs, latches as next-state literals, outputs, ANDs in order.
std::string aig(std::uint32_t inputs, const std::vector<std::uint32_t>& latches,
                const std::vector<std::uint32_t>& outputs, const std::vector<And>& ands,
                const std::string& symbols = "") {
  const std::size_t m = inputs + latches.size() + ands.size();
  std::string out = "aig " + std::to_string(m) + " " + std::to_string(inputs) + " " +
                    std::to_string(latches.size()) + " " + std::to_string(outputs.size()) + " " +
                    std::to_string(ands.size()) + "\n";
  for (std::uint32_t next : latches) out += std::to_string(next) + "\n";
  for (std::uint32_t o : outputs) out += std::to_string(o) + "\n";
  for (std::size_t k = 0; k < ands.size(); ++k) {
    const auto lhs = static_cast<std::uint32_t>(2 * (inputs + latches.size() + k + 1));
    varint(out, lhs - ands[k].rhs0);
    varint(out, ands[k].rhs0 - ands[k].rhs1);
  }
  return out + symbols;
}

// The same circuit as aag.
std::string aag(std::uint32_t inputs, const std::vector<std::uint32_t>& latches,
                const std::vector<std::uint32_t>& outputs, const std::vector<And>& ands,
                const std::string& symbols = "") {
  const std::size_t m = inputs + latches.size() + ands.size();
  std::string out = "aag " + std::to_string(m) + " " + std::to_string(inputs) + " " +
                    std::to_string(latches.size()) + " " + std::to_string(outputs.size()) + " " +
                    std::to_string(ands.size()) + "\n";
  for (std::uint32_t i = 1; i <= inputs; ++i) out += std::to_string(2 * i) + "\n";
  for (std::size_t k = 0; k < latches.size(); ++k) {
    out += std::to_string(2 * (inputs + k + 1)) + " " + std::to_string(latches[k]) + "\n";
  }
  for (std::uint32_t o : outputs) out += std::to_string(o) + "\n";
  for (std::size_t k = 0; k < ands.size(); ++k) {
    out += std::to_string(2 * (inputs + latches.size() + k + 1)) + " " +
           std::to_string(ands[k].rhs0) + " " + std::to_string(ands[k].rhs1) + "\n";
  }
  return out + symbols;
}

// A full adder with a carry latch: sum = a ^ b ^ c, next carry = maj(a, b, c).
const std::vector<And> kAdderAnds = {
    {4, 2}, {5, 3}, {11, 9}, {13, 6}, {12, 7}, {17, 15}, {12, 6}, {18, 8}, {19, 0},
};
const char* kAdderSymbols = "i0 a\ni1 b\nl0 carry\no0 sum\no1 zero\n";

// The gate file of a conversion, without the messages before it.
std::string gateFileOf(const std::string& converted) {
  const std::size_t start = converted.find("! t ");
  return start == std::string::npos ? converted : converted.substr(start);
}

// The aag form of an aig file (without justice or fairness sections): the
// same variables, ANDs decoded in order, symbols and comments as they are.
std::string asciiOf(const std::string& binary) {
  std::istringstream in(binary);
  std::string word;
  std::uint64_t m = 0, i = 0, l = 0, o = 0, a = 0, more[4] = {0, 0, 0, 0};
  std::string header;
  std::getline(in, header);
  std::istringstream fields(header);
  fields >> word >> m >> i >> l >> o >> a;
  for (auto& count : more) fields >> count;
  std::string out = "aag" + header.substr(3) + "\n";
  for (std::uint64_t k = 1; k <= i; ++k) out += std::to_string(2 * k) + "\n";
  std::string line;
  for (std::uint64_t k = 0; k < l; ++k) {
    std::getline(in, line);
    out += std::to_string(2 * (i + k + 1)) + " " + line + "\n";
  }
  for (std::uint64_t k = 0; k < o + more[0] + more[1]; ++k) {
    std::getline(in, line);
    out += line + "\n";
  }
  const auto next = [&] {
    std::uint64_t x = 0;
    for (int shift = 0;; shift += 7) {
      const int c = in.get();
      x |= static_cast<std::uint64_t>(c & 0x7f) << shift;
      if ((c & 0x80) == 0) return x;
    }
  };
  for (std::uint64_t k = 0; k < a; ++k) {
    const std::uint64_t lhs = 2 * (i + l + k + 1);
    const std::uint64_t rhs0 = lhs - next();
    const std::uint64_t rhs1 = rhs0 - next();
    out += std::to_string(lhs) + " " + std::to_string(rhs0) + " " + std::to_string(rhs1) + "\n";
  }
  return out + std::string(std::istreambuf_iterator<char>(in), {});
}

// One numbering rule for both forms: the aag and aig forms of a circuit
// give the same gate file, whatever the order of the aag's AND lines.
TEST(Aiger, BothFormsGiveOneGateFile) {
  const std::string binary = aig(2, {21}, {18, 24}, kAdderAnds, kAdderSymbols);
  const std::string ascii = aag(2, {21}, {18, 24}, kAdderAnds, kAdderSymbols);
  const std::string fromBinary = convert(binary, true);
  const std::string fromAscii = convert(ascii, false);
  // Only the warning's position differs: a byte offset against a line.
  EXPECT_EQ(fromBinary.substr(0, 5), "f:21:");
  EXPECT_EQ(fromAscii.substr(0, 4), "f:6:");
  EXPECT_EQ(gateFileOf(fromBinary), gateFileOf(fromAscii));
  EXPECT_EQ(asciiOf(binary), ascii);
  // The AND lines backwards.
  std::vector<std::string> lines;
  std::istringstream text(ascii);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::reverse(lines.begin() + 6,
               lines.begin() + 6 + static_cast<std::ptrdiff_t>(kAdderAnds.size()));
  std::string shuffled;
  for (const std::string& line : lines) shuffled += line + "\n";
  EXPECT_EQ(gateFileOf(convert(shuffled, false)), gateFileOf(fromAscii));

  // The bundled example and its binary form.
  const std::string toggle = readFile(examplePath("toggle.aag"));
  const std::string symbols = toggle.substr(toggle.find("i0 "));
  EXPECT_EQ(gateFileOf(convert(aig(1, {6}, {5}, {{5, 2}}, symbols), true)),
            gateFileOf(convert(toggle, false)));
}

// The shared EPFL circuits, decoded into their aag form.
TEST(AigerShared, EpflCircuitsGiveOneGateFileInBothForms) {
  if (sharedCircuitPath("").empty()) GTEST_SKIP() << "needs ../shared/circuits beside the checkout";
  for (const char* name : {"adder", "ctrl", "router", "voter"}) {
    SCOPED_TRACE(name);
    const std::string file = readFile(sharedCircuitPath(std::string("epfl-src/") + name + ".aig"));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(gateFileOf(convert(file, true)), gateFileOf(convert(asciiOf(file), false)));
  }
}

TEST(Aiger, BinaryErrorsGiveTheByteOffset) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"aig 3 2 0 1 0\n6\n", "f:0: header: M = 3 is not I + L + A = 2\n"},
      {"aig 3 2 0 1 1\n6\n\x02", "f:17: file ends inside an AND\n"},
      {"aig 3 2 0 1 1\n6\n\x07\x01", "f:16: AND 6: first delta 7 not in 1..6\n"},
      {"aig 3 2 0 1 1\n6\n\x00\x01"s, "f:16: AND 6: first delta 0 not in 1..6\n"},
      {"aig 3 2 0 1 1\n6\n\x02\x05", "f:16: AND 6: second delta 5 exceeds the first input 4\n"},
      {"aig 3 2 0 1 1\n6\n\x82\x80\x80\x80\x10\x00", "f:20: AND delta over 32 bits\n"},
      {"aig 3 2 0 1 1\n6\n\x82\x80\x80\x80\x81\x00", "f:20: AND delta over 32 bits\n"},
      {"aig 2 1 1 0 0\n2 3\n", "f:14: latch reset value 3 is not 0, 1 or the latch 4\n"},
  };
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(convert(bytes, true), message + "failed\n");
  }
  EXPECT_EQ(convert(aig(2, {}, {6}, {{4, 2}}) + "i0 x\n", true),
            "! t from f: 2 inputs, 1 gate, 1 output\n! names: x=1 i1=2 o0=3\n"
            "IN 1 2\n3 AND 1 2\nOUT 3\n");
}

// ---------------------------------------------------------------------------
// Proofs with ABC.

std::string abcOrSkipReason() {
  return abcPath().empty() ? "ABC absent: install berkeley-abc to prove conversions" : "";
}

RunResult netlist2gate(const std::string& path) {
  return runProgram(NETLIST2GATE_EXE, {path});
}

TEST(Aiger, OwnFixturesAreEquivalentToTheirSources) {
  if (!abcOrSkipReason().empty()) GTEST_SKIP() << abcOrSkipReason();
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"adder with a carry latch", aig(2, {21}, {18, 24}, kAdderAnds, kAdderSymbols)},
      {"shared inverters, two outputs on one literal",
       aig(3, {}, {9, 11, 11, 4}, {{5, 3}, {9, 6}, {0, 0}},
           "i0 a\ni1 b\ni2 c\no0 w\no1 x\no2 y\no3 z\n")},
      {"folded constants",
       aig(2, {}, {7, 8, 10}, {{4, 1}, {6, 3}, {7, 0}}, "i0 a\ni1 b\no0 nb\no1 f\no2 zero\n")},
  };
  for (const auto& [name, bytes] : sources) {
    SCOPED_TRACE(name);
    const std::string source = temporaryFile(bytes, ".aig");
    const RunResult run = netlist2gate(source);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(equivalenceFailure(source, run.out), "") << run.out << gateFileAsBlif(run.out);
    // The proof has teeth: one gate changed is caught.
    std::string changed = run.out;
    changed.replace(changed.find(" AND "), 5, " OR ");
    EXPECT_NE(equivalenceFailure(source, changed), "");
    std::remove(source.c_str());
  }
}

std::vector<std::string> filesIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > extension.size() &&
          name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        files.push_back(folder + "/" + name);
      }
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

void proveEach(const std::string& folder, const std::string& extension) {
  if (!abcOrSkipReason().empty()) GTEST_SKIP() << abcOrSkipReason();
  const std::string path = sharedCircuitPath(folder);
  const std::vector<std::string> files =
      path.empty() ? std::vector<std::string>{} : filesIn(path, extension);
  if (files.empty()) {
    GTEST_SKIP() << "needs ../shared/circuits/" << folder << " beside the checkout";
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const RunResult run = netlist2gate(file);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(equivalenceFailure(file, run.out), "");
  }
}

TEST(AigerShared, EpflCircuitsAreEquivalentToTheirSources) {
  proveEach("epfl-src", ".aig");
}

TEST(AigerShared, Iscas85BenchThroughNetlist2gateIsEquivalent) {
  proveEach("iscas85-bench", ".bench");
}

}  // namespace
