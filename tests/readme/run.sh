#!/usr/bin/env bash
# Runs the commands of README.md as a newcomer would: every ```sh block, in
# the order they appear, each from the root of a fresh clone of this
# repository in a scratch directory, with HOME pointing into that directory
# too. A ```console block holds `$ ` command lines followed by their expected
# output; its commands run the same way and what they print, standard output
# and standard error together as a terminal shows them, must match byte for
# byte. Each line is one command, and the first that fails stops the
# check (even inside an `a && b` list, where `set -e` would go on). A block
# whose info string carries a word after the language is shown but not run,
# the word saying why: `sh root` (needs root, such as installing system
# packages), `sh slow` (takes minutes) or `sh ci` (the test command, which
# .ci/run runs on its own fresh clone just before this check). A block that
# names ../shared runs only where the shared circuits sit beside the
# checkout. Afterwards no tracked file of the clone may have been written.
#
# The clone holds the current commit plus uncommitted changes to tracked
# files, so a README edit can be checked before it is committed.
#
# usage: tests/readme/run.sh [--keep]    (--keep leaves the scratch directory)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
readme=$root/README.md
scratch=$(mktemp -d)
if [ "${1:-}" = --keep ]; then
  echo "scratch directory: $scratch"
else
  trap 'rm -rf "$scratch"' EXIT
fi

git clone -q "$root" "$scratch/clone"
# The shared circuits sit beside a checkout; a block may name them as ../shared.
[ ! -d "$root/../shared" ] || ln -s "$(cd "$root/../shared" && pwd)" "$scratch/shared"
git -C "$root" diff --binary HEAD >"$scratch/uncommitted.diff"
[ ! -s "$scratch/uncommitted.diff" ] || git -C "$scratch/clone" apply "$scratch/uncommitted.diff"
mkdir "$scratch/home" "$scratch/blocks"
tracked_before=$(git -C "$scratch/clone" status --porcelain --untracked-files=no)
touch "$scratch/before"

# Split the README into blocks/N.sh (commands), blocks/N.expected (a console
# block's output) and one "N KIND SKIP-REASON" line per block in blocks/list.
# Each command line becomes `{ LINE` + `} || exit`, so that it runs in the
# block's one shell (a `cd` holds for the next line) and its failure ends it.
awk -v dir="$scratch/blocks" '
  function command(line) {
    if (line ~ /^[ \t]*(#.*)?$/) print line >(dir "/" n ".sh")
    else print "{ " line "\n} || exit" >(dir "/" n ".sh")
  }
  !inside && /^ *```(sh|console)( +[^ ]+)? *$/ {
    inside = 1; n++
    indent = index($0, "`") - 1  # a block in a list item: its lines share the fence indent
    kind = $1; sub(/^```/, "", kind)
    reason = NF > 1 ? $2 : "-"
    printf "" >(dir "/" n ".sh"); printf "" >(dir "/" n ".expected")
    print n, kind, reason >(dir "/list")
    next
  }
  inside && /^ *```/ { inside = 0; next }
  inside {
    line = $0
    if (substr(line, 1, indent) ~ /^ *$/) line = substr(line, indent + 1)
    if (kind == "sh") command(line)
    else if (line ~ /^\$ /) command(substr(line, 3))
    else print line >(dir "/" n ".expected")
  }
' "$readme"

[ -s "$scratch/blocks/list" ] || { echo "README.md: no sh or console blocks found"; exit 1; }
ran=0
skipped=0
while read -r n kind reason; do
  block=$scratch/blocks/$n
  : >"$block.err"
  echo "== README block $n ($kind): $(sed -n '1s/^{ //p' "$block.sh")"
  if [ "$reason" != - ]; then
    echo "   not run: marked $reason"
    skipped=$((skipped + 1))
    continue
  fi
  # A block on the shared circuits runs only where they sit beside the
  # checkout, as the suite's tests on them skip elsewhere.
  if [ ! -e "$scratch/shared" ] && grep -q '\.\./shared/' "$block.sh"; then
    echo "   not run: ../shared (the shared circuits) is absent beside the checkout"
    skipped=$((skipped + 1))
    continue
  fi
  # A console block shows what a terminal shows: both streams, in the order
  # they are written, standard output line by line as on a terminal.
  run() { (cd "$scratch/clone" && HOME=$scratch/home "$@" bash -o pipefail "$block.sh"); }
  if [ "$kind" = console ]; then
    run stdbuf -oL >"$block.out" 2>&1 && ok=1 || ok=0
  else
    run >"$block.out" 2>"$block.err" && ok=1 || ok=0
  fi
  if [ $ok = 0 ]; then
    echo "README block $n failed:"
    sed -n 's/^{ //p' "$block.sh"
    echo "-- its last output:"
    tail -n 40 "$block.out" "$block.err"
    exit 1
  fi
  if [ "$kind" = console ] && ! diff -u "$block.expected" "$block.out"; then
    echo "README block $n: the output differs from the README's (- README, + run)"
    exit 1
  fi
  ran=$((ran + 1))
done <"$scratch/blocks/list"

# The commands must leave the tracked files of the clone alone: not even
# rewrite one with the same bytes, which another tool version would change.
written=$(cd "$scratch/clone" && git ls-files -z | while IFS= read -r -d '' file; do
  [ ! "$file" -nt "$scratch/before" ] || echo "$file"
done)
if [ -n "$written" ] ||
  [ "$(git -C "$scratch/clone" status --porcelain --untracked-files=no)" != "$tracked_before" ]; then
  echo "README commands wrote tracked files:"
  echo "$written"
  git -C "$scratch/clone" status --short --untracked-files=no
  exit 1
fi
echo "README: $ran blocks ran as written, $skipped not run"
