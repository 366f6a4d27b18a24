#!/usr/bin/env bash
# Large, deep and odd inputs for the built pathspan, generated here at run
# time: million-gate chains and fan-outs, very long lines, huge numbers, NUL
# and CR bytes, cycles through number 0, memory exhaustion, unwritable
# output and operands that are not regular files. Each case prints its size
# and time; the run fails on the first case whose output or status is wrong.
#
# usage: tests/stress/run.sh [PATHSPAN] [--full]
#   --full runs the shapes on which a literal wave-by-wave analysis is
#   quadratic (many nodes waiting while a long chain completes) at a million
#   gates instead of a hundred thousand.
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=$(realpath "${1:-build/app/pathspan}")
full=0
[ "${2:-}" = --full ] && full=1
[ -x "$exe" ] || { echo "no executable $exe"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
N=1000000
worked=examples/worked.gate

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# run NAME FILE [ARGS...]: pathspan on FILE with a small stack, so that any
# recursion as deep as the circuit fails, and a time limit, so that a hang
# fails too (status 124); output in $work/NAME.{out,err}.
run() {
  local name=$1
  shift
  local start
  start=$(now)
  status=0
  timeout 120 bash -c 'ulimit -s 1024 && exec "$@"' _ "$exe" "$@" >"$work/$name.out" \
    2>"$work/$name.err" || status=$?
  seconds=$(elapsed "$start")
  lines=$(wc -l <"$work/$name.out")
  if [ -s "$work/$name.err" ]; then
    fail "$name: wrote to stderr:"
    head -c 600 "$work/$name.err" || true
  fi
}

report() {  # report NAME FILE: one line of figures
  local size
  size=$(stat -c %s "$2" 2>/dev/null || echo 0)
  printf '%-28s %10s bytes in %7s lines out %6ss status %s\n' "$1" "$size" "$lines" "$seconds" "$status"
}

# expect NAME FILE STATUS TEXT: whole stdout and status
expect() {
  run "$1" "$2"
  report "$1" "$2"
  [ "$status" -eq "$3" ] || fail "$1: status $status, expected $3"
  printf '%b' "$4" >"$work/$1.want"
  if ! cmp -s "$work/$1.out" "$work/$1.want"; then
    fail "$1: stdout differs"
    diff <(head -c 2000 "$work/$1.out" | od -c) <(head -c 2000 "$work/$1.want" | od -c) | head -20 || true
  fi
}

# expect_long NAME FILE LINES HEAD TAIL: a report too long to spell out
expect_long() {
  run "$1" "$2"
  report "$1" "$2"
  [ "$status" -eq 0 ] || fail "$1: status $status"
  [ "$lines" -eq "$3" ] || fail "$1: $lines lines, expected $3"
  printf '%b' "$4" >"$work/$1.want"
  cmp -s <(head -c "$(stat -c %s "$work/$1.want")" "$work/$1.out") "$work/$1.want" ||
    fail "$1: head differs: $(head -n 4 "$work/$1.out" | tr '\n' '|')"
  printf '%b' "$5" >"$work/$1.want"
  cmp -s <(tail -c "$(stat -c %s "$work/$1.want")" "$work/$1.out") "$work/$1.want" ||
    fail "$1: tail differs: $(tail -n 4 "$work/$1.out" | tr '\n' '|')"
}

chainReport() {  # chainReport FIRST LAST DELAY: head and tail of a chain's report
  chainHead="\nLongest delay = $3, the path is:\n   Input $1\n"
  chainTail="   Gate  $2\n\n"
}

wreport="\nLongest delay = 7, the path is:\n   Input 2\n   Gate  5\n   Gate  6\n"
wreport+="\nShortest delay = 4, the path is:\n   Input 2\n   Gate  5\n\n"
notRead="Error on reading file !!\n"

echo "== deep: chains of a million gates"
awk -v n=$N 'BEGIN { print "IN 1"; for (i = 2; i <= n + 1; i++) print i " INV " i - 1; print "OUT " n + 1 }' \
  >"$work/chain.gate"
chainReport 1 $((N + 1)) $((2 * N))
expect_long chain "$work/chain.gate" $((2 * N + 7)) "$chainHead   Gate  2\n" "$chainTail"
sed -n "$((N + 5))p" "$work/chain.out" | grep -qx "Shortest delay = $((2 * N)), the path is:" ||
  fail "chain: shortest heading not where expected"
# Numbered downwards, so that the index is filled in descending order.
awk -v n=$N 'BEGIN { print "IN " n + 1; for (i = n; i >= 1; i--) print i " INV " i + 1; print "OUT 1" }' \
  >"$work/chain-down.gate"
chainReport $((N + 1)) 1 $((2 * N))
expect_long chain-down "$work/chain-down.gate" $((2 * N + 7)) "$chainHead   Gate  $N\n" "$chainTail"
# CR LF line ends and no line feed at the end: the same report.
awk -v n=$N 'BEGIN { ORS = "\r\n"; print "IN 1"; for (i = 2; i <= n + 1; i++) print i " INV " i - 1;
  printf "OUT %d", n + 1 }' >"$work/chain-crlf.gate"
