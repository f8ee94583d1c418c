#!/usr/bin/env bash
# Runs the player through check-player.sh with --last-frame and compares that frame with a stored PNG
# (per-channel tolerances: max 8, mean 0.5, or TORVO_FRAME_MAX and TORVO_FRAME_MEAN from the environment). Prints "frame matches" or, on a mismatch, where the actual
# and the difference images are. With TORVO_UPDATE_GOLDENS=1 the stored image is replaced instead. When
# TORVO_FRAME_COLOURS names the frame colours tool, a frame of fewer than 16 colours fails by itself (a blank
# or single-colour frame, even where the stored image was blank too).
# Usage: check-frame.sh <imagediff> <stored.png> <check-player.sh arguments...>
imagediff=$1 stored=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
actual="$PWD/$4-actual.png"
difference="$PWD/$4-difference.png"
rm -f "$actual" "$difference"
bash "$here/check-player.sh" "$@" --last-frame "$actual" 2>&1
if [ ! -f "$actual" ]; then
  echo "no frame was written"
  exit 0
fi
if [ -n "${TORVO_FRAME_COLOURS:-}" ] && ! "$TORVO_FRAME_COLOURS" 16 "$actual"; then
  echo "frame differs from $stored: the frame is blank or of under 16 colours: actual image $actual"
  exit 0
fi
if [ "${TORVO_UPDATE_GOLDENS:-0}" = 1 ]; then
  cp "$actual" "$stored"
  echo "stored image updated: $stored"
  echo "frame matches"
  exit 0
fi
if "$imagediff" "$stored" "$actual" "$difference" --max "${TORVO_FRAME_MAX:-8}" --mean "${TORVO_FRAME_MEAN:-0.5}"; then
  rm -f "$difference"
  echo "frame matches"
else
  echo "frame differs from $stored: actual image $actual, difference image $difference"
fi
