#!/usr/bin/env bash
# A second start of the game continues where the first left: builds the game sample's bundle, plays the
# whole flow once from an empty progress store (the game pilot's run, ending with the sound switched off by
# its key), then starts the player again on the same folders, where the game pilot finds a returning player
# and reports what the title and its level selection show. Last, the same second start on a copy of the
# folders whose progress file has bytes flipped in its middle: the store says it is damaged, falls back to
# the copy the last save kept, and the pilot reports what that gives. Prints each run's pilot lines and
# exit code; the CTest matches them.
# Usage: check-game-continues.sh <databuilder> <player> <sample.txt> <bundle> -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root* "$bundle".run*
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
play() { # name root [player args]
  local name=$1 root=$2
  shift 2
  # No picture of this run is checked: it draws only its last frame (TORVO_DRAWN_FRAMES=stored), at one
  # pixel per point (--screen-scale 1); drawing was most of its cost.
  TORVO_APP_ROOT="$PWD/$root" TORVO_DRAWN_FRAMES=${TORVO_DRAWN_FRAMES:-stored} "$player" --bundle "$bundle" --screen-scale 1 "$@" >"$bundle.run-$name.log" 2>&1
  local code=$?
  echo "== $name"
  grep -a "^GamePilot: \(done with the episode\|the sound button\|balance\|a returning\|kept\|the level selection:\|done with the returning\|no \|failed\)\|progress.dat" \
    "$bundle.run-$name.log"
  echo "$name: exit code $code"
  [ "$code" -eq 0 ] || tail -40 "$bundle.run-$name.log"
}
play first "$bundle.root" "$@"
play second "$bundle.root" "$@"
# The damaged store: the first run's folders as the second left them, the progress file's middle flipped.
cp -a "$bundle.root" "$bundle.root-damaged"
store="$bundle.root-damaged/Documents/progress.dat"
if [ -f "$store" ]; then
  size=$(stat -c %s "$store")
  python3 - "$store" "$size" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, 'rb').read())
for i in range(size // 2, min(size, size // 2 + 16)):
    data[i] ^= 0xFF
open(path, 'wb').write(bytes(data))
PY
  echo "flipped 16 bytes in the middle of progress.dat ($size bytes)"
else
  echo "no progress.dat after the first runs"
fi
play damaged "$bundle.root-damaged" "$@"
