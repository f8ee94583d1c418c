#!/usr/bin/env bash
# A sample level played once for each value of one of its settings: for every value of CHECK_TABLE_VALUES
# the bundle is built with CHECK_TABLE_KEY=value (beside the other overrides) and the player runs it
# headless from an empty progress store. Prints one line per value, "KEY=VALUE: goal step N, hash H" or
# "KEY=VALUE: failed" (then the run's last lines), and last "every value reaches the goal" when every run
# exited with 0 at its goal, else "a value misses the goal".
# Usage: check-level-table.sh <databuilder> <player> <sample.txt> <bundle> [key=value ...] -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
overrides=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  overrides+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
key=${CHECK_TABLE_KEY:?the setting to vary}
read -r -a values <<<"${CHECK_TABLE_VALUES:?its values}"
# A fresh install posts its hardware report: keep it on this machine (a closed port).
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
verdict="every value reaches the goal"
for value in "${values[@]}"; do
  folder="$bundle-$value"
  rm -rf "$folder" "$folder".root
  if ! "$builder" "$sample" "$folder" "${overrides[@]}" "$key=$value" >"$folder.log" 2>&1; then
    cat "$folder.log"
    echo "data builder failed"
    exit 1
  fi
  export TORVO_APP_ROOT="$PWD/$folder.root"
  log="$folder.run.log"
  # No picture is checked: only the last frame is drawn, at one pixel per point.
  TORVO_DRAWN_FRAMES=stored "$player" --bundle "$folder" --screen-scale 1 "$@" >"$log" 2>&1
  code=$?
  goal=$(grep -a -o -E "goal reached at step [0-9]* in frame [0-9]*, bodies hash [0-9a-f]*" "$log" | head -1)
  if [ "$code" -ne 0 ] || [ -z "$goal" ]; then
    echo "$key=$value: failed (exit code $code)"
    grep -a "^SampleLevelPilot: " "$log" | tail -8
    verdict="a value misses the goal"
  else
    echo "$key=$value: $(echo "$goal" | sed -E 's/goal reached at step ([0-9]+) in frame [0-9]+, bodies hash ([0-9a-f]+)/goal step \1, hash \2/')"
  fi
done
echo "$verdict"
