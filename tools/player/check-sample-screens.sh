#!/usr/bin/env bash
# The screens sample (samples/screens.txt) twice on one install: the first run drags the level selection
# one page on, the second opens on the saved page. Prints both runs' output, then "screens sample
# matches" or the difference between the screens' lines (with each run's exit code) and the stored text.
# Usage: check-sample-screens.sh <databuilder> <player> <sample.txt> <bundle> <expected.txt>
builder=$1 player=$2 sample=$3 bundle=$4 expected=$5
rm -rf "$bundle" "$bundle.root"
export TORVO_APP_ROOT="$PWD/$bundle.root"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
pattern='^(StartupSequence|LevelSelectScreen|CreditsScroller|Ads): |^exit code '
# The home scene is up well before refresh 500; the finger moves 100 points (200 pixels) left.
first=$("$player" --bundle "$bundle" --frames 900 \
  --script "500:touch 1 450 187;504:move 1 400 187;508:move 1 350 187;512:lift 1" 2>&1; echo "exit code $?")
second=$("$player" --bundle "$bundle" --frames 600 2>&1; echo "exit code $?")
printf '%s\n' "$first" "$second"
actual=$(printf '%s\n%s\n' "$first" "$second" | grep -E "$pattern")
# With TORVO_UPDATE_GOLDENS=1 the stored text is replaced first.
if [ "${TORVO_UPDATE_GOLDENS:-0}" = 1 ]; then
  printf '%s\n' "$actual" >"$expected"
  echo "stored text updated: $expected"
fi
if diff <(printf '%s\n' "$actual") "$expected" >/dev/null; then
  echo "screens sample matches"
else
  echo "screens sample differs from $expected:"
  diff <(printf '%s\n' "$actual") "$expected"
fi
