// Writes a random standard-cell Verilog netlist of sky130_fd_sc_hd cells for
// the Liberty conversion benchmark, as flows write them: named connections,
// Yosys-style net names, a clock, flip-flops among the gates (one in 16
// instances), a tap cell in 8, and each cell fed by nets close behind it.
//
//   cell_netlist_gen INSTANCES FILE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "generated_file.h"

namespace {

struct Cell {
  const char* name;
  const char* inputs[3];
  int count;
  const char* output;
};

constexpr Cell kCells[] = {
    {"sky130_fd_sc_hd__nand2_1", {"A", "B"}, 2, "Y"},
    {"sky130_fd_sc_hd__nor2_1", {"A", "B"}, 2, "Y"},
    {"sky130_fd_sc_hd__a21oi_1", {"A1", "A2", "B1"}, 3, "Y"},
    {"sky130_fd_sc_hd__inv_1", {"A"}, 1, "Y"},
    {"sky130_fd_sc_hd__xor2_1", {"A", "B"}, 2, "X"},
    {"sky130_fd_sc_hd__o21ai_0", {"A1", "A2", "B1"}, 3, "Y"},
    {"sky130_fd_sc_hd__buf_2", {"A"}, 1, "X"},
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t instances = 0;
  std::FILE* file =
      openGenerated(argc, argv, "usage: cell_netlist_gen INSTANCES FILE\n", instances);
  if (file == nullptr) return 2;
  const std::uint64_t inputs = 1024;
  const std::uint64_t outputs = 1024;
  std::fputs("module top (clk, in, out);\n input clk;\n", file);
  std::fprintf(file, " input [%llu:0] in;\n output [%llu:0] out;\n",
               static_cast<unsigned long long>(inputs - 1),
               static_cast<unsigned long long>(outputs - 1));
  // Net k < inputs is in[k]; the others are _k_, each driven by one instance.
  std::uint64_t nets = inputs;
  std::mt19937_64 random(1);
  const auto net = [&](std::uint64_t k) {
    static char text[32];
    if (k < inputs) {
      std::snprintf(text, sizeof text, "in[%llu]", static_cast<unsigned long long>(k));
    } else {
      std::snprintf(text, sizeof text, "_%llu_", static_cast<unsigned long long>(k));
    }
    return text;
  };
  const auto source = [&] {
    const std::uint64_t back = 1 + random() % 64;
    return nets > back ? nets - back : random() % nets;
  };
  for (std::uint64_t i = 0; i < instances; ++i) {
    if (i % 8 == 7) {
      std::fprintf(file, " sky130_fd_sc_hd__tapvpwrvgnd_1 TAP_%llu ();\n",
                   static_cast<unsigned long long>(i));
      continue;
    }
    std::fprintf(file, " wire _%llu_;\n", static_cast<unsigned long long>(nets));
    if (i % 16 == 5) {
      std::fprintf(file, " sky130_fd_sc_hd__dfxtp_1 _i%llu_ (.CLK(clk), .D(%s), ",
                   static_cast<unsigned long long>(i), net(source()));
      std::fprintf(file, ".Q(_%llu_));\n", static_cast<unsigned long long>(nets));
      ++nets;
      continue;
    }
    const Cell& cell = kCells[random() % (sizeof kCells / sizeof kCells[0])];
    std::fprintf(file, " %s _i%llu_ (", cell.name, static_cast<unsigned long long>(i));
    for (int k = 0; k < cell.count; ++k)
      std::fprintf(file, ".%s(%s), ", cell.inputs[k], net(source()));
    std::fprintf(file, ".%s(_%llu_));\n", cell.output, static_cast<unsigned long long>(nets));
    ++nets;
  }
  for (std::uint64_t k = 0; k < outputs; ++k) {
    std::fprintf(file, " assign out[%llu] = %s;\n", static_cast<unsigned long long>(k),
                 net(nets - 1 - k));
  }
  std::fputs("endmodule\n", file);
  return std::fclose(file) == 0 ? 0 : 1;
}