chainReport 1 $((N + 1)) $((2 * N))
expect_long chain-crlf "$work/chain-crlf.gate" $((2 * N + 7)) "$chainHead   Gate  2\n" "$chainTail"
cmp -s "$work/chain.out" "$work/chain-crlf.out" || fail "chain-crlf: report differs from chain"
# Read through a pipe.
run chain-pipe <(cat "$work/chain.gate")
report chain-pipe "$work/chain.gate"
cmp -s "$work/chain.out" "$work/chain-pipe.out" || fail "chain-pipe: report differs from chain"

echo "== wide: one input driving a million gates"
awk -v n=$N 'BEGIN { print "IN 1"; for (i = 2; i <= n + 1; i++) print i " AND 1";
  for (i = 2; i <= n + 1; i += 20) { s = "OUT"; for (j = i; j < i + 20 && j <= n + 1; j++) s = s " " j; print s } }' \
  >"$work/fanout.gate"
expect fanout "$work/fanout.gate" 0 \
  "\nLongest delay = 2, the path is:\n   Input 1\n   Gate  2\n\nShortest delay = 2, the path is:\n   Input 1\n   Gate  2\n\n"
# A million input numbers, twenty to a line, then all of them again downwards.
awk -v n=$N 'BEGIN { for (i = 1; i <= n; i += 20) { s = "IN"; for (j = i; j < i + 20 && j <= n; j++) s = s " " j; print s }
  for (i = n; i >= 1; i -= 20) { s = "IN"; for (j = i; j > i - 20 && j >= 1; j--) s = s " " j; print s }
  print n + 1 " AND 1 " n; print "OUT " n + 1 }' >"$work/inputs.gate"
expect inputs "$work/inputs.gate" 0 \
  "\nLongest delay = 3, the path is:\n   Input 1\n   Gate  $((N + 1))\n\nShortest delay = 3, the path is:\n   Input 1\n   Gate  $((N + 1))\n\n"

echo "== long lines"
{ head -c $N /dev/zero | tr '\0' ' '; cat "$worked"; } >"$work/long-blank.gate"
expect long-blank "$work/long-blank.gate" 0 "$wreport"
x255=$(printf '%255s' '' | tr ' ' x)
{ printf '!'; head -c $((N - 1)) /dev/zero | tr '\0' x; echo; } >"$work/long-comment.gate"
expect long-comment "$work/long-comment.gate" 1 "Unknown keyword \`$x255\` !!\n$notRead"
# Digits 240 and 1000 long: read modulo 2^32.
awk 'BEGIN { s = ""; for (i = 0; i < 12; i++) s = s "12345678901234567890"; print "IN " s; print "OUT " s }' \
  >"$work/long-number.gate"
expect long-number "$work/long-number.gate" 0 \
  "\nLongest delay = 0, the path is:\n   Input -834729262\n\nShortest delay = 0, the path is:\n   Input -834729262\n\n"
awk 'BEGIN { s = "1"; for (i = 0; i < 999; i++) s = s "0"; print "IN 7"; print s " AND 7" }' >"$work/huge-gate.gate"
# The first piece holds 255 digits and nothing else.
expect huge-gate "$work/huge-gate.gate" 1 "No gate type information !! (0)\n$notRead"

echo "== odd bytes"
head -c $N /dev/zero >"$work/nul.gate"
expect nul "$work/nul.gate" 1 "No output node!!\n"
{ head -c $N /dev/zero; echo; cat "$worked"; } >"$work/nul-then-file.gate"
expect nul-then-file "$work/nul-then-file.gate" 0 "$wreport"
tr '\n' '\r' <"$work/chain.gate" >"$work/chain-cr.gate"
expect chain-cr "$work/chain-cr.gate" 1 "Wrong Format on Input Node !!\n$notRead"

