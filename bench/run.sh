#!/usr/bin/env bash
# Benchmark: builds pathspan in Release mode, writes the generated circuits
# under the build directory, and prints one table row per circuit (generated
# ones and those under ../shared/circuits): pathspan end to end (median of 3
# runs), its peak memory, reading and analysis timed apart in one process,
# `wc -l` on the same file, and ABC's read_blif + print_level where installed.
# Renumbered rows hold the same circuit as the row before them with its node
# numbers randomly permuted. Then the companions beside pathspan: gatepaths
# (`--top 100 --endpoints --format json` and `--top 10000`; text against JSON
# at `--top 1000000`), gatecheck on the 10^7-gate circuit (its bound: 2x) and
# netlist2gate on AIGER files.
#
#   bench/run.sh [--huge] [--baseline OLD_PATHSPAN] [BUILD_DIR]   (default: build-bench)
#
# --huge runs random DAGs of 10^5 to 10^8 gates only (the last once: about a
#   minute and 15 GB), to show that the time per node stays flat.
# --baseline adds a column with another pathspan binary's wall time on the
#   same files, run in turn with this one, and the ratio of the two.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
huge=0
baseline=
while [ $# -gt 0 ]; do
  case $1 in
    --huge) huge=1 ;;
    --baseline) baseline=$(realpath "$2") && shift ;;
    *) break ;;
  esac
  shift
done
build=$(realpath -m "${1:-$root/build-bench}")
runs=3

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPATHSPAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target pathspan pathspan_bench circuit_gen gate2blif aig_gen floor cell_netlist_gen >/dev/null
# The companions need CLI11 and nlohmann-json; without them their rows are left out.
cmake --build "$build" -j4 --target gatecheck netlist2gate gatepaths >/dev/null 2>&1 || true
gatecheck=$build/tools/gatecheck/gatecheck
gatepaths=$build/tools/gatepaths/gatepaths
pathspan=$build/app/pathspan
bench=$build/bench/pathspan_bench
data=$build/bench-circuits
mkdir -p "$data"
abc=$(command -v berkeley-abc || command -v abc || true)
abcLimit=3000000  # nodes; ABC takes minutes beyond

# name kind gates [--renumber]
generated=(
  "dag-1e4 dag 10000"
  "dag-1e5 dag 100000"
  "dag-1e6 dag 1000000"
  "dag-1e6-renumbered dag 1000000 --renumber"
  "dag-1e7 dag 10000000"
  "dag-1e7-renumbered dag 10000000 --renumber"
  "adder-1e6 adder 1000000"
  "multiplier-1e6 multiplier 1000000"
  "chain-1e6+1e6-waiting chain 2000000"
  "fanout-1e6 fanout 1000000"
)
if [ $huge = 1 ]; then
  generated=("dag-1e5 dag 100000" "dag-1e6 dag 1000000" "dag-1e7 dag 10000000"
    "dag-1e8 dag 100000000")
  # The 10^8 run peaks near 14 GiB; leave room for the page cache and others.
  available=$(awk '/MemAvailable/ { print int($2 / 1048576) }' /proc/meminfo)
  if [ "$available" -lt 17 ]; then
    echo "only $available GiB available: the 10^8-gate DAG needs 17" >&2
    exit 1
  fi
fi
files=()
for entry in "${generated[@]}"; do
  read -r name kind gates renumber <<<"$entry"
  file=$data/$name.gate
  [ -s "$file" ] || "$build/bench/circuit_gen" "$kind" "$gates" "$file" $renumber
  files+=("$file")
