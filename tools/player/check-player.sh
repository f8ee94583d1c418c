#!/usr/bin/env bash
# Builds a bundle with the data builder and runs the player on it, then prints the player's exit code
# as "exit code N" (the player tests match their output, exit code included).
# Usage: check-player.sh <databuilder> <player> <sample.txt> <bundle> [key=value ...] -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
overrides=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  overrides+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle.root"
# Preferences and other per-user files of the run stay beside the bundle.
export TORVO_APP_ROOT="$PWD/$bundle.root"
if ! "$builder" "$sample" "$bundle" "${overrides[@]}" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
"$player" --bundle "$bundle" "$@"
echo "exit code $?"
