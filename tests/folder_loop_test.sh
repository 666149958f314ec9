#!/bin/sh
# The folder command of the quick start (trellim --all .) and the folder
# loop of the manual, run as they print them, on a folder of sets whose
# parameter files have every letter case: each set is tried exactly once,
# and a folder without sets lists nothing.
#   tests/folder_loop_test.sh TRELLIM README.md docs/manual.md
set -eu
trellim=$1
readme=$2
manual=$3
loop=$(grep -m 1 '^for f in \*\.\[pP\]\[rR\]\[mM\]' "$manual") || {
  echo "$manual has no folder loop"; exit 1; }
all=$(grep -m 1 '^trellim --all \.$' "$readme") || {
  echo "$readme has no trellim --all ."; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/sets" "$work/empty"
ln -s "$(cd "$(dirname "$trellim")" && pwd)/$(basename "$trellim")" "$work/bin/trellim"
cd "$work/sets"
# No list knows these made-up sets, so "auto" fails on each, and the loop
# names each one that it tried.
for set in game:prm GAME:PRM Mixed:Prm other:pRm; do
  base=${set%%:*}
  printf 'H' > "$base.${set#*:}"
  head -c 16384 /dev/zero > "$base.prg"
done
printf 'not a set' > notes.txt
printf 'not a set either' > prm
got=$(PATH="$work/bin:$PATH" sh -c "$loop" | sort)
expected=$(printf 'failed: %s\n' GAME.PRM Mixed.Prm game.prm other.pRm | sort)
if [ "$got" != "$expected" ]; then
  printf 'the loop listed:\n%s\ninstead of:\n%s\n' "$got" "$expected"; exit 1
fi
# The quick start's command lists each set once, as failed, with why.
got=$(PATH="$work/bin:$PATH" sh -c "$all" | grep ': failed: ' | sed 's/: failed: .*//' | sort) || true
expected=$(printf '%s\n' GAME.PRM Mixed.Prm game.prm other.pRm | sort)
if [ "$got" != "$expected" ]; then
  printf '%s listed:\n%s\ninstead of:\n%s\n' "$all" "$got" "$expected"; exit 1
fi
cd "$work/empty"
got=$(PATH="$work/bin:$PATH" sh -c "$loop")
if [ -n "$got" ]; then
  printf 'in a folder without sets the loop listed:\n%s\n' "$got"; exit 1
fi
got=$(PATH="$work/bin:$PATH" sh -c "$all" | grep -c ': failed: ') || true
if [ "$got" != 0 ]; then
  printf 'in a folder without sets %s listed %s sets\n' "$all" "$got"; exit 1
fi
echo "the folder loop and trellim --all . tried each of 4 sets once, and nothing in an empty folder"
