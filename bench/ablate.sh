#!/usr/bin/env bash
# What each speed trick gains: for every switch in the list below, builds
# pathspan without that trick (Release, a build directory of its own) and
# times it against the normal build in pairs, one run of each in turn, on
# hyp, the random DAG of 10^7 gates and the same DAG with its node numbers
# permuted. Prints per row the median wall time of each build and the median
# of the pairs' ratios (without / with): the trick's gain is that ratio
# minus one. A trick under 5% on every row does not pay for itself.
#
# --record also writes the rows, dated, to docs/speed_tricks.md: the one
# table of figures that the tricks' comments and docs/architecture.md cite.
# hyp is read from the shared circuits (--shared DIR, by default
# ../shared/circuits beside the checkout) and left out where it is absent.
# --gates N makes the random DAGs N gates instead of 10^7, for a run that
# must end sooner (on a loaded machine the renumbered 10^7 DAG takes most of
# a minute per run).
#
#   bench/ablate.sh [--pairs N] [--gates N] [--record] [--shared DIR] [BUILD_ROOT]
#                   (default: build-ablate, 5 pairs, 10^7 gates)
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
gates=10000000
record=0
shared=$root/../shared/circuits
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2 && shift ;;
    --gates) gates=$2 && shift ;;
    --record) record=1 ;;
    --shared) shared=$2 && shift ;;
    *) break ;;
  esac
  shift
done
out=$(realpath -m "${1:-$root/build-ablate}")
mkdir -p "$out"

configure() {  # DIR [-DOPTION=ON]
  cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=Release -DPATHSPAN_BUILD_TESTS=OFF "${@:2}" >/dev/null
  cmake --build "$1" -j4 --target pathspan >/dev/null
}
# The commit the builds are made from, named before anything is built.
commit=$(git -C "$root" describe --always --dirty)
configure "$out/normal"
cmake --build "$out/normal" -j4 --target pathspan_bench circuit_gen >/dev/null
bench=$out/normal/bench/pathspan_bench
normal=$out/normal/app/pathspan

data=$out/circuits
mkdir -p "$data"
dag=$data/dag-$gates.gate
renumbered=$data/dag-$gates-renumbered.gate
# Written whole before use: a run stopped half-way leaves no file behind.
[ -s "$dag" ] || { "$out/normal/bench/circuit_gen" dag "$gates" "$dag.part" && mv "$dag.part" "$dag"; }
[ -s "$renumbered" ] || {
  "$out/normal/bench/circuit_gen" dag "$gates" "$renumbered.part" --renumber &&
    mv "$renumbered.part" "$renumbered"
}
files=("$dag" "$renumbered")
hyp=$shared/epfl/hyp.gate
[ -f "$hyp" ] && files=("$hyp" "${files[@]}")

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

rows=$out/rows.md
: >"$rows"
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
      -v rows="$rows" 'BEGIN {
        printf "%-34s %-20s %9.3f %9.3f %+7.1f%%\n", s, n, a, b, 100 * (r - 1)
        printf "| `%s` | %s | %.3f | %.3f | %+.1f%% |\n", s, n, a, b, 100 * (r - 1) >>rows
      }'
  done
done

[ $record = 1 ] || exit 0
table=$root/docs/speed_tricks.md
{
  echo "# What each speed trick gains"
  echo
  echo "Written by \`bench/ablate.sh --record\` on $(date -u '+%Y-%m-%d %H:%M UTC'), at commit"
  echo "$commit, on $(nproc) cores of"
  echo "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1 | tr -s ' ')."
  echo "For each switch, pathspan built without that trick (Release) is timed against"
  echo "the normal build in $pairs pairs of whole runs, one of each in turn: the times"
  echo "are the medians in seconds, the gain the median of the pairs' ratios"
  echo "(without / with) minus one. The circuits: hyp from the EPFL set (where the"
  echo "shared circuits were there), a random DAG of $gates gates (\`dag-$gates\`),"
  echo "and that DAG with its node numbers permuted. The machine is shared: a gain"
  echo "within a few per cent of zero is noise."
  echo
  echo "| switch | circuit | without (s) | with (s) | gain |"
  echo "| --- | --- | ---: | ---: | ---: |"
  cat "$rows"
} >"$table"
echo "written: $table"
