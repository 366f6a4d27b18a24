#!/usr/bin/env bash
# Benchmark: verilog2gate on ITC-99 RTL (b14, b15 by default) beside
# `yosys -p synth` on the same file, in turn, each run's wall time and peak
# memory from /usr/bin/time, and the ratio of the two. The designs come from
# a copy of the public ccsl-uaegean/ITC99-RTL-Verilog repository (a git
# folder, as `git clone --mirror` makes one) or from a folder of .v files.
#
#   bench/verilog2gate_rtl.sh ITC99_DIR_OR_GIT [BUILD_DIR] [DESIGN...]   (default: build-bench b14 b15)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source_dir=$(realpath "${1:?give the ITC-99 RTL folder or git copy}")
build=$(realpath -m "${2:-$root/build-bench}")
shift $(($# < 2 ? $# : 2))
designs=("$@")
[ ${#designs[@]} -gt 0 ] || designs=(b14 b15)
command -v yosys >/dev/null || { echo "yosys absent: install yosys" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPATHSPAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target verilog2gate netlist2gate >/dev/null
tool=$build/tools/verilog2gate/verilog2gate
work=$build/verilog2gate_rtl
mkdir -p "$work"

# The design's text from the folder or the git copy.
fetchDesign() {  # fetchDesign NAME
  if [ -f "$source_dir/$1.v" ]; then
    cp "$source_dir/$1.v" "$work/$1.v"
  else
    git --git-dir="$source_dir" show "HEAD:$1.v" >"$work/$1.v"
  fi
}
# "SECONDS KB" of one run.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
    echo "failed: $*" >&2
    cat "$work/stderr" >&2
  }
  tail -1 "$work/time"
}

printf '%-6s %28s %28s %16s\n' design "verilog2gate s, MB" "yosys -p synth s, MB" "ratio time, mem"
for design in "${designs[@]}"; do
  fetchDesign "$design"
  read -r ts tk < <(measure "$tool" "$work/$design.v" -o "$work/$design.gate")
  read -r ys yk < <(measure yosys -q -p "read_verilog -sv $work/$design.v; synth")
  awk -v d="$design" -v ts="$ts" -v tk="$tk" -v ys="$ys" -v yk="$yk" 'BEGIN {
    printf "%-6s %20.2f %7.1f %20.2f %7.1f %8.2f %7.2f\n", d, ts, tk / 1024, ys, yk / 1024,
           ts / ys, tk / yk
  }'
done
