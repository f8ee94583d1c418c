#!/usr/bin/env bash
# The particle sample's pictures: runs the player headless on the bundle with --write-frames and compares
# the player's frames 120 (the fountain alone) and 125 (the loop's burst, drawn through the texture sheet)
# with the stored PNGs <stored>-120.png and <stored>-125.png (per-channel tolerances: max 16, mean 0.25). A
# frame with fewer than 16 colours fails by itself. Prints "frame N matches" for each, or where the actual
# and difference images are; the last line is "frames match" when both do. With TORVO_UPDATE_GOLDENS=1 the
# stored images are replaced instead. FRAMES, when set, lists other frames to compare (<stored>-N.png each).
# Usage: check-particle-frames.sh <imagediff> <frame colours> <stored prefix> <check-player.sh arguments...>
imagediff=$1 colours=$2 stored=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
bundle=$4
frames="$PWD/$bundle-frames"
rm -rf "$frames"
output=$(bash "$here/check-player.sh" "$@" --write-frames "$frames" 2>&1)
echo "$output" | grep -a "^particles: \|^OpenGL ES device: \|^Drawn frames: \|^exit code "
status=0
for n in ${FRAMES:-120 125}; do
  actual=$(printf "%s/frame-%05d.png" "$frames" $((n - 1)))
  expected="$stored-$n.png"
  if [ ! -f "$actual" ]; then
    echo "frame $n: no frame was written"
    status=1
    continue
  fi
  if ! "$colours" 16 "$actual"; then
    echo "frame $n is blank or of one colour"
    status=1
    continue
  fi
  if [ "${TORVO_UPDATE_GOLDENS:-0}" = 1 ]; then
    cp "$actual" "$expected"
    echo "stored image updated: $expected"
    continue
  fi
  keep="$PWD/$bundle-$n"
  if "$imagediff" "$expected" "$actual" "$keep-difference.png" --max 16 --mean 0.25; then
    rm -f "$keep-difference.png"
    echo "frame $n matches"
  else
    cp "$actual" "$keep-actual.png"
    echo "frame $n differs from $expected: actual image $keep-actual.png, difference image $keep-difference.png"
    status=1
  fi
done
if [ $status -eq 0 ]; then
  echo "frames match"
  rm -rf "$frames"
fi
exit 0