done
shared=$root/../shared/circuits
if [ -d "$shared" ] && [ $huge = 0 ]; then
  for file in "$shared"/iscas85/*.gate "$shared"/epfl/*.gate; do files+=("$file"); done
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Runs per figure for circuit NAME: the 10^8-gate one runs once.
runsOf() { case $1 in *1e8*) echo 1 ;; *) echo $runs ;; esac; }

printf '%-22s %9s %9s %9s %8s %8s %6s %8s %8s %7s %7s %8s %8s %8s %6s\n' circuit nodes edges \
  "wall s" "ns/node" "RSS MB" "B/n+e" "read s" "anal s" "anal %" "tear %" "wc -l s" "ABC s" \
  "old s" "/old"
for file in "${files[@]}"; do
  name=$(basename "$file" .gate)
  n=$(runsOf "$name")
  reads=() analyses=() teardowns=()
  for _ in $(seq $n); do
    read -r nodes edges readS analysisS _ _ _ teardownS < <("$bench" phases "$file")
    reads+=("$readS") analyses+=("$analysisS") teardowns+=("$teardownS")
  done
  readS=$(printf '%s\n' "${reads[@]}" | median)
  analysisS=$(printf '%s\n' "${analyses[@]}" | median)
  teardownS=$(printf '%s\n' "${teardowns[@]}" | median)
  oldS=-
  if [ -n "$baseline" ]; then
    olds=() walls=()
    for _ in $(seq $n); do
      read -r w _ < <("$bench" time 1 "$baseline" "$file")
      olds+=("$w")
      read -r w _ < <("$bench" time 1 "$pathspan" "$file")
      walls+=("$w")
    done
    oldS=$(printf '%s\n' "${olds[@]}" | median)
  fi
  read -r wall rss _ < <("$bench" time $n "$pathspan" "$file")
  [ -n "$baseline" ] && wall=$(printf '%s\n' "${walls[@]}" "$wall" | median)
  read -r wc _ < <("$bench" time $n wc -l "$file")
  abcS=-
  if [ -n "$abc" ] && [ "$nodes" -le $abcLimit ]; then
    blif=$data/$name.blif
    [ -s "$blif" ] || "$build/bench/gate2blif" "$file" "$blif"
    read -r abcS _ < <("$bench" time $n "$abc" -c "read_blif $blif; print_level")
  fi
  awk -v n="$name" -v nodes="$nodes" -v edges="$edges" -v wall="$wall" -v rss="$rss" -v r="$readS" \
    -v a="$analysisS" -v t="$teardownS" -v wc="$wc" -v abc="$abcS" -v old="$oldS" 'BEGIN {
      printf "%-22s %9d %9d %9.3f %8.0f %8.1f %6.1f %8.3f %8.3f %7.1f %7.1f %8.3f %8s %8s %6s\n", n,
        nodes, edges, wall, 1e9 * wall / nodes, rss / 1e6, rss / (nodes + edges), r, a,
        100 * a / (r + a), 100 * t / wall, wc, abc == "-" ? "-" : sprintf("%.3f", abc),
        old == "-" ? "-" : sprintf("%.3f", old), old == "-" ? "-" : sprintf("%.2f", wall / old) }'
done

# pathspan beside the floor: whole runs (bounds 2.5x as numbered, 3x
# renumbered) and the delay passes alone (bound 3x). pathspan is timed again
# here, in turn with the floor, so that both sides of each ratio meet the
# machine in the same state. The floor must find the same delays. The last
# two columns hold the pass beside the floor's pass under the wave rule
# (floor --waves): the bound for any pass that keeps the wave order.
floorRows=()
for file in "${files[@]}"; do
  case $(basename "$file") in dag-1e7.gate | dag-1e7-renumbered.gate | dag-1e8.gate) floorRows+=("$file") ;; esac
done
if [ ${#floorRows[@]} -gt 0 ]; then
  echo
  printf '%-22s %9s %9s %7s %9s %9s %7s %9s %7s\n' circuit "wall s" "floor s" ratio "pass s" "floor s" \
    ratio "waves s" ratio
  for file in "${floorRows[@]}"; do
    name=$(basename "$file" .gate)
    n=$(runsOf "$name")
    passes=() floorPasses=() wavePasses=()
    for _ in $(seq $n); do
      read -r _ _ _ analysisS _ < <("$bench" phases "$file")
      read -r longest shortest _ floorPass < <("$build/bench/floor" "$file")
      read -r waveLongest waveShortest _ wavePass < <("$build/bench/floor" --waves "$file")
      passes+=("$analysisS") floorPasses+=("$floorPass") wavePasses+=("$wavePass")
    done
    if [ "$waveLongest $waveShortest" != "$longest $shortest" ]; then
      echo "$name: the floor's wave rule finds $waveLongest and $waveShortest, its pass $longest and $shortest" >&2
    fi
    report=$("$pathspan" "$file")
    if ! grep -qx "Longest delay = $longest, the path is:" <<<"$report" ||
      ! grep -qx "Shortest delay = $shortest, the path is:" <<<"$report"; then
      echo "$name: the floor finds $longest and $shortest, pathspan does not" >&2
    fi
    read -r wall _ < <("$bench" time $n "$pathspan" "$file")
    read -r floorWall _ < <("$bench" time $n "$build/bench/floor" "$file")
    awk -v n="$name" -v w="$wall" -v fw="$floorWall" -v p="$(printf '%s\n' "${passes[@]}" | median)" \
      -v fp="$(printf '%s\n' "${floorPasses[@]}" | median)" \
      -v wp="$(printf '%s\n' "${wavePasses[@]}" | median)" 'BEGIN {
      printf "%-22s %9.3f %9.3f %7.2f %9.3f %9.3f %7.2f %9.3f %7.2f\n", n, w, fw, w / fw, p, fp,
        p / fp, wp, p / wp }'
  done
  # What the index alone costs, stored plainly (no look-ahead, no recent records).
  for file in "${floorRows[@]}"; do
    case $(basename "$file") in *1e8*) continue ;; esac
    read -r inserts lookups < <("$bench" index "$file")
    printf '%s: the index alone, plainly: inserts %.3f s, input look-ups %.3f s\n' \
      "$(basename "$file" .gate)" "$inserts" "$lookups"
  done
fi

# gatepaths beside pathspan on the same files, each time over pathspan's:
# the default report (bound on renumbered files: 1.2x), --top 100 with
# endpoints as JSON, and --top 10000.
if [ -x "$gatepaths" ] && [ $huge = 0 ]; then
  echo
  printf '%-22s %9s %9s %7s %9s %7s %9s %7s\n' circuit "wall s" "gp s" "gp/ps" "gpJ s" "gpJ/ps" \
    "gpK s" "gpK/ps"
  for file in "${files[@]}"; do
    read -r wall _ < <("$bench" time $runs "$pathspan" "$file")
    read -r gpPlain _ < <("$bench" time $runs "$gatepaths" "$file")
    read -r gpJson _ < <("$bench" time $runs "$gatepaths" --top 100 --endpoints --format json "$file")
    read -r gpTop _ < <("$bench" time $runs "$gatepaths" --top 10000 "$file")
    awk -v n="$(basename "$file" .gate)" -v wall="$wall" -v gp="$gpPlain" -v gj="$gpJson" \
      -v gk="$gpTop" 'BEGIN {
      printf "%-22s %9.3f %9.3f %7.2f %9.3f %7.2f %9.3f %7.2f\n", n, wall, gp, gp / wall, gj,
        gj / wall, gk, gk / wall }'
  done
fi

# Chosen paths on hyp: the worst path into each endpoint with the endpoint
# rows against pathspan (bound 1.5x), and --top 100 through the node halfway
# along pathspan's longest path against --top 100 unconstrained (bound 2x).
hyp=$shared/epfl/hyp.gate
if [ -x "$gatepaths" ] && [ $huge = 0 ] && [ -f "$hyp" ]; then
  middle=$("$pathspan" "$hyp" | awk '/^Longest/ { on = 1; next } /^$/ { on = 0 } on { print $2 }' |
    awk '{ node[NR] = $1 } END { print node[int((NR + 1) / 2)] }')
  read -r wall _ < <("$bench" time $runs "$pathspan" "$hyp")
  read -r each _ < <("$bench" time $runs "$gatepaths" --per-endpoint 1 --endpoints "$hyp")
  read -r plain _ < <("$bench" time $runs "$gatepaths" --top 100 "$hyp")
  read -r through _ < <("$bench" time $runs "$gatepaths" --top 100 --through "$middle" "$hyp")
  awk -v w="$wall" -v e="$each" -v p="$plain" -v t="$through" -v m="$middle" 'BEGIN {
    printf "gatepaths on hyp: --per-endpoint 1 --endpoints %.3f s, %.2fx pathspan (bound 1.5x)\n", e, e / w
    printf "gatepaths on hyp: --top 100 --through %s %.3f s, %.2fx --top 100 (bound 2x)\n", m, t, t / p }'
fi

# The HTML page on hyp against the compact JSON of the same options
# (--top 100 --endpoints): writing time (bound 1x), size (bound 2x) and,
# where node and chromium are installed, the time headless Chromium takes to
# load and render it (bound 2 s).
if [ -x "$gatepaths" ] && [ $huge = 0 ] && [ -f "$hyp" ]; then
  read -r htmlWall _ < <("$bench" time $runs "$gatepaths" --top 100 --endpoints --format html "$hyp")
  read -r jsonWall _ < <("$bench" time $runs "$gatepaths" --top 100 --endpoints --format json "$hyp")
  "$gatepaths" --top 100 --endpoints --format html "$hyp" >"$build/hyp.html"
  htmlBytes=$(wc -c <"$build/hyp.html")
  jsonBytes=$("$gatepaths" --top 100 --endpoints --format json "$hyp" | wc -c)
  opened=-
  if command -v node >/dev/null && command -v chromium >/dev/null; then
    opened=$(node "$root/tests/html/check_pages.mjs" --open-time "$build/hyp.html")
  fi
  awk -v hw="$htmlWall" -v jw="$jsonWall" -v hb="$htmlBytes" -v jb="$jsonBytes" -v o="$opened" 'BEGIN {
    printf "gatepaths --format html on hyp: %.3f s, %.2fx json (bound 1x); %.1f MB, %.2fx json (bound 2x); opens in %s ms (bound 2000)\n",
      hw, hw / jw, hb / 1e6, hb / jb, o }'
fi

# gatepaths writes its reports as the paths are found: --top 10^6 on the
# 10^6-gate DAG in text against JSON (bound: 1.5x in time and in memory), and
# the compact JSON's size against the text's on hyp at --top 10^5.
if [ -x "$gatepaths" ] && [ $huge = 0 ]; then
  file=$data/dag-1e6.gate
  read -r textWall textRss _ < <("$bench" time 1 "$gatepaths" --top 1000000 "$file")
  read -r jsonWall jsonRss _ < <("$bench" time 1 "$gatepaths" --top 1000000 --format json "$file")
  awk -v tw="$textWall" -v tr="$textRss" -v jw="$jsonWall" -v jr="$jsonRss" 'BEGIN {
    printf "gatepaths --top 1e6 on dag-1e6: text %.1f s %.0f MB, json %.1f s %.0f MB: %.2fx time, %.2fx memory (bound 1.5x)\n",
      tw, tr / 1e6, jw, jr / 1e6, tw / jw, tr / jr }'
  hyp=$shared/epfl/hyp.gate
  if [ -f "$hyp" ]; then
    textBytes=$("$gatepaths" --top 100000 "$hyp" | wc -c)
    jsonBytes=$("$gatepaths" --top 100000 --format json "$hyp" | wc -c)
    awk -v t="$textBytes" -v j="$jsonBytes" 'BEGIN {
      printf "gatepaths --top 1e5 on hyp: text %.0f MB, json %.0f MB: %.2fx\n", t / 1e6, j / 1e6, j / t }'
  fi
fi

if [ -x "$gatecheck" ] && [ $huge = 0 ]; then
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
if [ -x "$netlist2gate" ] && [ $huge = 0 ]; then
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

# Standard cells: netlist2gate --liberty on a generated sky130 netlist of 10^6
# instances (one in 8 a tap cell, one in 16 a flip-flop), its wall time and
# peak memory per instance. Targets: under 5 s and under 300 bytes per instance.
sky130=$shared/cells/sky130hd_tt.lib.gz
if [ -x "$netlist2gate" ] && [ $huge = 0 ] && [ -f "$sky130" ]; then
  cells=$data/cells-1e6.v
  [ -s "$cells" ] || "$build/bench/cell_netlist_gen" 1000000 "$cells"
  read -r conv rss _ < <("$bench" time $runs "$netlist2gate" --liberty "$sky130" "$cells" "$data/cells-1e6.gate")
  awk -v c="$conv" -v r="$rss" 'BEGIN {
    printf "\nnetlist2gate --liberty on 10^6 sky130 cells: %.3f s, %.1f MB, %.0f B per instance\n", c, r / 1e6, r / 1e6 }'
fi
