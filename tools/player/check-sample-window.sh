#!/usr/bin/env bash
# The sample level in a window on a virtual X server (Xvfb through xvfb-run): builds the bundle, runs
# `torvo_player --window` on it with the given script of window events (mouse clicks, keys), at most 120
# seconds (WINDOW_SECONDS, for a longer walk), and prints the player's lines of the window and the pilot with
# the exit code ("exit code N"; 124 when the player did not quit by itself in time).
# Usage: check-sample-window.sh <databuilder> <player> <sample.txt> <bundle> [key=value ...] -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
overrides=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  overrides+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle.root"
export TORVO_APP_ROOT="$PWD/$bundle.root"
if ! "$builder" "$sample" "$bundle" "${overrides[@]}" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
timeout "${WINDOW_SECONDS:-120}" xvfb-run -a -s "-screen 0 1024x768x24" "$player" --bundle "$bundle" --window "$@" >"$bundle.run.log" 2>&1
code=$?
grep -a "^SampleLevelPilot: \|^Window: \|window\|^Player stopping" "$bundle.run.log"
[ $code -ne 0 ] && tail -40 "$bundle.run.log"
echo "exit code $code"
