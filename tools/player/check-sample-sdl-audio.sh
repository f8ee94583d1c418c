#!/usr/bin/env bash
# The sample level heard through SDL2, the output a window run plays on: builds the bundle and runs the
# headless pilot on it with SDL's disk audio driver, which writes what the device is given (32-bit floats
# at the output rate) to a file, at the device's own real-time pace. Prints the player's audio line and
# "SDL output: peak P, RMS R dBFS over N samples"; then "heard through SDL" when the kit played on SDL's
# device and the file holds the level's sound (a peak above 0.1 of full scale and an RMS above -40 dBFS),
# "not heard through SDL" when not, and "not on this machine: SDL's disk audio driver" when SDL could not
# open that driver.
# Usage: check-sample-sdl-audio.sh <databuilder> <player> <sample.txt> <bundle> -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
export TORVO_APP_ROOT="$PWD/$bundle.root"
raw="$PWD/$bundle.raw"
rm -f "$raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" "$player" --bundle "$bundle" "$@" >"$bundle.run.log" 2>&1
code=$?
grep -a "^SampleLevelPilot: goal\|^Audio" "$bundle.run.log"
echo "exit code $code"
if ! grep -aq "^Audio: output 4," "$bundle.run.log"; then
  echo "not on this machine: SDL's disk audio driver"
  exit 0
fi
od -An -v -t f4 "$raw" | awk '
  { for (i = 1; i <= NF; i++) { x = $i < 0 ? -$i : $i; if (x > peak) peak = x; sum += x * x; n++ } }
  END {
    rms = (n > 0 && sum > 0) ? 10 * log(sum / n) / log(10) : -999
    printf "SDL output: peak %.2f, RMS %.1f dBFS over %d samples\n", peak, rms, n
    print (peak > 0.1 && rms > -40) ? "heard through SDL" : "not heard through SDL"
  }'
