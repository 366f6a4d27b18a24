#!/usr/bin/env bash
# Builds the gate file fuzz target with clang (libFuzzer, ASan, UBSan) and
# runs it for a while on a corpus gathered from the fixtures, the examples and
# slices of the shared benchmark circuits.
#
# usage: tests/fuzz/run.sh [SECONDS [WORKERS]]
#   PATHSPAN_FUZZ_BUILD  build folder (default build-fuzz under the repository)
#   PATHSPAN_CIRCUITS    shared benchmark circuits (default ../shared/circuits)
# Fails when any crash, leak, timeout or out-of-memory input was found; those
# inputs are kept in $PATHSPAN_FUZZ_BUILD/findings.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
seconds=${1:-60}
workers=${2:-2}
build=${PATHSPAN_FUZZ_BUILD:-$root/build-fuzz}
mkdir -p "$build/findings" "$build/corpus"

cxx=${CXX_FUZZ:-clang++}
sources=("$root"/index/*.cpp "$root"/reader/*.cpp "$root"/analysis/*.cpp
  "$root"/tests/fuzz/gate_file_fuzzer.cpp)
echo "== building $build/gate_file_fuzzer"
"$cxx" -std=c++20 -g -O1 -Wall -Wextra -Wpedantic -Werror -I"$root" \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
  "${sources[@]}" -o "$build/gate_file_fuzzer"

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

rm -f "$build"/findings/* "$build"/fuzz-*.log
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
echo "== fuzzing found nothing"
