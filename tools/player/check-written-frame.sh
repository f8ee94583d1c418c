#!/usr/bin/env bash
# One frame the player wrote with --write-frames against a stored PNG, for devices that keep no last frame
# of their own (the Metal device, also behind the render-thread client): runs check-player.sh with the
# arguments given plus --write-frames, prints the player's device, client and canvas lines and its exit
# code, then "frame matches" or where the actual and difference images are. Tolerances TORVO_FRAME_MAX
# (default 2 of 255 per channel) and TORVO_FRAME_MEAN (default 0.255); TORVO_UPDATE_GOLDENS=1 replaces the
# stored image instead.
# Usage: check-written-frame.sh <imagediff> <stored.png> <player frame N> <check-player.sh arguments...>
imagediff=$1 stored=$2 n=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
bundle=$4
frames="$PWD/$bundle-frames"
rm -rf "$frames"
output=$(bash "$here/check-player.sh" "$@" --write-frames "$frames" 2>&1)
echo "$output" | grep -a "^GfxDevice: creating device client\|^OpenGL ES device: \|^Metal device: \|^Canvas \|^exit code "
actual=$(printf "%s/frame-%05d.png" "$frames" $((n - 1)))
if [ ! -f "$actual" ]; then
  echo "$output" | tail -40
  echo "no frame was written"
  exit 0
fi
if [ "${TORVO_UPDATE_GOLDENS:-0}" = 1 ]; then
  cp "$actual" "$stored"
  echo "stored image updated: $stored"
  exit 0
fi
if "$imagediff" "$stored" "$actual" "$PWD/$bundle-difference.png" --max "${TORVO_FRAME_MAX:-2}" \
  --mean "${TORVO_FRAME_MEAN:-0.255}"; then
  rm -f "$PWD/$bundle-difference.png"
  echo "frame matches"
else
  echo "frame differs: actual $actual, difference $PWD/$bundle-difference.png"
fi
