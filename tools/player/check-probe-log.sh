#!/usr/bin/env bash
# Runs the player through check-player.sh and compares the lines that match a pattern (grep -E) with a
# stored text, taking the pattern's match off each line first when asked; prints the player's output,
# then "NAME matches" or the difference.
# Usage: check-probe-log.sh <name> <pattern> strip|keep <expected.txt> <check-player.sh arguments...>
name=$1 pattern=$2 mode=$3 expected=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/check-player.sh" "$@" 2>&1)
printf '%s\n' "$out"
actual=$(printf '%s\n' "$out" | grep -E "$pattern")
if [ "$mode" = strip ]; then
  actual=$(printf '%s\n' "$actual" | sed -E "s/$pattern//")
fi
# With TORVO_UPDATE_GOLDENS=1 the stored text is replaced first.
if [ "${TORVO_UPDATE_GOLDENS:-0}" = 1 ]; then
  printf '%s\n' "$actual" >"$expected"
  echo "stored text updated: $expected"
fi
if diff <(printf '%s\n' "$actual") "$expected" >/dev/null; then
  echo "$name matches"
else
  echo "$name differs from $expected:"
  diff <(printf '%s\n' "$actual") "$expected"
fi
