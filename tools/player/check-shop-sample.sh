#!/usr/bin/env bash
# The shop sample (samples/shop.txt) once, headless: prints the run's output, then "shop sample matches" or
# the difference between the pilot's lines (with the exit code) and the stored text.
# Usage: check-shop-sample.sh <databuilder> <player> <sample.txt> <bundle> <expected.txt>
builder=$1 player=$2 sample=$3 bundle=$4 expected=$5
rm -rf "$bundle" "$bundle.root"
export TORVO_APP_ROOT="$PWD/$bundle.root"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
run=$("$player" --bundle "$bundle" --frames 300 -batchmode 2>&1; echo "exit code $?")
printf '%s\n' "$run"
actual=$(printf '%s\n' "$run" | grep -E '^ShopPilot: |^exit code ')
# With TORVO_UPDATE_GOLDENS=1 the stored text is replaced first.
if [ "${TORVO_UPDATE_GOLDENS:-0}" = 1 ]; then
  printf '%s\n' "$actual" >"$expected"
  echo "stored text updated: $expected"
fi
if diff <(printf '%s\n' "$actual") "$expected" >/dev/null; then
  echo "shop sample matches"
else
  echo "shop sample differs from $expected:"
  diff <(printf '%s\n' "$actual") "$expected"
fi
