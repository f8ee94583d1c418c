#!/usr/bin/env bash
# The tutorial sample's blast, heard: builds the bundle, runs the player headless on it once with
# --capture-audio and finds where the crate's blast starts in the captured mix (16-bit WAV at the output
# rate, paced by the player's clock at 30 frames a second, mixed in blocks of 1024 frames). The blast's
# tone is the only sound above 0.4 of full scale before the goal's chime (the motor's loop peaks below
# 0.32), so its first such sample is its onset. Prints:
#   "blast onset at sample S, mix block B, frame F; the crate went off in update U"
# and "audio checks pass" when the onset lies in the frame of the pilot's "the crate went off" line (or
# the next: a sound started in a frame's scripts begins at the next mix), before the goal's frame; else
# "audio checks fail: ...".
# Usage: check-tutorial-audio.sh <databuilder> <player> <sample.txt> <bundle> -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
export TORVO_APP_ROOT="$PWD/$bundle.root"
wav="$PWD/$bundle.wav"
rm -f "$wav"
# No picture of this run is checked: it draws at one pixel per point (--screen-scale 1), a quarter of the
# pixels, which is most of its cost.
"$player" --bundle "$bundle" --screen-scale 1 --capture-audio "$wav" "$@" >"$bundle.run.log" 2>&1
code=$?
grep -a "^TutorialPilot: update [0-9]*: the crate\|^TutorialPilot: blast\|goal reached" "$bundle.run.log"
echo "exit code $code"
if [ "$code" -ne 0 ] || [ ! -s "$wav" ]; then
  tail -40 "$bundle.run.log"
  echo "audio checks fail: no capture"
  exit 0
fi
rate=$(od -An -v -t u4 -j 24 -N 4 "$wav" | tr -d ' ')
channels=$(od -An -v -t u2 -j 22 -N 2 "$wav" | tr -d ' ')
crate=$(grep -a -o "update [0-9]*: the crate went off" "$bundle.run.log" | grep -o "[0-9]\+" | head -1)
goalFrame=$(grep -a -o "goal reached at step [0-9]* in frame [0-9]*" "$bundle.run.log" | grep -o "[0-9]*$" | head -1)
if [ -z "$crate" ] || [ -z "$goalFrame" ] || [ -z "$rate" ] || [ -z "$channels" ]; then
  echo "audio checks fail: the pilot's lines or the WAV header are missing"
  exit 0
fi
# Left channel: the first sample above 0.4 of full scale (the blast's two tones peak near half of it, the
# motor's loop below 0.32).
blast=$(od -An -v -t d2 -j 44 "$wav" | awk -v channels="$channels" '
  { for (i = 1; i <= NF; i++) {
      if (n % channels == 0 && ($i > 13107 || $i < -13107)) { print n / channels; exit }
      n++ } }
  END { }')
blast=${blast:--1}
if [ "$blast" -lt 0 ]; then
  echo "audio checks fail: no blast in the capture"
  exit 0
fi
block=$(( blast / 1024 ))
# Frame F starts at sample (2F - 7) x rate / 60 (see check-sample-audio.sh).
frame=$(( (blast * 60 / rate + 7) / 2 ))
echo "blast onset at sample $blast, mix block $block, frame $frame; the crate went off in update $crate"
failed=()
if [ "$frame" -lt "$crate" ] || [ "$frame" -gt $((crate + 1)) ]; then failed+=("the blast does not start with the crate"); fi
if [ "$frame" -ge "$goalFrame" ]; then failed+=("the blast comes after the goal"); fi
if [ ${#failed[@]} -eq 0 ]; then
  echo "audio checks pass"
else
  for f in "${failed[@]}"; do echo "audio checks fail: $f"; done
fi
