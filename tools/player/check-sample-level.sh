#!/usr/bin/env bash
# The sample level's runs: builds the bundle once, then runs the player headless on it once with the job
# queue as the player sizes it, or, with CHECK_LEVEL_WORKERS (e.g. "0 1 7", a level's determinism check),
# once with each of those --job-workers counts. For each run it prints the run's pilot line ("goal reached at
# step N in frame F, bodies hash H over B bodies", on a level without a goal to reach "workshop done at
# step N ...", "garage done at step N ..." or "cakerace done at step N ...", or the pilot's failure) and the exit code; the last line is "runs agree: goal step N, hash
# H" ("runs agree: end step N, hash H" without a goal) when every run exited with 0 at the same step with
# the same hash and printed the same particle line at its stop ("particles: S systems, L live, hash H"),
# else "runs differ".
# Usage: check-sample-level.sh <databuilder> <player> <sample.txt> <bundle> [key=value ...] -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
overrides=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  overrides+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root*
if ! "$builder" "$sample" "$bundle" "${overrides[@]}" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
results=()
particles=()
# A fresh install posts its hardware report: keep it on this machine (a closed port).
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
run=0
read -r -a worker_counts <<<"${CHECK_LEVEL_WORKERS:-}"
[ ${#worker_counts[@]} -eq 0 ] && worker_counts=("")
for workers in "${worker_counts[@]}"; do
  run=$((run + 1))
  if [ -n "$workers" ]; then
    label="run $run (--job-workers $workers)"
  else
    label="run $run (the job queue as the player sizes it)"
  fi
  # Each run starts from an empty progress store of its own.
  export TORVO_APP_ROOT="$PWD/$bundle.root$run"
  log="$bundle.run$run.log"
  # No picture of this run is checked: it draws only its last frame (TORVO_DRAWN_FRAMES=stored), at one
  # pixel per point (--screen-scale 1); drawing was most of its cost.
  TORVO_DRAWN_FRAMES=${TORVO_DRAWN_FRAMES:-stored} "$player" --bundle "$bundle" --screen-scale 1 ${workers:+--job-workers "$workers"} "$@" >"$log" 2>&1
  code=$?
  grep -a "^SampleLevelPilot: \|^GaragePickerPilot: \|^CakeRacePilot: \|^TutorialPilot: \|^Object data \|^Job queue: \|^particles: " "$log" | sed "s/^/$label: /"
  echo "$label: exit code $code"
  goal=$(grep -a -o -E "(goal reached|workshop done|garage done|cakerace done) at step [0-9]* in frame [0-9]*, bodies hash [0-9a-f]*" "$log" | head -1)
  if [ "$code" -ne 0 ] || [ -z "$goal" ]; then
    echo "--- $label: the player's output"
    tail -40 "$log"
    results+=("failed")
  else
    results+=("$(echo "$goal" | sed -E -e 's/goal reached at step ([0-9]+) in frame [0-9]+, bodies hash ([0-9a-f]+)/goal step \1, hash \2/' \
      -e 's/(workshop|garage|cakerace) done at step ([0-9]+) in frame [0-9]+, bodies hash ([0-9a-f]+)/end step \2, hash \3/')")
    particles+=("$(grep -a "^particles: " "$log" | tail -1)")
  fi
done
for r in "${results[@]}"; do
  if [ "$r" != "${results[0]}" ] || [ "$r" = failed ]; then
    echo "runs differ"
    exit 0
  fi
done
for p in "${particles[@]}"; do
  if [ "$p" != "${particles[0]}" ]; then
    echo "runs differ: particles"
    exit 0
  fi
done
echo "runs agree: ${results[0]}"
