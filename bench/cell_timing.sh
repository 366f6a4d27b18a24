#!/bin/sh
# Cell-netlist timing beside OpenSTA's sta: a generated sky130 netlist of N
# instances (bench/cell_netlist_gen) timed by `gatepaths --liberty` and by
# sta with the same ideal clock and port delays, wall time and peak memory
# of each from one run, alternating; then a chain of N inverters, and the
# Liberty read alone.
#
#   bench/cell_timing.sh BUILD_DIR LIBERTY.lib [N]
set -eu
build=$1
lib=$2
n=${3:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/cell_netlist_gen" "$n" "$work/gen.v"
cat > "$work/gen.tcl" <<TCL
read_liberty $lib
read_verilog $work/gen.v
link_design top
create_clock -name clk -period 2 clk
set_input_delay 0 -clock clk [delete_from_list [all_inputs] [get_ports clk]]
set_output_delay 0 -clock clk [all_outputs]
report_checks -path_delay max -digits 6
report_checks -path_delay min -digits 6
TCL
measure() {
  /usr/bin/time -f "%e s %M KB" "$@" > /dev/null 2> "$work/time" || true
  tail -n 1 "$work/time"
}
for round in 1 2; do
  echo "round $round: gatepaths $(measure "$build/tools/gatepaths/gatepaths" --liberty "$lib" --clock-period 2 "$work/gen.v")"
  if command -v sta > /dev/null; then
    echo "round $round: sta       $(measure sta -no_splash -exit "$work/gen.tcl")"
  fi
done
{
  echo "module chain (a, y); input a; output y;"
  i=0
  awk -v n="$n" 'BEGIN { for (k = 0; k < n; ++k) printf "sky130_fd_sc_hd__inv_1 u%d (.A(%s), .Y(%s));\n", k, k ? "n" k : "a", k + 1 == n ? "y" : "n" (k + 1) }'
  echo "endmodule"
} > "$work/chain.v"
echo "chain of $n: gatepaths $(measure "$build/tools/gatepaths/gatepaths" --liberty "$lib" --clock-period 2 "$work/chain.v")"
echo "module empty (a); input a; endmodule" > "$work/empty.v"
echo "Liberty read: gatepaths $(measure "$build/tools/gatepaths/gatepaths" --liberty "$lib" "$work/empty.v")"
