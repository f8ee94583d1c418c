#!/usr/bin/env bash
# The game sample (samples/game.txt) with the level selection's pilot (tools/player/SelectionPilot.*) in
# place of the game's pilot and without the shop pilot, run one or more times on one install. Prints every
# run's output, then "game sample matches" or the difference between the start-up's, the level
# selection's and the pilot's lines (with each run's exit code) and the stored text.
# Usage: check-sample-game.sh <databuilder> <player> <sample.txt> <bundle> <expected.txt> <runs> [key=value ...]
builder=$1 player=$2 sample=$3 bundle=$4 expected=$5 runs=$6
shift 6
rm -rf "$bundle" "$bundle.root"
export TORVO_APP_ROOT="$PWD/$bundle.root"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
if ! "$builder" "$sample" "$bundle" "scene2.scripted.21=Selection Pilot | Demo.SelectionPilot" \
  "scene2.scripted.8=Shop Pilot | none" "$@" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
pattern='^(StartupSequence|LevelSelectScreen|SelectionPilot): |^exit code '
all=""
for ((run = 1; run <= runs; ++run)); do
  out=$("$player" --bundle "$bundle" --frames 4000 -batchmode 2>&1; echo "exit code $?")
  printf '%s\n' "$out"
  all+="$out"$'\n'
done
actual=$(printf '%s' "$all" | grep -E "$pattern")
# With TORVO_UPDATE_GOLDENS=1 the stored text is replaced first.
if [ "${TORVO_UPDATE_GOLDENS:-0}" = 1 ]; then
  printf '%s\n' "$actual" >"$expected"
  echo "stored text updated: $expected"
fi
if diff <(printf '%s\n' "$actual") "$expected" >/dev/null; then
  echo "game sample matches"
else
  echo "game sample differs from $expected:"
  diff <(printf '%s\n' "$actual") "$expected"
fi
