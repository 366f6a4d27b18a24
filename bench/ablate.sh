#!/usr/bin/env bash
# What each speed trick gains: for every switch in the list below, builds
# pathspan without that trick (Release, a build directory of its own) and
# times it against the normal build in pairs, one run of each in turn, on
# hyp, the random DAG of 10^7 gates and the same DAG with its node numbers
# permuted. Prints per row the median wall time of each build and the median
# of the pairs' ratios (without / with): the trick's gain is that ratio
# minus one. A trick under 5% on every row does not pay for itself.
#
#   bench/ablate.sh [--pairs N] [BUILD_ROOT]   (default: build-ablate, 5 pairs)
set -euo pipefail

# One PATHSPAN_WITHOUT_<TRICK> option per trick; each folder's CMakeLists.txt
# defines its own.
switches=(
  PATHSPAN_WITHOUT_LITERAL_WAVES
  PATHSPAN_WITHOUT_REACHED_PREFETCH
  PATHSPAN_WITHOUT_POOLS
  PATHSPAN_WITHOUT_HUGE_PAGES
  PATHSPAN_WITHOUT_PAGE_POPULATE
  PATHSPAN_WITHOUT_LOOK_AHEAD
  PATHSPAN_WITHOUT_RECENT_RECORDS
  PATHSPAN_WITHOUT_RIGHT_EDGE
  PATHSPAN_WITHOUT_KEY_COPY
  PATHSPAN_WITHOUT_MEMORY_ORDER
)

root=$(cd "$(dirname "$0")/.." && pwd)
pairs=5
if [ "${1:-}" = --pairs ]; then
  pairs=$2
  shift 2
fi
out=$(realpath -m "${1:-$root/build-ablate}")
mkdir -p "$out"

configure() {  # DIR [-DOPTION=ON]
  cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=Release -DPATHSPAN_BUILD_TESTS=OFF "${@:2}" >/dev/null
  cmake --build "$1" -j4 --target pathspan >/dev/null
}
configure "$out/normal"
cmake --build "$out/normal" -j4 --target pathspan_bench circuit_gen >/dev/null
bench=$out/normal/bench/pathspan_bench
normal=$out/normal/app/pathspan

data=$out/circuits
mkdir -p "$data"
[ -s "$data/dag-1e7.gate" ] || "$out/normal/bench/circuit_gen" dag 10000000 "$data/dag-1e7.gate"
[ -s "$data/dag-1e7-renumbered.gate" ] ||
  "$out/normal/bench/circuit_gen" dag 10000000 "$data/dag-1e7-renumbered.gate" --renumber
files=("$data/dag-1e7.gate" "$data/dag-1e7-renumbered.gate")
hyp=$root/../shared/circuits/epfl/hyp.gate
[ -f "$hyp" ] && files=("$hyp" "${files[@]}")

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-34s %-20s %9s %9s %8s\n' switch circuit "without s" "with s" gain
for switch in "${switches[@]}"; do
  dir=$out/${switch#PATHSPAN_}
  configure "$dir" "-D$switch=ON"
  without=$dir/app/pathspan
  for file in "${files[@]}"; do
    a=() b=() ratios=()
    for _ in $(seq "$pairs"); do
      read -r wa _ < <("$bench" time 1 "$without" "$file")
      read -r wb _ < <("$bench" time 1 "$normal" "$file")
      a+=("$wa") b+=("$wb")
      ratios+=("$(awk -v x="$wa" -v y="$wb" 'BEGIN { print x / y }')")
    done
    awk -v s="$switch" -v n="$(basename "$file" .gate)" -v a="$(printf '%s\n' "${a[@]}" | median)" \
      -v b="$(printf '%s\n' "${b[@]}" | median)" -v r="$(printf '%s\n' "${ratios[@]}" | median)" \
      'BEGIN { printf "%-34s %-20s %9.3f %9.3f %+7.1f%%\n", s, n, a, b, 100 * (r - 1) }'
  done
done
