#!/usr/bin/env bash
# Benchmark: builds pathspan in Release mode, writes the generated circuits
# under the build directory, and prints one table row per circuit (generated
# ones and those under ../shared/circuits): pathspan end to end (median of 3
# runs), its peak memory, reading and analysis timed apart in one process,
# `wc -l` on the same file, ABC's read_blif + print_level where installed,
# and gatepaths beside pathspan: `--top 100 --endpoints --format json` and
# `--top 10000` (text), with their times over pathspan's. Then gatecheck
# against pathspan on the 10^7-gate circuit (its bound: 2x).
#
#   bench/run.sh [BUILD_DIR]        (default: build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
runs=3

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPATHSPAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target pathspan pathspan_bench circuit_gen gate2blif aig_gen >/dev/null
# The companions need CLI11 and nlohmann-json; without them their rows are left out.
cmake --build "$build" -j4 --target gatecheck netlist2gate gatepaths >/dev/null 2>&1 || true
gatecheck=$build/tools/gatecheck/gatecheck
pathspan=$build/app/pathspan
gatepaths=$build/tools/gatepaths/gatepaths
bench=$build/bench/pathspan_bench
data=$build/bench-circuits
mkdir -p "$data"
abc=$(command -v berkeley-abc || command -v abc || true)
abcLimit=3000000  # nodes; ABC takes minutes beyond

# name kind gates
generated=(
  "dag-1e4 dag 10000"
  "dag-1e5 dag 100000"
  "dag-1e6 dag 1000000"
  "dag-1e7 dag 10000000"
  "adder-1e6 adder 1000000"
  "multiplier-1e6 multiplier 1000000"
  "chain-1e6+1e6-waiting chain 2000000"
  "fanout-1e6 fanout 1000000"
)
files=()
for entry in "${generated[@]}"; do
  read -r name kind gates <<<"$entry"
  file=$data/$name.gate
  [ -s "$file" ] || "$build/bench/circuit_gen" "$kind" "$gates" "$file"
  files+=("$file")
done
shared=$root/../shared/circuits
if [ -d "$shared" ]; then
  for file in "$shared"/iscas85/*.gate "$shared"/epfl/*.gate; do files+=("$file"); done
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-22s %9s %9s %9s %10s %8s %6s %8s %8s %7s %8s %8s %8s %6s %8s %6s\n' circuit nodes edges \
  "wall s" "nodes/s" "RSS MB" "B/n+e" "read s" "anal s" "anal %" "wc -l s" "ABC s" "gpJ s" "gpJ/ps" \
  "gpK s" "gpK/ps"
for file in "${files[@]}"; do
  name=$(basename "$file" .gate)
  reads=() analyses=()
  for _ in $(seq $runs); do
    read -r nodes edges readS analysisS _ _ _ < <("$bench" phases "$file")
    reads+=("$readS") analyses+=("$analysisS")
  done
  readS=$(printf '%s\n' "${reads[@]}" | median)
  analysisS=$(printf '%s\n' "${analyses[@]}" | median)
  read -r wall rss _ < <("$bench" time $runs "$pathspan" "$file")
  read -r wc _ < <("$bench" time $runs wc -l "$file")
  read -r gpJson _ < <("$bench" time $runs "$gatepaths" --top 100 --endpoints --format json "$file")
  read -r gpTop _ < <("$bench" time $runs "$gatepaths" --top 10000 "$file")
  abcS=-
  if [ -n "$abc" ] && [ "$nodes" -le $abcLimit ]; then
    blif=$data/$name.blif
    [ -s "$blif" ] || "$build/bench/gate2blif" "$file" "$blif"
    read -r abcS _ < <("$bench" time $runs "$abc" -c "read_blif $blif; print_level")
  fi
  awk -v n="$name" -v nodes="$nodes" -v edges="$edges" -v wall="$wall" -v rss="$rss" -v r="$readS" \
    -v a="$analysisS" -v wc="$wc" -v abc="$abcS" -v gj="$gpJson" -v gk="$gpTop" 'BEGIN {
      printf "%-22s %9d %9d %9.3f %10.3g %8.1f %6.1f %8.3f %8.3f %7.1f %8.3f %8s %8.3f %6.2f %8.3f %6.2f\n",
        n, nodes, edges, wall, nodes / wall, rss / 1e6, rss / (nodes + edges), r, a, 100 * a / (r + a), wc,
        abc == "-" ? "-" : sprintf("%.3f", abc), gj, gj / wall, gk, gk / wall }'
done

if [ -x "$gatecheck" ]; then
  file=$data/dag-1e7.gate
  read -r checkWall checkRss _ < <("$bench" time $runs "$gatecheck" "$file")
  read -r spanWall _ < <("$bench" time $runs "$pathspan" "$file")
  awk -v c="$checkWall" -v r="$checkRss" -v p="$spanWall" 'BEGIN {
    printf "gatecheck on dag-1e7: %.3f s (%.1f MB), pathspan %.3f s: %.2fx (bound 2x)\n", c, r / 1e6, p, c / p }'
fi

# Netlist conversion: netlist2gate on binary AIGER files (a generated one of
# 10^7 AND nodes and the EPFL sources), its wall time and peak memory per AND
# node, and pathspan's time on the result. Targets for 10^7 ANDs: under 15 s
# and under 100 bytes per AND; and under twice pathspan's time.
netlist2gate=$build/tools/netlist2gate/netlist2gate
if [ -x "$netlist2gate" ]; then
  aigs=("$data/aig-1e6.aig" "$data/aig-1e7.aig")
  [ -s "$data/aig-1e6.aig" ] || "$build/bench/aig_gen" 1000000 "$data/aig-1e6.aig"
  [ -s "$data/aig-1e7.aig" ] || "$build/bench/aig_gen" 10000000 "$data/aig-1e7.aig"
  [ -d "$shared/epfl-src" ] && for f in "$shared"/epfl-src/hyp.aig "$shared"/epfl-src/div.aig; do
    [ -f "$f" ] && aigs+=("$f")
  done
  echo
  printf '%-22s %10s %9s %8s %7s %11s %7s\n' source ANDs "conv s" "RSS MB" "B/AND" "pathspan s" ratio
  for aig in "${aigs[@]}"; do
    name=$(basename "$aig")
    ands=$(head -c 200 "$aig" | head -1 | awk '{ print $6 }')
    gate=$data/${name%.aig}.converted.gate
    read -r conv rss _ < <("$bench" time $runs "$netlist2gate" "$aig" "$gate")
    read -r timed _ < <("$bench" time $runs "$pathspan" "$gate")
    awk -v n="$name" -v a="$ands" -v c="$conv" -v r="$rss" -v p="$timed" 'BEGIN {
      printf "%-22s %10d %9.3f %8.1f %7.1f %11.3f %7.2f\n", n, a, c, r / 1e6, r / a, p, c / p }'
  done
fi
