#!/usr/bin/env bash
# Builds the fuzz targets with clang (the fuzz preset: libFuzzer, ASan, UBSan)
# and runs the gate file target for a while on a corpus gathered from the
# fixtures, the examples and slices of the shared benchmark circuits; every
# other target in fuzzers.txt runs for OTHER_SECONDS on its corpus under
# tests/fuzz/corpus/NAME (and a netlist front end's also on its fixtures under
# tests/data/FORMAT).
#
# usage: tests/fuzz/run.sh [SECONDS [WORKERS [OTHER_SECONDS]]]
#   PATHSPAN_FUZZ_BUILD  build folder (default build-fuzz under the repository)
#   PATHSPAN_CIRCUITS    shared benchmark circuits (default ../shared/circuits)
# Fails when any crash, leak, timeout or out-of-memory input was found; those
# inputs are kept in $PATHSPAN_FUZZ_BUILD/findings.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
seconds=${1:-60}
workers=${2:-2}
other_seconds=${3:-20}
build=${PATHSPAN_FUZZ_BUILD:-$root/build-fuzz}
mkdir -p "$build/findings" "$build/corpus"

echo "== building the fuzz targets in $build"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPATHSPAN_WERROR=ON -DPATHSPAN_FUZZ=ON -DPATHSPAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
mv "$build/tests/fuzz/"*_fuzzer "$build/" 2>/dev/null || true

# Corpus: every small text the project ships, whole, and the heads of the
# shared circuits (also behind the block-boundary filler, see the target).
corpus=$build/corpus
add() {  # add NAME < bytes
  cat >"$corpus/$1"
}
for f in "$root"/tests/data/*.gate "$root"/tests/data/*/*.gate "$root"/examples/*.gate; do
  [ -f "$f" ] || continue
  name=$(echo "${f#"$root"/}" | tr '/' '_')
  add "$name" <"$f"
  { printf '\377\000\001'; cat "$f"; } | add "straddle_$name"
done
shared=${PATHSPAN_CIRCUITS:-$root/../shared/circuits}
if [ -d "$shared" ]; then
  for f in "$shared"/iscas85/*.gate "$shared"/epfl/*.gate; do
    [ -f "$f" ] || continue
    name=$(basename "$f" .gate)
    head -c 3000 "$f" | add "head_$name"
    # A head with an OUT line that names its last gate, so that the analysis runs.
    { head -n 40 "$f"; head -n 40 "$f" | awk '$1 ~ /^[0-9]+$/ {n = $1} END {if (n) print "OUT " n}'; } |
      add "out_$name"
  done
fi

# Random circuits far larger than fuzzed inputs, run once each through the
# same checks: 200000 gates of one to three inputs drawn from the previous W
# nodes (W small: deep; W large: shallow), 500 inputs, 60 outputs.
randomCircuit() {  # randomCircuit GATES W RNG_STATE
  awk -v n="$1" -v w="$2" -v r="$3" 'BEGIN {
    srand(r); ni = 500; split("AND OR NAND NOR XOR XNOR", types, " ")
    for (i = 1; i <= ni; i += 20) { s = "IN"; for (j = i; j < i + 20 && j <= ni; j++) s = s " " j; print s }
    for (g = ni + 1; g <= ni + n; g++) {
      k = 1 + int(rand() * 3); s = g " " (k == 1 ? "INV" : types[1 + int(rand() * 6)])
      lo = g - w < 1 ? 1 : g - w
      for (j = 0; j < k; j++) s = s " " (lo + int(rand() * (g - lo)))
      print s
    }
    for (j = 0; j < 60; j += 15) { s = "OUT"; for (m = 0; m < 15; m++) s = s " " (ni + n - int(rand() * 1000)); print s }
  }'
}
mkdir -p "$build/large"
randomCircuit 200000 50 1 >"$build/large/deep.gate"
randomCircuit 200000 1000 2 >"$build/large/middle.gate"
randomCircuit 200000 100000 3 >"$build/large/shallow.gate"

rm -f "$build"/findings/* "$build"/fuzz-*.log
echo "== large random circuits"
status=0
(cd "$build" && ./gate_file_fuzzer "$build"/large/*.gate >"$build/large.log" 2>&1) || status=$?
grep -E '^Executed' "$build/large.log" || true
if [ "$status" -ne 0 ]; then
  tail -n 40 "$build/large.log" && echo "a large random circuit failed" && exit 1
fi
echo "== fuzzing for $seconds s with $workers workers ($(ls "$corpus" | wc -l) corpus files)"
status=0
# A cycle through number 0 must end promptly: a slow input is a finding.
(cd "$build" && ./gate_file_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -artifact_prefix="$build/findings/" -print_final_stats=1 \
  -jobs="$workers" -workers="$workers" "$corpus") || status=$?
for log in "$build"/fuzz-*.log; do
  [ -f "$log" ] || continue
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ *DONE)' "$log" | tail -n 3 |
    sed "s|^|$(basename "$log"): |"
done
if compgen -G "$build/findings/*" >/dev/null; then
  echo "fuzzing found inputs that fail:" && ls -l "$build"/findings/
  for log in "$build"/fuzz-*.log; do grep -A30 -E 'ERROR|SUMMARY|runtime error' "$log" | head -60; done
  exit 1
fi
[ "$status" -eq 0 ] || { echo "fuzzer exited with status $status"; exit 1; }

while read -r fuzzer; do
  [ "$fuzzer" = gate_file_fuzzer ] && continue
  starts=$root/tests/fuzz/corpus/$fuzzer
  mkdir -p "$build/corpus-$fuzzer"
  [ -d "$starts" ] && cp -r "$starts"/. "$build/corpus-$fuzzer/"
  # A front end's test fixtures (tests/data/FORMAT) join its corpus.
  fixtures=$root/tests/data/${fuzzer%_netlist_fuzzer}
  [ "$fixtures" != "$root/tests/data/$fuzzer" ] && [ -d "$fixtures" ] &&
    find "$fixtures" -maxdepth 1 -type f -exec cp {} "$build/corpus-$fuzzer/" \;
  echo "== $fuzzer for $other_seconds s"
  (cd "$build" && ./"$fuzzer" -max_total_time="$other_seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -artifact_prefix="$build/findings/" -print_final_stats=1 \
    "$build/corpus-$fuzzer" >"$build/$fuzzer.log" 2>&1) || {
    tail -n 40 "$build/$fuzzer.log"
    echo "$fuzzer found an input that fails"
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "$build/$fuzzer.log" | sed "s|^|$fuzzer: |"
done <"$build/fuzzers.txt"
echo "== fuzzing found nothing"
