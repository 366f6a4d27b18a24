#!/usr/bin/env bash
# Benchmark: builds pathspan in Release mode, writes the generated circuits
# under the build directory, and prints one table row per circuit (generated
# ones and those under ../shared/circuits): pathspan end to end (median of 3
# runs), its peak memory, reading and analysis timed apart in one process,
# `wc -l` on the same file, ABC's read_blif + print_level where installed,
# and gatepaths beside pathspan: `--top 100 --endpoints --format json` and
# `--top 10000` (text), with their times over pathspan's.
#
#   bench/run.sh [BUILD_DIR]        (default: build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
runs=3

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPATHSPAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target pathspan gatepaths pathspan_bench circuit_gen gate2blif >/dev/null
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
