// What the readers refuse before memory runs short, and the library files
// they refuse as garbage: compressed libraries cut short, followed by other
// bytes or expanding past their bound, and streams without end; then whole
// runs of netlist2gate on small files that expand to gigabytes, each under
// an address-space cap, each refused with its own message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/netlist/library_file.h"

namespace {

// `text` compressed by gzip, or "" where gzip is absent.
std::string gzipped(const std::string& text) {
  const std::string plain = temporaryFile(text, ".lib");
  const RunResult run = runProgram("/bin/sh", {"-c", "exec gzip -c -n \"$0\"", plain});
  std::remove(plain.c_str());
  return run.status == 0 ? run.out : "";
}

TEST(LibraryFile, CompressedFilesAreWholeOrRefused) {
  const std::string text = "library (l) { cell (X) { } }\n";
  const std::string compressed = gzipped(text);
  if (compressed.empty()) GTEST_SKIP() << "needs gzip on PATH";
  const std::string zeros = gzipped(std::string(std::size_t{4} << 20, '\0'));
  struct Case {
    std::string bytes;
    std::string result;  // the text read, or the message after the file's name
  };
  const Case cases[] = {
      {text, text},
      {compressed, text},
      // Members one after another read as one text, as gzip -d reads them.
      {compressed + compressed, text + text},
      {compressed.substr(0, compressed.size() - 4),
       ": the compressed data is cut short (unexpected end of file)"},
      {compressed.substr(0, 12), ": the compressed data is cut short (unexpected end of file)"},
      {compressed + "\n", ": bytes after the end of the compressed data"},
      {compressed + "garbage", ": bytes after the end of the compressed data"},
      {compressed.substr(0, 10) + "not deflate", ": not valid gzip data: invalid block type"},
      // 4 MiB of zeros from about 4 KB: past a bound of 1 MiB.
      {zeros,
       ": it decompresses to more than 1048576 bytes (the limit: 64 times its compressed size, "
       "at least 1048576)"},
  };
  for (const Case& c : cases) {
    const std::string path = temporaryFile(c.bytes, ".lib.gz");
    std::string read;
    std::string error;
    const bool ok = netlist::readLibraryFile(path, read, error, std::size_t{1} << 20);
    EXPECT_EQ(ok ? read : error, ok ? c.result : "cannot read '" + path + "'" + c.result)
        << c.result;
    std::remove(path.c_str());
  }
  std::string read;
  std::string error;
  EXPECT_FALSE(netlist::readLibraryFile("/dev/zero", read, error, std::size_t{1} << 20));
  EXPECT_EQ(error,
            "cannot read '/dev/zero': more than 1048576 bytes, the limit for a library that is "
            "not a regular file");
  EXPECT_FALSE(netlist::readLibraryFile("/nonexistent.lib", read, error));
  EXPECT_EQ(error, "cannot open '/nonexistent.lib': No such file or directory");
}

// netlist2gate ARGS under a cap of 1 GB of address space.
RunResult underCap(const std::string& arguments) {
  return runProgram("/bin/sh",
                    {"-c", "ulimit -v 1000000 && exec \"$0\" " + arguments, NETLIST2GATE_EXE});
}

// Files of a few kilobytes that name gigabytes once expanded: each ends
// with the reader's own message, not with "out of memory".
TEST(ReaderBounds, ExpansionsAreRefusedUnderAMemoryCap) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory does not fit under the cap";
  const std::string library = dataPath("cells/small.lib");
  // Verilog: 18 levels that each instantiate the one below twice, with
  // 1,000-character instance names.
  std::string verilog = "module l0(a, y); input a; output y; BUF " + std::string(1000, 'b') +
                        " (.A(a), .Z(y)); " + "endmodule\n";
  for (int k = 1; k <= 18; ++k) {
    const std::string below = "l" + std::to_string(k - 1);
    verilog += "module l" + std::to_string(k) + "(a, y); input a; output y; wire t; " + below +
               " " + std::string(1000, 'p') + " (.a(a), .y(t)); " + below + " " +
               std::string(1000, 'q') + " (.a(t), .y(y)); endmodule\n";
  }
  // BLIF: 22 doubling levels over a cover of 61 inputs.
  std::string inputs;
  for (int i = 0; i < 60; ++i) inputs += " i" + std::to_string(i);
  std::string blif = ".model top\n.inputs a\n.outputs y\n.subckt m22 i=a o=y\n.end\n";
  blif += ".model m0\n.inputs i\n.outputs o\n.names i" + inputs + " o\n" + std::string(61, '1') +
          " 1\n.end\n";
  for (int k = 1; k <= 22; ++k) {
    const std::string below = "m" + std::to_string(k - 1);
    blif += ".model m" + std::to_string(k) + "\n.inputs i\n.outputs o\n.subckt " + below +
            " i=i o=t\n.subckt " + below + " i=t o=o\n.end\n";
  }
  // Liberty: one function of 2,200,000 terms.
  std::string terms = "A";
  for (int k = 0; k < 2200000; ++k) terms += k % 2 == 0 ? "|B" : "&A";
  const std::string longFunction =
      "library (x) { cell (F) { pin (A) { direction : input; } pin (B) { direction : input; }\n"
      " pin (Y) { direction : output; function : \"" +
      terms + "\"; } } }\n";
  // And one of 100,000 terms over 16 pins, whose truth table is made a word
  // at a time (once 3.2 GB in all): it reads, and is too long to write.
  std::string pins;
  std::string products;
  std::string connections;
  std::string ports;
  for (int k = 0; k < 16; ++k) {
    const std::string pin = "P" + std::to_string(k);
    pins += " pin (" + pin + ") { direction : input; }";
    connections += "." + pin + "(a" + std::to_string(k) + "), ";
    ports += "a" + std::to_string(k) + ", ";
  }
  for (int k = 0; k < 100000; ++k) {
    products += (k > 0 ? "|P" : "P") + std::to_string(k % 16) + "&P" + std::to_string(k * 7 % 16);
  }
  const std::string wide =
      temporaryFile("library (x) { cell (W) {" + pins +
                        "\n pin (Y) { direction : output; function : \"" + products + "\"; } } }\n",
                    ".lib");
  const std::string wideNetlist =
      temporaryFile("module m(" + ports + "y); input " + ports.substr(0, ports.size() - 2) +
                        "; output y; W u (" + connections + ".Y(y)); endmodule\n",
                    ".v");
  const std::string cellNetlist =
      "module m(a, b, y); input a, b; output y; F u (.A(a), .B(b), .Y(y)); endmodule\n";
  const std::string v = temporaryFile(verilog, ".v");
  const std::string b = temporaryFile(blif, ".blif");
  const std::string lib = temporaryFile(longFunction, ".lib");
  const std::string cells = temporaryFile(cellNetlist, ".v");
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"--liberty " + library + " " + v,
       v + ":9: the hierarchy flattens to more than 69591040 bytes of names\n"},
      {b, b + ":9: the flattened hierarchy is too large (over 67240896 bytes of words)\n"},
      {"--liberty " + lib + " " + cells,
       lib + ":2: the function of pin 'Y' of cell 'F' is not read: longer than 4194304 bytes\n"},
      {"--liberty /dev/zero " + cells,
       "netlist2gate: cannot read '/dev/zero': more than 268435456 bytes, the limit for a "
       "library that is not a regular file\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = underCap(c.arguments + " /dev/null");
    EXPECT_EQ(run.err, c.message) << c.arguments;
    EXPECT_EQ(run.status, 1) << c.arguments;
  }
  const RunResult converted = underCap("--liberty " + wide + " " + wideNetlist + " /dev/null");
  EXPECT_EQ(converted.err, "netlist2gate: a function too long for a `! functions:` line\n");
  EXPECT_EQ(converted.status, 1);
  for (const std::string& path : {v, b, lib, cells, wide, wideNetlist}) std::remove(path.c_str());
}

}  // namespace
