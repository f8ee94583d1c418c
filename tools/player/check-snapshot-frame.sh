#!/usr/bin/env bash
# Runs the player through check-player.sh with --last-frame and the photo album in a folder of its own
# (TORVO_PHOTO_ALBUM), then compares the one snapshot the run saved there with the last frame (the scene
# is still by then, and the snapshot's flash copies the frame unchanged): "snapshot matches the frame",
# or where the images are when they differ. Prints "no snapshot was saved" when the album stays empty.
# Usage: check-snapshot-frame.sh <imagediff> <check-player.sh arguments...>
imagediff=$1
shift 1
here=$(cd "$(dirname "$0")" && pwd)
actual="$PWD/$4-last.png"
album="$PWD/$4.album"
rm -rf "$actual" "$album" "$PWD/$4-snapshot-difference.png"
mkdir -p "$album"
TORVO_PHOTO_ALBUM="$album" bash "$here/check-player.sh" "$@" --last-frame "$actual" 2>&1
shots=("$album"/*.png)
if [ ! -f "${shots[0]}" ]; then
  echo "no snapshot was saved"
  exit 0
fi
echo "album holds ${#shots[@]} snapshot(s)"
if "$imagediff" "${shots[0]}" "$actual" "$PWD/$4-snapshot-difference.png" --max 8 --mean 0.5; then
  rm -f "$PWD/$4-snapshot-difference.png"
  echo "snapshot matches the frame"
else
  echo "snapshot differs from the frame: snapshot ${shots[0]}, frame $actual"
fi