echo "== cycles through number 0"
# OUT 0 once the output node exists, after a million-gate chain.
awk -v n=$N 'BEGIN { print "IN 1"; for (i = 2; i <= n + 1; i++) print i " INV " i - 1; print "OUT " n + 1 " 0" }' \
  >"$work/cycle-out0.gate"
chainReport 1 $((N + 1)) $((2 * N))
expect_long cycle-out0 "$work/cycle-out0.gate" $((2 * N + 7)) "$chainHead   Gate  2\n" "$chainTail"
# A gate that names 0 heads a million-gate chain whose end drives the output.
awk -v n=$N 'BEGIN { print "IN 1"; print "OUT 1"; print "2 AND 0"; for (i = 3; i <= n + 1; i++) print i " INV " i - 1;
  print "OUT " n + 1 }' >"$work/cycle-gate0.gate"
expect cycle-gate0 "$work/cycle-gate0.gate" 0 \
  "\nLongest delay = 0, the path is:\n   Input 1\n\nShortest delay = 0, the path is:\n   Input 1\n\n"
# Input node 0 drives a gate that drives the output (so node 0 itself), while
# a million-gate chain from input 1 ends there too.
awk -v n=$N 'BEGIN { print "IN 1 0"; for (i = 2; i <= n + 1; i++) print i " INV " i - 1; print n + 2 " AND 0";
  print "OUT " n + 1 " " n + 2 }' >"$work/cycle-input0.gate"
chainReport 1 $((N + 1)) $((2 * N))
expect_long cycle-input0 "$work/cycle-input0.gate" $((2 * N + 7)) "$chainHead   Gate  2\n" "$chainTail"

echo "== waiting nodes (quadratic for a literal wave loop)"
W=$((full ? N : 100000))
# W gates, each fed by input 1 at once and by the end of a W-gate chain.
awk -v n=$W 'BEGIN { print "IN 1"; for (i = 2; i <= n + 1; i++) print i " INV " i - 1;
  for (j = 1; j <= n; j++) print n + 1 + j " AND 1 " n + 1; print "OUT " 2 * n + 1 }' >"$work/waiting.gate"
# Longest: the chain and the last gate; shortest: input 1 and the last gate.
expect_long waiting "$work/waiting.gate" $((W + 9)) \
  "\nLongest delay = $((3 * W + 2)), the path is:\n   Input 1\n   Gate  2\n" \
  "\nShortest delay = 3, the path is:\n   Input 1\n   Gate  $((2 * W + 1))\n\n"
# The same while a cycle through 0 keeps W gates waiting for ever.
awk -v n=$W 'BEGIN { print "IN 1"; print "OUT 1 0"; for (i = 2; i <= n + 1; i++) print i " INV " i - 1;
  for (j = 1; j <= n; j++) print n + 1 + j " AND 1 0" }' >"$work/waiting-cycle.gate"
expect waiting-cycle "$work/waiting-cycle.gate" 0 \
  "\nLongest delay = 0, the path is:\n   Input 1\n\nShortest delay = 0, the path is:\n   Input 1\n\n"

echo "== output that cannot be written"
for name in chain fanout; do
  status=0
  timeout 120 "$exe" "$work/$name.gate" >/dev/full 2>"$work/full.err" || status=$?
  echo "$name > /dev/full: status $status"
  [ "$status" -eq 1 ] && [ ! -s "$work/full.err" ] || fail "$name > /dev/full: status $status"
done
status=0
"$exe" "$work/chain.gate" >&- 2>"$work/full.err" || status=$?
echo "chain with stdout closed: status $status"
[ "$status" -eq 1 ] && [ ! -s "$work/full.err" ] || fail "chain >&-: status $status"

echo "== operands that are not regular files"
expect directory "$work" 1 "\aWrong Filename $work.\n"
expect dev-null /dev/null 1 "No output node!!\n"
run worked "$worked"
run worked-pipe <(cat "$worked")
cmp -s "$work/worked.out" "$work/worked-pipe.out" && [ "$status" -eq 0 ] || fail "worked-pipe: differs"
echo "pipe: same report as the file, status $status"
cp "$worked" "$work/unreadable.gate"
chmod 000 "$work/unreadable.gate"
if [ "$(id -u)" -ne 0 ]; then
  expect unreadable "$work/unreadable.gate" 1 "\aWrong Filename $work/unreadable.gate.\n"
