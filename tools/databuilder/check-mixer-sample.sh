#!/usr/bin/env bash
# The audio mixer sample (samples/mixer.txt) in the shipped player: builds the bundle, runs the player
# headless with --capture-audio and measures the left channel's last half second at the two hums'
# frequencies. The low hum plays into the mixer's Music group, held 20 dB down by the start snapshot; the
# high hum plays beside the mixer. Prints "mixer: low hum A, high hum B" (amplitudes, full scale 1) and
# "mixer sample checks pass" when the low hum is 0.4 x 0.7071 x 0.1 and the high hum 0.1 x 0.7071 (the
# pan law of a centred mono source), each within 5 %; else "mixer sample checks fail: ...".
# Usage: check-mixer-sample.sh <databuilder> <player> <sample.txt> <bundle>
builder=$1 player=$2 sample=$3 bundle=$4
rm -rf "$bundle" "$bundle".root
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "mixer sample checks fail: the data builder failed"
  exit 1
fi
grep -a "audio mixer" "$bundle.log"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
export TORVO_APP_ROOT="$PWD/$bundle.root"
wav="$PWD/$bundle.wav"
rm -f "$wav"
"$player" --bundle "$bundle" --frames 120 --capture-audio "$wav" >"$bundle.run.log" 2>&1
code=$?
if [ "$code" -ne 0 ] || [ ! -s "$wav" ]; then
  tail -40 "$bundle.run.log"
  echo "mixer sample checks fail: no capture (exit code $code)"
  exit 1
fi
rate=$(od -An -v -t u4 -j 24 -N 4 "$wav" | tr -d ' ')
channels=$(od -An -v -t u2 -j 22 -N 2 "$wav" | tr -d ' ')
od -An -v -t d2 -j 44 "$wav" | awk -v channels="$channels" -v rate="$rate" '
  { for (i = 1; i <= NF; i++) { if (n % channels == 0) left[k++] = $i / 32768; n++ } }
  END {
    pi = atan2(0, -1); count = int(rate / 2); from = k - count
    split("220 440", hz, " ")
    for (f = 1; f <= 2; f++) {
      re = 0; im = 0
      for (j = 0; j < count; j++) {
        a = 2 * pi * hz[f] * j / rate
        re += left[from + j] * cos(a); im += left[from + j] * sin(a)
      }
      amp[f] = 2 * sqrt(re * re + im * im) / count
    }
    low = 0.4 * 0.70710678 * 0.1; high = 0.1 * 0.70710678
    printf "mixer: low hum %.5f, high hum %.5f\n", amp[1], amp[2]
    if (amp[1] < low * 0.95 || amp[1] > low * 1.05)
      { printf "mixer sample checks fail: the low hum is not 20 dB down (%.5f, expected %.5f)\n", amp[1], low; exit 1 }
    if (amp[2] < high * 0.95 || amp[2] > high * 1.05)
      { printf "mixer sample checks fail: the high hum is %.5f, expected %.5f\n", amp[2], high; exit 1 }
    print "mixer sample checks pass"
  }'
