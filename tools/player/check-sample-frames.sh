#!/usr/bin/env bash
# The sample level's pictures: runs the player headless on the bundle with --write-frames and compares the
# player's frames 1, 60 and the frame of the goal (from the pilot's line "goal reached at step N in frame
# F", on a level without a goal "workshop done at step N in frame F" or "cakerace done at step N in frame F") with stored PNGs <stored>-1.png, <stored>-60.png and <stored>-goal.png (per-channel tolerances: max 8,
# mean 0.5). A frame with fewer than 16 colours fails by itself. Prints "frame N matches" for each, or
# where the actual and difference images are; the last line is "frames match" when all three do. With
# TORVO_UPDATE_GOLDENS=1 the stored images are replaced instead. TORVO_SAMPLE_FRAMES names other frames
# ("1 60 goal" when unset): a number, "goal", or NAME=WORD for the frame of the pilot's first line that
# holds WORD and ends in "in frame F" (stored as <stored>-NAME.png). With TORVO_DRAWN_FRAMES=stored only
# those frames are drawn (the player's count of the frames drawn is passed on: "Drawn frames: N of M").
# Usage: check-sample-frames.sh <imagediff> <frame colours> <stored prefix> <check-player.sh arguments...>
imagediff=$1 colours=$2 stored=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
bundle=$4
frames="$PWD/$bundle-frames"
rm -rf "$frames"
# With TORVO_DRAWN_FRAMES=stored the player draws and writes only the frames named by number here
# (TORVO_WRITTEN_FRAMES) and those in which the run printed a line (the pilot's lines name the others).
# A pilot line printed after the frame it names began (a fixed step's watch names the frame before) finds
# that frame drawn only when the caller lists its number in TORVO_WRITTEN_FRAMES: a line naming another
# frame then finds no picture and fails.
if [ "${TORVO_DRAWN_FRAMES:-}" = stored ]; then
  numbers=${TORVO_WRITTEN_FRAMES:-}
  for entry in ${TORVO_SAMPLE_FRAMES:-1 60 goal}; do
    case $entry in
      *=* | goal) ;;
      *) numbers="$numbers $entry" ;;
    esac
  done
  export TORVO_WRITTEN_FRAMES=$numbers
fi
output=$(bash "$here/check-player.sh" "$@" --write-frames "$frames" 2>&1)
echo "$output" | grep -a "^SampleLevelPilot: \|^CakeRacePilot: \|^OpenGL ES device: \|^Metal device: \|^Drawn frames: \|^GfxDevice: creating device client\|^exit code "
goal=$(echo "$output" | grep -a -o -E "(goal reached|workshop done|cakerace done) at step [0-9]* in frame [0-9]*" | head -1 | sed 's/.* frame //')
if [ -z "$goal" ]; then
  echo "$output" | tail -40
  echo "no goal frame"
  exit 0
fi
status=0
for entry in ${TORVO_SAMPLE_FRAMES:-1 60 goal}; do
  which=${entry%%=*}
  n=$which
  [ "$which" = goal ] && n=$goal
  if [ "$entry" != "$which" ]; then
    text=${entry#*=}
    n=$(echo "$output" | grep -a -F "$text" | grep -a -o "in frame [0-9]*$" | head -1 | sed 's/.* frame //')
    if [ -z "$n" ]; then
      echo "frame $which: no frame was written (no pilot line holds \"$text\")"
      status=1
      continue
    fi
  fi
  actual=$(printf "%s/frame-%05d.png" "$frames" $((n - 1)))
  expected="$stored-$which.png"
  if [ ! -f "$actual" ]; then
    echo "frame $which: no frame $n was written"
    status=1
    continue
  fi
  if ! "$colours" 16 "$actual"; then
    echo "frame $which (player frame $n) is blank or of one colour"
    status=1
    continue
  fi
  if [ "${TORVO_UPDATE_GOLDENS:-0}" = 1 ]; then
    cp "$actual" "$expected"
    echo "stored image updated: $expected"
    continue
  fi
  keep="$PWD/$bundle-$which"
  if "$imagediff" "$expected" "$actual" "$keep-difference.png" --max 8 --mean 0.5; then
    rm -f "$keep-difference.png"
    echo "frame $which matches"
  else
    cp "$actual" "$keep-actual.png"
    echo "frame $which (player frame $n) differs from $expected: actual image $keep-actual.png, difference image $keep-difference.png"
    status=1
  fi
done
if [ $status -eq 0 ]; then
  echo "frames match"
  rm -rf "$frames" # every presented frame: tens of megabytes
fi
exit 0
