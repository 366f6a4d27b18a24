// How long the SDC reader takes on a write_sdc-shaped file of N ports (an
// input delay, a transition and a load each), beside the same file run by a
// bare Tcl interpreter whose commands do nothing: the ratio is what the
// reader adds to Tcl's own cost of running the file.
//
// Usage: sdc_bench [PORTS]   (default 100000)
#include <tcl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/sdc/sdc_reader.h"

namespace {

int nothing(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
  return TCL_OK;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long ports = argc > 1 ? std::atol(argv[1]) : 100000;
  sdc::DesignRecord design;
  design.top = "top";
  design.ports.push_back({"clk", sdc::Direction::Input});
  std::string text =
      "current_design top\ncreate_clock -name clk -period 10.0000 [get_ports {clk}]\n";
  for (long i = 0; i < ports; ++i) {
    const std::string in = "a[" + std::to_string(i) + "]";
    const std::string out = "y[" + std::to_string(i) + "]";
    design.ports.push_back({in, sdc::Direction::Input});
    design.ports.push_back({out, sdc::Direction::Output});
    text +=
        "set_input_delay 1.9200 -clock [get_clocks {clk}] -add_delay [get_ports {" + in + "}]\n";
    text += "set_input_transition 0.1000 [get_ports {" + in + "}]\n";
    text += "set_load -pin_load 0.0100 [get_ports {" + out + "}]\n";
  }

  auto start = std::chrono::steady_clock::now();
  const sdc::ReadResult result = sdc::readSdc(text, "bench.sdc", design);
  const double reader = seconds(start);
  if (!result.ok || result.constraints.inputDelays.size() != static_cast<std::size_t>(ports)) {
    std::fprintf(stderr, "sdc_bench: the file did not read: %s\n", result.error.c_str());
    return 1;
  }

  Tcl_Interp* interp = Tcl_CreateInterp();  // deleted below
  for (const char* name : {"current_design", "create_clock", "get_ports", "get_clocks",
                           "set_input_delay", "set_input_transition", "set_load"}) {
    Tcl_CreateObjCommand(interp, name, nothing, nullptr, nullptr);
  }
  start = std::chrono::steady_clock::now();
  const int status = Tcl_EvalEx(interp, text.data(), static_cast<int>(text.size()), 0);
  const double bare = seconds(start);
  Tcl_DeleteInterp(interp);
  if (status != TCL_OK) return 1;

  std::printf("%ld ports, %ld commands: reader %.3f s, bare Tcl %.3f s, ratio %.2f\n", ports,
              3 * ports + 2, reader, bare, reader / bare);
  return 0;
}
