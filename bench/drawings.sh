#!/usr/bin/env bash
# Drawings that finish: for every circuit under ../shared/circuits, gate2dot's
# drawing (default options, or those given) and Graphviz's `dot -Tsvg` on it,
# one row each: nodes drawn, path nodes folded, gate2dot's and dot's wall
# time. Every dot run must end within 10 s; the script fails otherwise.
#
#   bench/drawings.sh [BUILD_DIR] [GATE2DOT_OPTION...]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
gate2dot=$build/tools/gate2dot/gate2dot
circuits=${PATHSPAN_CIRCUITS:-$root/../shared/circuits}
[ -x "$gate2dot" ] || { echo "drawings.sh: build gate2dot in $build first" >&2; exit 1; }
command -v dot >/dev/null || { echo "drawings.sh: needs Graphviz's dot" >&2; exit 1; }
[ -d "$circuits" ] || { echo "drawings.sh: no circuits in $circuits" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() {  # seconds COMMAND...: runs it, prints its wall time; status 124 past 10 s
  local start end status=0
  start=$(date +%s.%N)
  timeout 10 "$@" >/dev/null 2>&1 || status=$?
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
  return $status
}

failed=0
printf '| circuit | nodes drawn | path nodes folded | gate2dot s | dot -Tsvg s |\n|---|---:|---:|---:|---:|\n'
for gate in "$circuits"/*/*.gate; do
  name=$(basename "$gate" .gate)
  graph=$work/$name.dot
  drawn=$(seconds "$gate2dot" "$@" "$gate" "$graph") || { echo "| $name | gate2dot failed |"; failed=1; continue; }
  nodes=$(grep -cE '^  "[^"]+" \[label=' "$graph" || true)
  folded=$(grep -oE '[0-9]+ more path nodes folded' "$graph" | cut -d' ' -f1 || true)
  if laid=$(seconds dot -Tsvg -o "$work/$name.svg" "$graph"); then :; else laid="$laid (not finished)"; failed=1; fi
  printf '| %s | %s | %s | %s | %s |\n' "$name" "$nodes" "${folded:-0}" "$drawn" "$laid"
done
exit $failed
