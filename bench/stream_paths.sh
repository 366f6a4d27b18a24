#!/usr/bin/env bash
# Benchmark: how soon a huge gatepaths query starts to arrive, and the
# memory it holds. On a random 10^6-gate DAG, under a 3 GB address-space cap,
# `--top 100000000 --format json` and `--per-endpoint 1000000 --format csv`
# each have their first megabyte read, then the pipe is closed; a row gives
# the seconds until that megabyte arrived, the process's peak resident
# memory and its exit (141: ended by the closed pipe, as a stream should be;
# 1 with "out of memory": the paths were gathered before any was written).
#
#   bench/stream_paths.sh [--baseline OLD_GATEPATHS] [BUILD_DIR]   (default: build-bench)
#
# --baseline runs another gatepaths binary on the same queries, in turn
#   with this one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
baseline=
if [ "${1:-}" = --baseline ]; then
  baseline=$(realpath "$2")
  shift 2
fi
build=$(realpath -m "${1:-$root/build-bench}")
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPATHSPAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target gatepaths circuit_gen >/dev/null
gatepaths=$build/tools/gatepaths/gatepaths
data=$build/bench-data
mkdir -p "$data"
dag=$data/dag-1e6.gate
[ -s "$dag" ] || "$build/bench/circuit_gen" dag 1000000 "$dag"

cap_kb=3000000
megabyte=1048576
timeout=120

# One row: LABEL BINARY ARGS...
row() {
  local label=$1 binary=$2
  shift 2
  local log
  log=$(mktemp)
  local start end
  start=$(date +%s.%N)
  (
    ulimit -v "$cap_kb"
    timeout "$timeout" /usr/bin/time -f "%M %x" -o "$log.time" "$binary" "$@" "$dag" 2>"$log" |
      head -c "$megabyte" | wc -c >"$log.bytes"
  ) || true
  end=$(date +%s.%N)
  local bytes rss status
  bytes=$(cat "$log.bytes")
  # /usr/bin/time writes "Command terminated by signal 13" before the figures.
  rss=$(tail -1 "$log.time" | cut -d' ' -f1)
  status=$(tail -1 "$log.time" | cut -d' ' -f2)
  if grep -q "signal 13" "$log.time"; then status=141; fi
  printf '%-10s %-40s %10s %12s %12s %8s  %s\n' "$label" "$*" "$bytes" \
    "$(echo "$end - $start" | bc | sed 's/^\./0./')" "$((rss / 1024))" "$status" \
    "$(head -c 60 "$log" | tr '\n' ' ')"
  rm -f "$log" "$log.time" "$log.bytes"
}

printf '%-10s %-40s %10s %12s %12s %8s  %s\n' binary query bytes "first MB s" "peak MB" exit \
  "standard error"
for query in "--top 100000000 --format json" "--per-endpoint 1000000 --format csv"; do
  # shellcheck disable=SC2086  # the query is words
  row this "$gatepaths" $query
  if [ -n "$baseline" ]; then
    # shellcheck disable=SC2086
    row baseline "$baseline" $query
  fi
done
