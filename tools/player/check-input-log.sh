#!/usr/bin/env bash
# Runs the player through check-player.sh and compares the input probe's "InputLog:" lines with a stored
# text; prints the player's output, then "input log matches" or the difference.
# Usage: check-input-log.sh <expected.txt> <check-player.sh arguments...>
expected=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/check-player.sh" "$@" 2>&1)
printf '%s\n' "$out"
actual=$(printf '%s\n' "$out" | grep '^InputLog: ' | sed 's/^InputLog: //')
if diff <(printf '%s\n' "$actual") "$expected" >/dev/null; then
  echo "input log matches"
else
  echo "input log differs from $expected:"
  diff <(printf '%s\n' "$actual") "$expected"
fi
