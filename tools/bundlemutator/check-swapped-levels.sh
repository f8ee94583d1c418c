#!/usr/bin/env bash
# The whole game's bundle with two of its level scenes' files swapped (mutate.py --swap): both are valid
# scenes, so without the data set's digest list only the pilots' check of the level each press started
# tells the run went wrong. Builds the bundle, swaps the two files, plays it headless and prints the run's
# log and "exit code N"; exits with the player's exit code.
# Usage: check-swapped-levels.sh <databuilder> <player> <game.txt> <work> <file> <other> [player args...]
set -u
builder=$1 player=$2 sample=$3 work=$4 file=$5 other=$6
shift 6
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
if ! "$builder" "$sample" "$work/bundle" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "data builder failed"
  exit 1
fi
if ! python3 "$here/mutate.py" --swap "$work/bundle" "$work/swapped" "$file" "$other"; then
  echo "mutate.py failed"
  exit 1
fi
# The data set's digest list would name the swapped files by their checksums as they open: without it,
# what is checked is the pilots' own check.
rm -f "$work/swapped/Data/digests"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
TORVO_DRAWN_FRAMES=stored TORVO_APP_ROOT="$work/root" \
  timeout -s KILL 300 "$player" --bundle "$work/swapped" --screen-scale 1 "$@" 2>&1
code=$?
echo "exit code $code"
exit $code
