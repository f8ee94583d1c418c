#!/usr/bin/env bash
# The last presented frame as the player reports it, whether it took every frame's pixels
# (--write-frames), read the whole last frame once when it stopped (--last-frame) or only its centre (no
# option): the "Last frame" line is the same in all three runs, and the --last-frame image matches the
# last frame --write-frames wrote. Prints "last frame reads agree" or what differed.
# Usage: check-last-frame-reads.sh <imagediff> <databuilder> <player> <sample.txt> <folder> [player args ...]
imagediff=$1 builder=$2 player=$3 sample=$4 folder=$5
shift 5
rm -rf "$folder"
mkdir -p "$folder"
export TORVO_APP_ROOT="$PWD/$folder/root"
if ! "$builder" "$sample" "$folder/bundle" >"$folder/databuilder.log" 2>&1; then
  cat "$folder/databuilder.log"
  echo "data builder failed"
  exit 1
fi
run() {
  local name=$1
  shift
  "$player" --bundle "$folder/bundle" "$@" >"$folder/$name.log" 2>&1
  echo "$name: exit code $?"
  grep '^Last frame:' "$folder/$name.log" >"$folder/$name.line" || echo "$name: no Last frame line"
  cat "$folder/$name.line"
}
run every "$@" --write-frames "$folder/frames" --last-frame "$folder/every.png"
run last "$@" --last-frame "$folder/last.png"
run centre "$@"
status=0
for name in last centre; do
  if ! cmp -s "$folder/every.line" "$folder/$name.line"; then
    echo "the $name run's Last frame line differs from the every-frame run's"
    status=1
  fi
done
written=$(ls "$folder/frames" | sort | tail -1)
for image in "$folder/last.png" "$folder/frames/$written"; do
  if ! "$imagediff" "$folder/every.png" "$image" "$folder/difference.png" --max 0 --mean 0 >/dev/null; then
    echo "$image differs from $folder/every.png"
    status=1
  fi
done
[ "$status" = 0 ] && echo "last frame reads agree"
exit 0
