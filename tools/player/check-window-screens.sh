#!/usr/bin/env bash
# The game played by its pilots in a window on a virtual X server (TORVO_WINDOW_PILOTS=1: the headless
# run's virtual clock, the pilots' touches sent as the mouse's window events), with the screen frames
# probe storing one frame of each screen it shows (TORVO_SCREEN_FRAMES): each frame is compared with the
# stored one of the same name in the goldens folder (per-channel tolerances: max 8, mean 0.5, or
# TORVO_FRAME_MAX and TORVO_FRAME_MEAN). Prints the pilots' and the window's lines, the exit code, a line
# per frame ("frame NAME matches", or where the actual and difference images are), a stored frame that
# was not shown, and last "screens match" or "screens differ".
# With TORVO_UPDATE_GOLDENS=1 the goldens folder is replaced by this run's frames instead.
# Usage: check-window-screens.sh <imagediff> <goldens folder> <databuilder> <player> <sample.txt> <bundle>
#        [key=value ...] -- [player args ...]
imagediff=$1 goldens=$2 builder=$3 player=$4 sample=$5 bundle=$6
shift 6
overrides=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  overrides+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle.root" "$bundle.frames"
mkdir -p "$bundle.frames"
if ! "$builder" "$sample" "$bundle" "${overrides[@]}" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
export TORVO_APP_ROOT="$PWD/$bundle.root" TORVO_WINDOW_PILOTS=${TORVO_WINDOW_PILOTS:-1} TORVO_SCREEN_FRAMES="$PWD/$bundle.frames"
# Only the stored frames are looked at: the others are not rasterised (TORVO_DRAWN_FRAMES=stored), which
# was most of the run's cost.
export TORVO_DRAWN_FRAMES=${TORVO_DRAWN_FRAMES:-stored}
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
timeout "${WINDOW_SECONDS:-600}" xvfb-run -a -s "-screen 0 1600x900x24" "$player" --bundle "$bundle" --window "$@" \
  >"$bundle.run.log" 2>&1
code=$?
grep -a "^Window: \|^Drawn frames: \|^ScreenFrames: \|^GamePilot: \|^SampleLevelPilot: level \|^SampleLevelPilot: run started\|^SampleLevelPilot: goal reached\|^SampleLevelPilot: paused\|^SampleLevelPilot: resumed \|^LevelCompleteScreen: stars \|^SampleLevelPilot: propeller on\|^PackEndPanel: \|^Player stopping" "$bundle.run.log"
grep -a "Unable to find type\|is not defined" "$bundle.run.log" | sort -u
[ $code -ne 0 ] && tail -40 "$bundle.run.log"
echo "exit code $code"
if [ "${TORVO_UPDATE_GOLDENS:-0}" = 1 ]; then
  mkdir -p "$goldens"
  rm -f "$goldens"/*.png
  cp "$bundle.frames"/*.png "$goldens"/
  echo "stored frames updated: $goldens"
fi
verdict="screens match"
for actual in "$bundle.frames"/*.png; do
  [ -f "$actual" ] || continue
  name=$(basename "$actual")
  stored="$goldens/$name"
  difference="$PWD/$bundle.frames/${name%.png}-difference.png"
  if [ ! -f "$stored" ]; then
    echo "frame $name has no stored image: actual image $PWD/$actual"
    verdict="screens differ"
  elif "$imagediff" "$stored" "$actual" "$difference" --max "${TORVO_FRAME_MAX:-8}" --mean "${TORVO_FRAME_MEAN:-0.5}" >/dev/null; then
    rm -f "$difference"
    echo "frame $name matches"
  else
    echo "frame $name differs from $stored: actual image $PWD/$actual, difference image $difference"
    verdict="screens differ"
  fi
done
for stored in "$goldens"/*.png; do
  [ -f "$stored" ] || continue
  name=$(basename "$stored")
  if [ ! -f "$bundle.frames/$name" ]; then
    echo "stored frame $name was not shown"
    verdict="screens differ"
  fi
done
echo "$verdict"
