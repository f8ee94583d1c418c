#!/usr/bin/env bash
# The procedural output cache across player runs on one folder: builds the bundle once, then runs the
# player three times with the same per-user folder. The first run generates the floor's texture with the
# kit and writes its cache file; the second uploads it from the cache (no kit computation) and must give
# the same frame; then the cache file is cut short by one byte, and the third run deletes it, generates
# again, writes it whole and gives the same frame once more; a fourth run does the same for a file whose
# stored uncompressed size was changed. Prints each run's output after "run N:" and
# a line per check.
# Usage: check-procedural-cache.sh <imagediff> <databuilder> <player> <sample.txt> <bundle> [player args ...]
imagediff=$1 builder=$2 player=$3 sample=$4 bundle=$5
shift 5
rm -rf "$bundle" "$bundle.root" "$bundle"-run*.png "$bundle"-difference*.png "$bundle.cache-run1"
export TORVO_APP_ROOT="$PWD/$bundle.root"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
cache_files() { find "$TORVO_APP_ROOT/Library/TorvoCache" -name '*.cache' 2>/dev/null; }
run() { # n
  echo "run $1:"
  "$player" --bundle "$bundle" --last-frame "$PWD/$bundle-run$1.png" "${args[@]}" 2>&1 |
    grep -E '^(Procedural materials|Last frame:)'
  echo "exit code ${PIPESTATUS[0]}"
}
args=("$@")
run 1
file=$(cache_files | head -n 1)
if [ -z "$file" ]; then
  echo "no cache file was written"
  exit 0
fi
size=$(stat -c %s "$file")
cp "$file" "$bundle.cache-run1"
echo "cache file written: $(basename "$file"), $size bytes"
same() { # n
  if "$imagediff" "$bundle-run1.png" "$bundle-run$1.png" "$PWD/$bundle-difference$1.png" --max 0 --mean 0 >/dev/null; then
    echo "run $1 gives the same frame"
  else
    echo "run $1 differs from run 1: difference image $PWD/$bundle-difference$1.png"
  fi
}
run 2
same 2
truncate -s $((size - 1)) "$file"
run 3
same 3
restored() {
  if [ -f "$file" ] && [ "$(stat -c %s "$file")" = "$size" ] && cmp -s "$file" "$bundle.cache-run1"; then
    echo "cache file written again whole"
  else
    echo "cache file not restored"
  fi
}
restored
# The stored uncompressed size U (bytes 16 to 19) changed: the file is refused, deleted and written again.
printf '\x01' | dd of="$file" bs=1 seek=17 conv=notrunc status=none
run 4
same 4
restored
