#!/usr/bin/env bash
# The damaged-bundle checks' set-up: builds the whole game's bundle (samples/game.txt), plays it once
# undamaged to the stop moment (TORVO_GAME_FLOW_STOP) and keeps that run's flow (its pilots' lines, frame
# numbers taken out) as the reference, then makes COUNT damaged copies of the bundle from SEED (mutate.py).
# Prints "damaged copies ready: N copies, reference flow of M lines" last.
# Usage: prepare.sh <databuilder> <player> <game.txt> <work> <seed> <count> <stop>
set -u
builder=$1 player=$2 sample=$3 work=$4 seed=$5 count=$6 stop=$7
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
if ! "$builder" "$sample" "$work/bundle" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "data builder failed"
  exit 1
fi
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
# At one pixel per point and with only the last frame drawn (TORVO_DRAWN_FRAMES=stored), as the copies
# run: no picture is checked, and the software rasteriser's work is most of a drawn run's cost.
TORVO_GAME_FLOW_STOP=$stop TORVO_DRAWN_FRAMES=stored TORVO_APP_ROOT="$work/reference.root" \
  "$player" --bundle "$work/bundle" --frames 20000 --screen-scale 1 >"$work/reference.log" 2>&1
code=$?
bash "$here/flow.sh" "$work/reference.log" >"$work/reference.flow"
if [ "$code" -ne 0 ]; then
  tail -40 "$work/reference.log"
  echo "the undamaged run ended with exit code $code"
  exit 1
fi
if ! python3 "$here/mutate.py" "$work/bundle" "$work/copies" "$seed" "$count"; then
  echo "mutate.py failed"
  exit 1
fi
cat "$work/copies/copies.txt"
echo "damaged copies ready: $(wc -l <"$work/copies/copies.txt") copies, reference flow of $(wc -l <"$work/reference.flow") lines"
