#!/usr/bin/env bash
# The game played from its title by its pilots: builds the game sample's bundle once, then runs the player
# headless on it with --job-workers 0, 1 and 7, each run from an empty progress store of its own. Each
# run's flow (the game pilot's lines, the shop pilot's, the level pilots' and the results screens' star
# lines, with the player frame numbers taken out: the window's run pauses its first level a while, the
# fixed steps go on as in the headless runs) must equal the stored text, and the player must end with exit
# code 0. Prints each run's verdict and exit
# code, the first run's flow, and last "game flow matches" or "game flow differs".
# CHECK_FLOW_WORKERS names other --job-workers counts for the runs (e.g. "7": one run).
# With GAME_FLOW_WINDOW=1 the game runs once (7 job workers) in a window on a virtual X server instead,
# driven by its pilots (TORVO_WINDOW_PILOTS=1: the headless run's virtual clock, the pilots' touches sent as
# the mouse's window events); the window's own lines (its resizes) are printed before the verdict.
# Usage: check-game-flow.sh <databuilder> <player> <sample.txt> <stored.txt> <bundle> [key=value ...] -- [player args ...]
builder=$1 player=$2 sample=$3 stored=$4 bundle=$5
shift 5
overrides=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  overrides+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root* "$bundle".flow*
if ! "$builder" "$sample" "$bundle" "${overrides[@]}" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
verdict="game flow matches"
runs=${CHECK_FLOW_WORKERS:-0 1 7}
window=()
if [ "${GAME_FLOW_WINDOW:-0}" = 1 ]; then
  runs=7
  export TORVO_WINDOW_PILOTS=1
  # No picture of the window's run is checked: its frames are not rasterised (TORVO_DRAWN_FRAMES=stored).
  export TORVO_DRAWN_FRAMES=${TORVO_DRAWN_FRAMES:-stored}
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
  window=(timeout 600 xvfb-run -a -s "-screen 0 1600x900x24")
fi
for workers in $runs; do
  export TORVO_APP_ROOT="$PWD/$bundle.root$workers"
  log="$bundle.run$workers.log"
  if [ ${#window[@]} -gt 0 ]; then
    "${window[@]}" "$player" --bundle "$bundle" --window --job-workers "$workers" "$@" >"$log" 2>&1
  else
    # No picture of this run is checked: it draws at one pixel per point (--screen-scale 1), a quarter of the
    # pixels, which is most of its cost.
    "$player" --bundle "$bundle" --screen-scale 1 --job-workers "$workers" "$@" >"$log" 2>&1
  fi
  code=$?
  [ ${#window[@]} -gt 0 ] &&
    grep -a "^Window: \|^Drawn frames: \|^SampleLevelPilot: level \|^SampleLevelPilot: run started\|^SampleLevelPilot: goal reached\|^SampleLevelPilot: paused\|^SampleLevelPilot: resumed " "$log"
  grep -a "^GamePilot: \|^GameShopPilot: \|^SampleLevelPilot: \|^LevelCompleteScreen: stars " "$log" |
    grep -a -v "^SampleLevelPilot: touch \|^SampleLevelPilot: paused\|^SampleLevelPilot: resumed " |
    sed -E 's/ in frame [0-9]+//' >"$bundle.flow$workers"
  [ "$workers" = 0 ] && cat "$bundle.flow0"
  if [ "${TORVO_UPDATE_GOLDENS:-0}" = 1 ] && [ "$workers" = 0 ]; then
    cp "$bundle.flow0" "$stored"
    echo "stored flow updated: $stored"
  fi
  if diff "$stored" "$bundle.flow$workers" >"$bundle.diff$workers"; then
    echo "run with --job-workers $workers: the flow matches"
  else
    echo "run with --job-workers $workers: the flow differs from $stored:"
    cat "$bundle.diff$workers"
    verdict="game flow differs"
  fi
  echo "run with --job-workers $workers: exit code $code"
  if [ "$code" -ne 0 ]; then
    tail -40 "$log"
    verdict="game flow differs"
  fi
done
echo "$verdict"