elif command -v setpriv >/dev/null; then
  # As root every file reads: try it as an unprivileged user instead.
  chmod 755 "$work"
  cp "$exe" "$work/pathspan" && chmod 755 "$work/pathspan"
  status=0
  setpriv --reuid=65534 --regid=65534 --clear-groups -- "$work/pathspan" "$work/unreadable.gate" \
    >"$work/unreadable.out" 2>&1 || status=$?
  printf '\aWrong Filename %s.\n' "$work/unreadable.gate" >"$work/unreadable.want"
  cmp -s "$work/unreadable.out" "$work/unreadable.want" && [ "$status" -eq 1 ] ||
    fail "unreadable: status $status, $(tr '\a' '@' <"$work/unreadable.out")"
  echo "unreadable (as uid 65534): status $status"
else
  echo "unreadable: skipped (root, and no setpriv)"
fi

echo "== memory exhaustion (address space limits in steps of 4 MiB)"
# Every run must end with the report, or with one of the memory messages and
# status 1: never a crash, a message on stderr or another text.
indexRe=$'^Memory Error in AVLTree!!\n(Duplicate Gate declaration !! \\([-0-9]+\\)\n)?Error on reading file !!\n$'
readerText=$'Out of memory !!\nError on reading file !!\n'
analysisText=$'Out of memory !!\n'
seenIndex=0 seenReader=0 seenAnalysis=0 seenReport=0
limited() {  # limited NAME KiB
  status=0
  timeout 120 bash -c 'ulimit -v "$1" && exec "$2" "$3"' _ "$2" "$exe" "$work/$1.gate" \
    >"$work/limited.out" 2>"$work/limited.err" || status=$?
  local out
  out=$(cat "$work/limited.out" && echo x)
  out=${out%x}
  if [ -s "$work/limited.err" ] || [ "$status" -gt 1 ]; then
    fail "$1 under ${2} KiB: status $status, stderr: $(head -c 300 "$work/limited.err")"
  elif [ "$status" -eq 0 ] && cmp -s "$work/limited.out" "$work/$1.out"; then
    seenReport=$((seenReport + 1))
  elif [ "$status" -eq 1 ] && [[ $out =~ $indexRe ]]; then
    seenIndex=$((seenIndex + 1))
  elif [ "$status" -eq 1 ] && [ "$out" = "$readerText" ]; then
    seenReader=$((seenReader + 1))
  elif [ "$status" -eq 1 ] && [ "$out" = "$analysisText" ]; then
    seenAnalysis=$((seenAnalysis + 1))
  else
    fail "$1 under ${2} KiB: status $status, $(head -c 300 "$work/limited.out" | tr '\n' '|')"
  fi
}
# inputs: many small records (index and reader); analysis-wide: a wave of a
# million work-list cells after a read that needed little besides records.
awk -v n=$N 'BEGIN { print "IN 1"; for (i = 2; i <= n + 1; i++) print i " AND 1"; print "OUT 2" }' \
  >"$work/analysis-wide.gate"
run analysis-wide "$work/analysis-wide.gate"
start=$(now)
runs=0
for name in inputs analysis-wide; do
  # The smallest limit that still gives the report, found by halving.
  low=4096 high=$((4 * 1024 * 1024))
  while [ $((high - low)) -gt 4096 ]; do
    mid=$(((low + high) / 2))
    limited "$name" "$mid"
    runs=$((runs + 1))
    if [ "$status" -eq 0 ]; then high=$mid; else low=$mid; fi
  done
  for ((kib = high - 4096; kib >= 8192 && kib >= high - 200 * 1024; kib -= 4096)); do
    limited "$name" "$kib"
    runs=$((runs + 1))
  done
  echo "$name: report from $((high / 1024)) MiB"
done
echo "$runs limited runs in $(elapsed "$start")s: report $seenReport, index message $seenIndex," \
  "reader message $seenReader, analysis message $seenAnalysis"
[ $((seenIndex + seenReader + seenAnalysis)) -gt 0 ] || fail "memory: no limit was low enough"
for kind in Index Reader Analysis; do
  var=seen$kind
  [ "${!var}" -gt 0 ] || echo "note: no run ended in the ${kind,,} memory message"
done

if [ "$failures" -gt 0 ]; then
  echo "== $failures stress case(s) failed"
  exit 1
fi
echo "== all stress cases passed"
