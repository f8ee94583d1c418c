#!/usr/bin/env bash
# Runs the backend sample twice on one backend state file: first on a new device that plays offline
# (TORVO_BACKEND_PROBE=play), then on a second new device (a fresh application root) that gets the
# progress back from the backend. Prints "exit code N" after each run and "second device" between them.
# Usage: check-backend.sh <databuilder> <player> <sample.txt> <bundle> -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle.root" "$bundle.root2" "$bundle.state.json"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
export TORVO_BACKEND_STATE="$PWD/$bundle.state.json"
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
TORVO_APP_ROOT="$PWD/$bundle.root" TORVO_BACKEND_PROBE=play "$player" --bundle "$bundle" "$@" 2>&1
echo "exit code $?"
[ "${CHECK_BACKEND_ONCE:-0}" = 1 ] && exit 0
echo "second device"
TORVO_APP_ROOT="$PWD/$bundle.root2" "$player" --bundle "$bundle" "$@" 2>&1
echo "exit code $?"
