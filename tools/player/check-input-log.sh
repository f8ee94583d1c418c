#!/usr/bin/env bash
# Runs the player through check-player.sh and compares the input probe's "InputLog:" lines with a stored
# text; prints the player's output, then "input log matches" or the difference.
# Usage: check-input-log.sh <expected.txt> <check-player.sh arguments...>
expected=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/check-probe-log.sh" "input log" '^InputLog: ' strip "$expected" "$@"
