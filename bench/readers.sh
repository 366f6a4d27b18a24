#!/usr/bin/env bash
# Benchmark: netlist2gate on inputs whose size once cost quadratic time:
# one cell of 10^6 pins, connected by name; one function naming 200,000
# pins; and 40,000 distinct six-input covers with and without --keep-cells.
# The inputs are generated under the build folder; each row is the wall
# time and the peak memory of one run (/usr/bin/time), and with --baseline
# the same of another netlist2gate binary run on the same files beside it.
# A run is stopped after 300 s.
#
#   bench/readers.sh [--baseline OLD_NETLIST2GATE] [BUILD_DIR]   (default: build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
baseline=
if [ "${1:-}" = --baseline ]; then
  baseline=$(realpath "$2")
  shift 2
fi
build=$(realpath -m "${1:-$root/build-bench}")
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPATHSPAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target netlist2gate >/dev/null
tool=$build/tools/netlist2gate/netlist2gate
work=$build/readers
mkdir -p "$work"

# A cell of N input pins and an output whose function names the first
# NAMED of them, and an instance that connects every pin by name.
wideCell() {  # wideCell N NAMED STEM
  awk -v n="$1" -v named="$2" -v lib="$work/$3.lib" -v v="$work/$3.v" 'BEGIN {
    printf "library (wide) {\n cell (W) {\n" >lib
    for (i = 0; i < n; i++) printf "  pin (P%d) { direction : input; }\n", i >lib
    printf "  pin (Y) { direction : output; function : \"" >lib
    for (i = 0; i < named; i++) printf "%sP%d", (i ? "|" : ""), i >lib
    printf "\"; }\n }\n}\n" >lib
    printf "module m(a, y);\n input a;\n output y;\n W u (" >v
    for (i = 0; i < n; i++) printf ".P%d(a), ", i >v
    printf ".Y(y));\nendmodule\n" >v
  }'
}
# COUNT covers of six of 64 inputs, each a random table of 64 rows.
covers() {  # covers COUNT STEM
  awk -v n="$1" 'BEGIN {
    srand(7)
    printf ".model k\n.inputs"
    for (i = 0; i < 64; i++) printf " i%d", i
    printf "\n.outputs"
    for (k = 0; k < n; k++) printf " o%d", k
    printf "\n"
    for (k = 0; k < n; k++) {
      for (i = 0; i < 64; i++) used[i] = 0
      line = ".names"
      for (j = 0; j < 6; j++) {
        do { x = int(rand() * 64) } while (used[x])
        used[x] = 1
        line = line " i" x
      }
      print line " o" k
      for (m = 0; m < 64; m++) {
        if (rand() < 0.5) continue
        row = ""
        for (b = 0; b < 6; b++) row = row (int(m / 2 ^ b) % 2)
        print row " 1"
      }
    }
    print ".end"
  }' >"$work/$2.blif"
}
wideCell 1000000 4 pins
wideCell 200000 200000 names
covers 40000 covers

# Wall time and peak memory of one run of TOOL ARGS, stopped after $limit s.
limit=300
figures() {
  local out
  out=$(/usr/bin/time -f '%x %e s %M KB' timeout "$limit" "$@" 2>&1 >/dev/null | tail -n 1) || true
  case $out in
    124\ *) echo "stopped after $limit s" ;;
    *) echo "${out#* }" ;;
  esac
}
# One row: NAME, then the arguments after the tool.
row() {
  local name=$1
  shift
  if [ -n "$baseline" ]; then
    printf '%-32s %-20s baseline %s\n' "$name" "$(figures "$tool" "$@")" "$(figures "$baseline" "$@")"
  else
    printf '%-32s %s\n' "$name" "$(figures "$tool" "$@")"
  fi
}
echo "== netlist2gate (wall time, peak memory)"
row "10^6 pins in one cell" --liberty "$work/pins.lib" "$work/pins.v" /dev/null
row "200,000 names in one function" --liberty "$work/names.lib" "$work/names.v" /dev/null
row "40,000 covers" "$work/covers.blif" /dev/null
row "40,000 covers, --keep-cells" --keep-cells "$work/covers.blif" /dev/null
