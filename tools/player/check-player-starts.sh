#!/usr/bin/env bash
# Builds a bundle with the data builder once and runs the player on it several times over one persistent
# data folder, as a player who starts the game again and again; after each run it prints the run's output,
# "exit code N" and one summary line: "start N: no rate alert", "start N: rate alert shown" (the menu
# pilot's line of the native rate alert) or "start N: title not reached".
# Usage: check-player-starts.sh <databuilder> <player> <sample.txt> <bundle> <starts> -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4 starts=$5
shift 5
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle.root"
export TORVO_APP_ROOT="$PWD/$bundle.root"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
for ((i = 1; i <= starts; i++)); do
  "$player" --bundle "$bundle" "$@" >"$bundle.run" 2>&1
  code=$?
  cat "$bundle.run"
  echo "exit code $code"
  if grep -q '^GamePilot: rate alert: "' "$bundle.run"; then
    echo "start $i: rate alert shown"
  elif grep -q '^GamePilot: rate alert: none' "$bundle.run"; then
    echo "start $i: no rate alert"
  else
    echo "start $i: title not reached"
  fi
  [ "$code" = 0 ] || exit 1
done
