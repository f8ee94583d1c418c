#!/usr/bin/env bash
# The sample level's results screen: builds the dash level's bundle with the overrides of a file (one
# key=value a line: the level rewards, a hidden coin on the road, the coin boost, one challenge that the
# run cannot meet, stars and a coin counter on the HUD), then plays it headless twice from one progress
# store, each run watching the results for TORVO_RESULTS_SECONDS after the stars are stored. It prints
# the lines of the results, the counter, the hidden coin and the pilot, each run's lines prefixed with
# "first:" or "replay:", and the exit codes.
# Usage: check-sample-results.sh <databuilder> <player> <sample.txt> <overrides.txt> <bundle> [player args ...]
builder=$1 player=$2 sample=$3 overrides=$4 bundle=$5
shift 5
rm -rf "$bundle" "$bundle".root
mapfile -t lines < <(grep -v '^#' "$overrides" | grep -v '^$')
if ! "$builder" "$sample" "$bundle" "${lines[@]}" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
export TORVO_APP_ROOT="$PWD/$bundle.root"
export TORVO_RESULTS_SECONDS=${TORVO_RESULTS_SECONDS:-14}
for run in first replay; do
  log="$bundle.$run.log"
  # No picture of this run is checked: it draws only its last frame (TORVO_DRAWN_FRAMES=stored), at one
  # pixel per point (--screen-scale 1); drawing was most of its cost.
  TORVO_DRAWN_FRAMES=${TORVO_DRAWN_FRAMES:-stored} "$player" --bundle "$bundle" --screen-scale 1 "$@" >"$log" 2>&1
  code=$?
  grep -a "^SampleLevelPilot: \(goal\|[0-9] stars\|results\)\|^LevelCompleteScreen: \|^HiddenCoinCollectible: \|^RewardPopEffect: \|^AnimatedCounter: counted to" "$log" |
    sed "s/^/$run: /"
  echo "$run: exit code $code"
  [ "$code" -ne 0 ] && tail -40 "$log"
done
exit 0
